/*
 * Runs two set-up pages: one that walks through a phone brand's battery settings, and one that
 * asks for Do Not Disturb access. Both keep a host widget whose content rebuild() throws away and
 * creates again from the current texts, settings and flags, so a change is shown by altering that
 * state and rebuilding, not by editing widgets. Button actions start coroutines that work on the
 * services in the provider container. Returning to the foreground checks again, since the user may
 * have changed something outside the program. The battery page leaves through launchFinishSetup(),
 * the other through the `close` callback it was given.
 */
#include "features/onboarding/phone_steps.h"

#include "features/common/foreground.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/onboarding/setup_marks.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/alarms.h"
#include "run/followers.h"
#include "run/reschedule.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/rows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::onboarding {

// Supplies the NoPhoneMaker implementation by default. Callers go through the provider, so another
// PhoneMaker can be put in its place without touching the battery page.
const platform::Provider<std::shared_ptr<PhoneMaker>> phoneMakerProvider{
    [](platform::Ref&) -> std::shared_ptr<PhoneMaker> { return std::make_shared<NoPhoneMaker>(); },
    {.name = "phoneMakerProvider"}};

namespace {

ui::KitLabel* heading(const QString& text) {
    auto* label = new ui::KitLabel(text, theme::FocusType::titleLg(), &theme::Palette::ink);
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

ui::KitLabel* bodyText(const QString& text) {
    return new ui::KitLabel(text, theme::FocusType::body(), &theme::Palette::inkSoft);
}

// A brand to pick: its name on a bordered tile.
class BrandTile : public ui::Pressable {
public:
    // The name is painted by hand rather than held in a child label, so it is also set as the
    // semantic label; without that a screen reader would have no text for the tile.
    BrandTile(const QString& name, std::function<void()> onTap) : m_name(name) {
        setOnTap(std::move(onTap));
        setSemanticLabel(name);
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        p.setPen(QPen(c.line, 1.5));
        p.setBrush(c.surface);
        // The inset is half the pen width: a 1.5 stroke is centred on its path, so 0.75 on each
        // side keeps the whole border inside the widget instead of clipping its outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        p.setPen(c.ink);
        p.setFont(theme::FocusType::bodyStrong().font());
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, m_name);
    }

private:
    QString m_name;
};

}  // namespace

// The keys double as the values stored in the settings, so they are fixed English strings and
// renaming one would orphan profiles that already hold it. The general entry must stay last:
// rebuild() takes back() as the fallback for an unknown brand.
std::vector<BrandSteps> brandSteps(const l10n::AppLocalizations& t) {
    return {{QStringLiteral("Infinix"), t.batteryStepPhoneMaster(), t.batteryStepAppLaunch()},
            {QStringLiteral("Tecno"), t.batteryStepPhoneMaster(), t.batteryStepAppLaunch()},
            {QStringLiteral("itel"), t.batteryStepPhoneMaster(), t.batteryStepItel()},
            {QStringLiteral("Xiaomi or Redmi"), t.batteryStepXiaomiAutostart(),
             t.batteryStepXiaomiSaver()},
            {QStringLiteral("Samsung"), t.batteryStepSamsungLimits(), t.batteryStepUnrestricted()},
            {QStringLiteral("Something else"), t.batteryStepOtherBattery(),
             t.batteryStepOtherAutostart()}};
}

// Turns a stored key into the name to show. Two keys contain ordinary words and have translations;
// any other key, including one that brandSteps() does not list, is shown as it is.
QString brandName(const l10n::AppLocalizations& t, const QString& key) {
    if (key == QLatin1String("Xiaomi or Redmi")) return t.batteryBrandXiaomi();
    if (key == QLatin1String("Something else")) return t.batteryBrandOther();
    return key;
}

// ---------------------------------------------------------------------------

BatteryScreen::BatteryScreen(platform::ProviderContainer& container, SetupNavigation navigation,
                             std::optional<QString> start, std::optional<QString> next,
                             QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_nav(std::move(navigation)),
      m_start(std::move(start)),
      m_next(std::move(next)) {
    m_host = common::hostIn(this);
    // The page may have been left for the system's settings, so the state is read again when the
    // program comes back.
    common::onForeground(this, [this] { common::guarded(this, [this] { readHealth(); }); });
    // The values are watched only to subscribe; rebuild() reads them itself, because it is also
    // called from places that have no Ref. Saving a brand changes the settings, and this
    // subscription is what switches between the brand grid and the steps.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        (void)ref.watch(l10n::textsProvider);
        (void)ref.watch(state::settingsProvider);
        rebuild();
    });
    readHealth();
}

BatteryScreen::~BatteryScreen() = default;

void BatteryScreen::readHealth() {
    auto alarms = m_container.read(quill::run::alarmsProvider);
    if (alarms) (void)alarms->health();
    const bool known = alarms != nullptr;
    // An unchanged answer leaves the page alone, so coming back to the foreground does not
    // recreate its widgets for nothing.
    if (known == m_healthKnown) return;
    m_healthKnown = known;
    rebuild();
}

// Stores the chosen brand, or clears it when `key` is empty, which brings the grid back. The page
// is not rebuilt here: the settings subscription does that. Nothing after the co_await touches the
// screen, so it may be closed while the save is under way.
QCoro::Task<> BatteryScreen::setBrand(std::optional<QString> key) {
    // Named first: a temporary argument inside a co_await is destroyed twice by this
    // compiler.
    state::SettingsNotifier::Change apply = [key](const state::AppSettings& s) {
        // Works on a copy of the settings it is handed, so every field other than phoneBrand keeps
        // its current value.
        state::AppSettings next = s;
        if (key)
            next.phoneBrand = key->toStdString();
        else
            next.phoneBrand.reset();
        return next;
    };
    co_await m_container.read(state::settingsProvider.notifier()).update(std::move(apply));
}

// Creates the whole page from the current state. With no stored brand it shows the grid of brands;
// otherwise it shows three steps and a way back to the grid. Widget pointers from an earlier call
// must not be used afterwards.
void BatteryScreen::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    const auto settings = m_container.read(state::settingsProvider);
    common::clearLayout(m_host->layout());
    std::optional<BrandSteps> brand;
    if (settings->phoneBrand) {
        for (const auto& b : brandSteps(*texts))
            if (b.key.toStdString() == *settings->phoneBrand) brand = b;
        // A stored brand this build does not know gets the general steps.
        if (!brand) {
            brand = brandSteps(*texts).back();
            // The stored key is put back over the general entry's own key, so the headings still
            // name the user's phone. With "Foo" stored, no entry matches, the steps come from the
            // last entry, and brandName() returns "Foo".
            brand->key = QString::fromStdString(*settings->phoneBrand);
        }
    }
    QList<QWidget*> children = {iconTileBand(ui::FocusIcons::battery, 8)};
    platform::ProviderContainer* c = &m_container;
    if (!brand) {
        children.push_back(heading(texts->batteryWhichPhone()));
        children.push_back(bodyText(texts->batteryWhichPhoneBody()));
        auto* grid = new QWidget();
        auto* gridLayout = new QGridLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(10);
        int i = 0;
        for (const auto& b : brandSteps(*texts)) {
            // Copied out of the loop because the tap handler runs long after the temporary vector
            // of brands is gone.
            const QString key = b.key;
            auto* tile = new BrandTile(brandName(*texts, key), [this, key] {
                m_brandCleared = false;
                common::launch(this, setBrand(key));
            });
            // Fills two columns row by row: the six entries give three rows, and the fifth one (i
            // = 4) lands in row 2, column 0.
            gridLayout->addWidget(tile, i / 2, i % 2);
            ++i;
        }
        children.push_back(grid);
    } else {
        const QString name = brandName(*texts, brand->key);
        children.push_back(heading(texts->batteryKeepOnTime()));
        children.push_back(bodyText(texts->batteryBrandBody(name)));
        auto* background = new StepRow(
            1, texts->batteryBackground(), texts->batteryBackgroundCaption(), m_healthKnown,
            [this, c] {
                // Taken before the request starts, because the page can be closed before the
                // answer arrives.
                QPointer<BatteryScreen> self(this);
                // The inner lambda captures nothing and receives its values as parameters. A
                // coroutine copies its parameters into its own frame, while captures live in the
                // lambda object, which is a temporary here and gone once this statement ends.
                // Turning these parameters into captures would leave the coroutine reading dead
                // memory after its first suspension.
                common::launch(
                    this,
                    [](platform::ProviderContainer* c,
                       QPointer<BatteryScreen> self) -> QCoro::Task<> {
                        (void)co_await c->read(quill::run::alarmsProvider)->requestBattery();
                        // The request's own result is dropped; the step's mark comes from reading
                        // the health again.
                        if (self) self->readHealth();
                    }(c, self));
            },
            std::nullopt, *texts);
        // There is no maker's auto-start page and no settings page of this program
        // to open on this computer: the step's button does nothing more here.
        auto* autoStart = new StepRow(
            2, texts->batteryAutoStart(), brand->autoStart, false,
            [this, c] {
                // This coroutine needs the container alone, so it takes no pointer to the page and
                // has nothing to check afterwards.
                common::launch(this, [](platform::ProviderContainer* c) -> QCoro::Task<> {
                    (void)co_await c->read(phoneMakerProvider)->openAutoStart();
                }(c));
            },
            texts->groupLinkOpen(), *texts);
        auto* test = new StepRow(
            3, texts->batteryTest(),
            m_testRunning ? texts->batteryTestRunning() : texts->batteryTestCaption(),
            m_testRunning,
            [this, c] {
                QPointer<BatteryScreen> self(this);
                common::launch(this,
                               [](platform::ProviderContainer* c,
                                  QPointer<BatteryScreen> self) -> QCoro::Task<> {
                                   // The time comes from the clock provider, not from the system
                                   // directly, so the test follows whatever clock the rest of the
                                   // container uses.
                                   const double now = c->read(state::clockProvider)();
                                   co_await c->read(quill::run::alarmsProvider)->test(now);
                                   if (!self) co_return;
                                   // Set only once the test call has finished. The rebuild then
                                   // gives step 3 its running caption and done mark; a call that
                                   // throws never gets here and leaves the row as it was.
                                   self->m_testRunning = true;
                                   self->rebuild();
                               }(c, self));
            },
            texts->batteryTestButton(), *texts);
        children.push_back(new ui::ListGroup({background, autoStart, test}));
        children.push_back(new ui::KitLabel(texts->batteryAlso(brand->battery),
                                            theme::FocusType::caption(), &theme::Palette::inkSoft));
        auto* notBrand = new ui::QuietButton(texts->batteryNotBrand(name), [this] {
            m_brandCleared = true;
            common::launch(this, setBrand(std::nullopt));
        });
        children.push_back(notBrand);
    }
    // Both footer buttons use this action. The members are passed by value as copies, so a second
    // press still has them.
    auto finish = [this] { launchFinishSetup(this, m_container, m_nav, m_next, m_start); };
    auto* main =
        new ui::PrimaryButton(m_start ? texts->batteryStartFirst() : texts->commonDone(), finish);
    QList<QWidget*> footer = {main};
    // The second button belongs to the steps; while the brand is still being picked, the footer
    // holds the main button alone.
    if (brand) {
        auto* later = new ui::QuietButton(texts->batteryRemindLater(), finish);
        later->setExpand(true);
        footer.push_back(later);
    }
    QWidget* top = nullptr;
    // Without a back bar, a 24-high spacer keeps the content off the top edge.
    if (hasBackBar()) {
        top = new ui::TopBar(std::nullopt, {}, [this] {
            if (m_nav.pop) m_nav.pop();
        });
    } else {
        top = new QWidget();
        top->setFixedHeight(24);
    }
    m_host->layout()->addWidget(new common::ScreenWithFooter(
        top, {common::pageColumn(children, 16)}, new ui::Footer(footer)));
}

// ---------------------------------------------------------------------------

QCoro::Task<> enableSilence(platform::ProviderContainer* container) {
    // When the setting is already on, nothing is saved or rescheduled. This matters because
    // refresh() calls here on every return to the foreground while access is granted.
    if (container->read(state::settingsProvider)->silenceDuringFocus) co_return;
    const quill::run::SettingsChange change = [](const state::AppSettings& s) {
        state::AppSettings next = s;
        next.silenceDuringFocus = true;
        return next;
    };
    // The change goes through the run code's combined call, so that the stored setting and what is
    // already scheduled do not drift apart. `change` is a named variable for the reason given in
    // setBrand().
    co_await quill::run::changeSettingsAndReschedule(*container, change);
}

DndAccessScreen::DndAccessScreen(platform::ProviderContainer& container,
                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_container(container), m_close(std::move(close)) {
    m_host = common::hostIn(this);
    // Access is granted outside this page, so coming back is the moment to ask again; this is how
    // the step gets its mark after a request.
    common::onForeground(this, [this] { common::launch(this, refresh()); });
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        (void)ref.watch(l10n::textsProvider);
        rebuild();
    });
    // The first check is asynchronous: the page shows the step by the initial m_granted until the
    // answer arrives.
    common::launch(this, refresh());
}

DndAccessScreen::~DndAccessScreen() = default;

QCoro::Task<> DndAccessScreen::refresh() {
    QPointer<DndAccessScreen> self(this);
    // Kept in the coroutine's own frame, because m_container can no longer be reached through
    // `this` once the page is deleted.
    platform::ProviderContainer* c = &m_container;
    const bool granted = co_await c->read(quill::run::scenesProvider)->hasDndAccess();
    // Comes before the test of `self` on purpose: if access was granted, the setting is turned on
    // even when the page was closed during the wait. The members and rebuild() below do need a
    // living page.
    if (granted) co_await enableSilence(c);
    if (!self) co_return;
    m_granted = granted;
    rebuild();
}

void DndAccessScreen::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    common::clearLayout(m_host->layout());
    platform::ProviderContainer* c = &m_container;
    m_step = new StepRow(
        1, texts->permissionsDnd(), texts->dndFindApp(), m_granted,
        [this, c] {
            // The request's outcome is not used here; refresh() finds out about it later.
            common::launch(this, c->read(quill::run::scenesProvider)->requestDndAccess());
        },
        std::nullopt, *texts);
    auto* main =
        new ui::PrimaryButton(m_granted ? texts->commonDone() : texts->commonNotNow(), [this] {
            // The callback may be empty, and calling an empty std::function would throw.
            if (m_close) m_close();
        });
    m_host->layout()->addWidget(new common::ScreenWithFooter(
        new ui::TopBar(std::nullopt, {},
                       [this] {
                           if (m_close) m_close();
                       }),
        {common::pageColumn({iconTileBand(ui::FocusIcons::dnd, 8), heading(texts->dndTitle()),
                             bodyText(texts->dndBody()), new ui::ListGroup({m_step}),
                             new ui::KitLabel(texts->dndStillRings(), theme::FocusType::caption(),
                                              &theme::Palette::inkSoft)},
                            16)},
        new ui::Footer({main})));
}

QWidget* batteryScreen(const platform::ScreenContext& ctx) {
    return new BatteryScreen(ctx.container, routerSetupNavigation(ctx.router, nullptr),
                             ctx.match.query(QStringLiteral("start")),
                             ctx.match.query(QStringLiteral("next")));
}

QWidget* dndAccessScreen(const platform::ScreenContext& ctx) {
    // The close handler outlives this call, so it holds a pointer to the router rather than a
    // reference to `ctx`. The router has to outlive the screen.
    platform::Router* router = &ctx.router;
    return new DndAccessScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::onboarding
