/*
 * Shows and edits the prayer settings. The screen never changes its own copy: each control sends a
 * set of changed fields to the notifier, and the watched provider brings the new settings back,
 * which rebuilds the page. Place and method are chosen in sheets; the method sheet returns its
 * pick to the screen, while the place sheet stores its own. That sheet can also ask the locator
 * for a place, with a busy flag and an error text that live only as long as the sheet.
 */
#include "features/prayer/prayer_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "prayer/prayer_notifier.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::prayer {

namespace {

namespace qp = quill::prayer;
using theme::Palette;

// The minutes to keep free, in pill order; the pill callback looks its index up here.
const std::vector<int64_t>& minuteChoices() {
    static const std::vector<int64_t> choices{10, 15, 20, 30};
    return choices;
}

// Sends a function instead of finished settings, so the changes are laid over whatever settings
// the notifier passes in and fields not named keep their value. Both parameters are taken by value
// because the coroutine can outlive the caller's variables.
QCoro::Task<> store(platform::ProviderContainer* c, qp::PrayerSettings::Changes changes) {
    qp::PrayerNotifier::Update update = [changes](const qp::PrayerSettings& s) {
        return s.copyWith(changes);
    };
    co_await c->read(qp::prayerProvider.notifier()).change(std::move(update));
}

}  // namespace

// Each entry is a name with latitude and longitude in degrees, north and east positive: Nairobi at
// -1.29 lies south of the equator, Dakar at -17.47 west of Greenwich. The place sheet lists them
// in this order.
const std::vector<qp::Place>& fixedCities() {
    static const std::vector<qp::Place> cities{
        {"Lagos", 6.52, 3.38},         {"Abuja", 9.08, 7.4},        {"Kano", 12.0, 8.52},
        {"Ibadan", 7.38, 3.95},        {"Kaduna", 10.52, 7.44},     {"Ilorin", 8.5, 4.55},
        {"Sokoto", 13.06, 5.24},       {"Maiduguri", 11.85, 13.16}, {"Zaria", 11.09, 7.71},
        {"Port Harcourt", 4.82, 7.03}, {"Accra", 5.6, -0.19},       {"Dakar", 14.72, -17.47},
        {"Nairobi", -1.29, 36.82},     {"Cairo", 30.04, 31.24},     {"Makkah", 21.42, 39.83},
        {"Madinah", 24.47, 39.61},     {"Riyadh", 24.71, 46.68},    {"Dubai", 25.2, 55.27},
        {"Doha", 25.29, 51.53},        {"Istanbul", 41.01, 28.98},  {"Karachi", 24.86, 67.0},
        {"Lahore", 31.55, 74.34},      {"Dhaka", 23.81, 90.41},     {"Kuala Lumpur", 3.14, 101.69},
        {"Jakarta", -6.21, 106.85},    {"London", 51.51, -0.13},    {"Birmingham", 52.49, -1.89},
        {"Paris", 48.86, 2.35},        {"New York", 40.71, -74.01}, {"Toronto", 43.65, -79.38},
    };
    return cities;
}

// Closes with the tapped method, the current one included. The value's type must be the one
// openMethodSheet asks for, PrayerMethod.
QWidget* methodSheet(const l10n::AppLocalizations& t, qp::PrayerMethod current,
                     const ui::SheetHandle& handle) {
    auto* body = new QWidget();
    auto* column = ui::columnLayout(body, 12);
    column->addWidget(new ui::SheetTitle(t.prayerMethodTitle(), t.prayerMethodSubtitle()));
    auto* group = new ui::ListGroup();
    for (const qp::PrayerMethod method : qp::allMethods()) {
        const QString label = qp::methodLabel(method);
        const QString detail = qp::methodDetail(method);
        QList<QWidget*> children{new ui::TextCol(label, detail)};
        if (method == current) {
            auto* check = new ui::FocusIcon(ui::FocusIcons::check, 22);
            check->setColorRole(ui::kCheckMarkRole);
            children << check;
        }
        // The current row shows a check mark, which is only visual, so its semantic label says in
        // words that it is chosen.
        auto* row = new ui::ListRow(
            children, [handle, method] { handle.close(method); }, std::nullopt,
            method == current ? t.prayerMethodChosen(label, detail)
                              : label + QStringLiteral(", ") + detail);
        // The text takes all spare width, which pushes the check mark to the right edge.
        row->row()->setStretch(0, 1);
        group->addRow(row);
    }
    column->addWidget(group);
    return body;
}

PrayerScreen::PrayerScreen(platform::ProviderContainer& container, std::function<void()> back,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_back(std::move(back)) {
    // The column comes before the consumer, whose callback calls rebuild and puts the page into
    // it.
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& value = ref.watch(qp::prayerProvider);
        // While no value is there the defaults stand in, so rebuild can read the settings without
        // a test.
        m_settings = value.valueOrNull() ? *value.valueOrNull() : qp::PrayerSettings{};
        rebuild();
    });
}

// Leaves m_settings alone; the page changes when the stored settings come back through the
// consumer.
void PrayerScreen::change(const qp::PrayerSettings::Changes& changes) {
    common::launch(this, store(&m_container, changes));
}

// Place and planning go into one change, so choosing a place also switches planning around prayers
// on, and no state with only one of them is seen in between. `then` is handed on to the launcher.
void PrayerScreen::choosePlace(const qp::Place& place, std::function<void()> then) {
    qp::PrayerSettings::Changes changes;
    changes.place = place;
    changes.planAround = true;
    common::launch(this, store(&m_container, changes), std::move(then));
}

// The result callback is empty because PlaceSheet stores the choice itself and the page follows
// through the consumer.
void PrayerScreen::openPlaceSheet() {
    platform::ProviderContainer* c = &m_container;
    ui::showFocusSheetAny(
        this,
        [c](const ui::SheetHandle& handle) -> QWidget* {
            return new PlaceSheet(*c, [handle] { handle.close(true); });
        },
        {}, 0.9);
}

// Texts and current method are copied into the sheet's builder, so it does not depend on the
// screen's members, which a rebuild may replace. A dismissed sheet gives no value and changes
// nothing.
void PrayerScreen::openMethodSheet() {
    QPointer<PrayerScreen> self(this);
    const qp::PrayerMethod current = m_settings.method;
    const auto texts = m_texts;
    ui::showFocusSheet<qp::PrayerMethod>(
        this,
        [texts, current](const ui::SheetHandle& handle) -> QWidget* {
            return methodSheet(*texts, current, handle);
        },
        [self](std::optional<qp::PrayerMethod> picked) {
            if (!self || !picked) return;
            qp::PrayerSettings::Changes changes;
            changes.method = *picked;
            self->change(changes);
        },
        0.9);
}

// Builds the whole page from m_texts and m_settings, then puts it in place of the previous frame.
// The handlers capture `this` and read nothing from the local references, which end with this
// call.
void PrayerScreen::rebuild() {
    const auto& t = *m_texts;
    const auto& s = m_settings;
    QList<QWidget*> children;
    const QString placeName = s.place ? QString::fromStdString(s.place->name) : QString();
    children << new ui::KitLabel(s.place ? t.prayerIntroPlace(placeName) : t.prayerIntro(),
                                 theme::FocusType::caption(), &Palette::inkSoft);
    // Times depend on a position, so without a place the section is left out. The day is taken
    // from the app's clock, in seconds, turned into milliseconds.
    if (s.place) {
        const double seconds = m_container.read(state::clockProvider)();
        const auto times =
            s.timesOn(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000)));
        // A place can still yield no times for the day; a plain line then takes the place of an
        // empty card.
        if (times.empty()) {
            auto* none =
                new ui::KitLabel(t.prayerNoTimes(), theme::FocusType::body(), &Palette::ink);
            none->setObjectName(QStringLiteral("noTimes"));
            children << none;
        } else {
            auto* card = new ui::FocusCard();
            card->setObjectName(QStringLiteral("today"));
            card->addChild(
                new ui::KitLabel(t.dayToday(), theme::FocusType::kindLabel(), &Palette::inkSoft));
            for (const auto& [salah, at] : times) {
                auto* row = new QWidget();
                auto* line = ui::rowLayout(row, ui::kStyleSpacing);
                line->addWidget(new ui::KitLabel(qp::salahLabel(salah, t),
                                                 theme::FocusType::bodyStrong(), &Palette::ink),
                                1);
                line->addWidget(new ui::KitLabel(util::fmtTimeOfDay(at),
                                                 theme::FocusType::numeralSm(), &Palette::ink));
                card->addChild(row);
            }
            children << card;
        }
    }
    children << new ui::ListGroup(
        {new ui::NavRow(std::nullopt, t.prayerWhere(), std::nullopt,
                        s.place ? placeName : t.prayerNotChosen(), [this] { openPlaceSheet(); }),
         new ui::NavRow(std::nullopt, t.prayerMethod(), std::nullopt, qp::methodLabel(s.method),
                        [this] { openMethodSheet(); })});
    auto* asr = new QWidget();
    auto* asrColumn = ui::columnLayout(asr, 8);
    // The pill index is cast to AsrMadhab and back, so the two labels must follow the order of the
    // enum's values.
    asrColumn->addWidget(new ui::PillGroup({t.prayerAsrStandard(), t.prayerAsrHanafi()},
                                           static_cast<int>(s.madhab), [this](int i) {
                                               qp::PrayerSettings::Changes changes;
                                               changes.madhab = static_cast<qp::AsrMadhab>(i);
                                               change(changes);
                                           }));
    asrColumn->addWidget(new ui::KitLabel(s.madhab == qp::AsrMadhab::standard
                                              ? t.prayerAsrStandardExplained()
                                              : t.prayerAsrHanafiExplained(),
                                          theme::FocusType::caption(), &Palette::inkSoft));
    children << common::labelledField(t.prayerAsr(), asr);
    // Stays empty without a place, so the toggle gets no handler and its caption asks for a place
    // first. The toggle also shows off in that case, even if planAround is stored as true.
    std::function<void(bool)> onPlan;
    if (s.place) {
        onPlan = [this](bool on) {
            qp::PrayerSettings::Changes changes;
            changes.planAround = on;
            change(changes);
        };
    }
    auto* plan =
        new ui::ToggleRow(t.prayerPlanAround(),
                          s.place ? t.prayerApproximateFor(placeName) : t.prayerPickPlaceFirst(),
                          s.planAround && s.place.has_value(), onPlan);
    plan->setObjectName(QStringLiteral("planAround"));
    // Can be switched without a place, unlike the toggle above; the run screen's prompt tests for
    // the place itself before it asks.
    auto* suggest = new ui::ToggleRow(t.prayerSuggestBreak(), t.prayerSuggestBreakCaption(),
                                      s.suggestBreak, [this](bool on) {
                                          qp::PrayerSettings::Changes changes;
                                          changes.suggestBreak = on;
                                          change(changes);
                                      });
    suggest->setObjectName(QStringLiteral("suggestBreak"));
    children << new ui::ListGroup({plan, suggest});
    QStringList minuteLabels;
    // Stays -1 when the stored minutes match none of the choices, 25 for example; the stored value
    // remains until a pill is tapped.
    int selected = -1;
    for (size_t i = 0; i < minuteChoices().size(); ++i) {
        // The formatter takes seconds, so 15 minutes go in as 900.
        minuteLabels << util::fmtShort(static_cast<double>(minuteChoices()[i]) * 60);
        if (minuteChoices()[i] == s.minutes) selected = static_cast<int>(i);
    }
    children << common::labelledField(t.prayerMinutesFree(),
                                      new ui::PillGroup(minuteLabels, selected, [this](int i) {
                                          qp::PrayerSettings::Changes changes;
                                          changes.minutes = minuteChoices()[static_cast<size_t>(i)];
                                          change(changes);
                                      }));
    auto* bar = new ui::TopBar(t.prayerTitle(), {}, [this] {
        if (m_back) m_back();
    });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 12)});
    common::replaceFrame(m_root, m_frame, frame);
}

PlaceSheet::PlaceSheet(platform::ProviderContainer& container, std::function<void()> close,
                       QWidget* parent)
    : QWidget(parent), m_container(container), m_close(std::move(close)) {
    // rebuild places the body into this column, so the column has to exist first.
    m_column = ui::columnLayout(this, ui::kStyleSpacing);
    rebuild();
}

// Copies the place into the changes before launching. That matters after a lookup, where the
// reference points into a result that ends with the coroutine. The close callback is left to the
// launch's follow-up, which tests first whether the sheet still exists.
void PlaceSheet::choose(const qp::Place& place) {
    QPointer<PlaceSheet> self(this);
    qp::PrayerSettings::Changes changes;
    changes.place = place;
    changes.planAround = true;
    common::launch(this, store(&m_container, changes), [self] {
        if (self && self->m_close) self->m_close();
    });
}

// The flag lets only one lookup run at a time, and the error of an earlier try is cleared before
// the new one. The rebuild shows both at once, ahead of the wait.
void PlaceSheet::locate() {
    if (m_busy) return;
    m_busy = true;
    m_error.reset();
    rebuild();
    QPointer<PlaceSheet> self(this);
    common::launch(this,
                   [](platform::ProviderContainer* c, QPointer<PlaceSheet> self) -> QCoro::Task<> {
                       const auto locate = c->read(qp::locatorProvider);
                       const qp::LocateResult result = co_await locate();
                       // The wait can outlast the sheet; a place found after it has closed is
                       // dropped and not stored.
                       if (!self) co_return;
                       // On success m_busy stays set, so no second lookup can begin while the
                       // place is being stored and the sheet closes.
                       if (const auto* located = std::get_if<qp::Located>(&result)) {
                           self->choose(located->place);
                           co_return;
                       }
                       // The flag must be cleared before the rebuild, or the button would come
                       // back without a handler and the user could not try again.
                       self->m_busy = false;
                       self->m_error = std::get<qp::NotLocated>(result).message;
                       self->rebuild();
                   }(&m_container, self));
}

void PlaceSheet::rebuild() {
    const auto t = m_container.read(l10n::textsProvider);
    auto* body = new QWidget();
    auto* column = ui::columnLayout(body, 12);
    column->addWidget(new ui::SheetTitle(t->prayerWhereTitle(), t->prayerWhereSubtitle()));
    // While a lookup runs the button gets an empty function, so it shows the progress text and
    // does nothing on a tap.
    auto* use = new ui::SecondaryButton(
        m_busy ? t->prayerFinding() : t->prayerUseLocation(),
        m_busy ? std::function<void()>() : std::function<void()>([this] { locate(); }),
        ui::FocusIcons::web);
    use->setObjectName(QStringLiteral("locate"));
    column->addWidget(use);
    if (m_error) {
        auto* error = new ui::KitLabel(*m_error, theme::FocusType::caption(), &Palette::error);
        error->setObjectName(QStringLiteral("error"));
        column->addWidget(error);
    }
    column->addWidget(
        new ui::KitLabel(t->prayerOrPickCity(), theme::FocusType::caption(), &Palette::inkSoft));
    auto* group = new ui::ListGroup();
    // Each handler keeps its own copy of the city, so it does not rely on the loop variable.
    for (const auto& city : fixedCities()) {
        group->addRow(new ui::NavRow(std::nullopt, QString::fromStdString(city.name), std::nullopt,
                                     std::nullopt, [this, city] { choose(city); }));
    }
    column->addWidget(group);
    common::replaceFrame(m_column, m_body, body);
}

// Captures the router's address and not the context, which is only a parameter of this call. The
// router therefore has to outlive the screen.
QWidget* prayerScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new PrayerScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::prayer
