/*
 * Builds the presets tab once and then keeps it current by showing, hiding and refilling its
 * parts. The presets choose between loading, failed, empty and list through setContent, and the
 * current run feeds the running card through showRun, which also depends on that choice and so is
 * called again after it changes. Once a list is shown, newer lists go through followList, which
 * merges those arriving close together. Rows are made on demand by makeRow, so the texts must be
 * in place before the first list arrives. A change of language comes in through retext, apart from
 * the watchers.
 */
#include "features/presets/presets_screen.h"

#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "features/people/directory_screen.h"
#include "features/run/start_session.h"
#include "l10n/l10n.h"
#include "run/run_controller.h"
#include "theme/focus_context.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "ui/strip_model.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quill::features::presets {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Tells its entry to read again whenever the application becomes active.
class ActivationWatch : public QObject {
public:
    // Without an application object, or with one that has no GUI, the cast gives null and the
    // callback is never called. The connection has this object as its context, so it ends with it.
    explicit ActivationWatch(std::function<void()> onActive) : m_onActive(std::move(onActive)) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) {
                        if (state == Qt::ApplicationActive && m_onActive) m_onActive();
                    });
        }
    }

private:
    std::function<void()> m_onActive;
};

// The page behind the tab: the palette's page colour.
class PageBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), FocusContext::c(this).bg);
    }
};

// Lets mouse events through to what lies behind, so the gap does not take clicks or scrolling for
// itself.
QWidget* spacer(int height) {
    auto* gap = new QWidget();
    gap->setFixedHeight(height);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

// The id is encoded so that it stays one segment: "a/b" leads to "/preset/a%2Fb".
QString presetPath(const std::string& id) {
    return QStringLiteral("/preset/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
}

}  // namespace

// The health is the answer of a call, so a change made while another application was in front is
// picked up by asking again on return. The presets tab watches this provider for its whole life,
// which keeps it from being disposed.
const platform::Provider<quill::run::AlarmHealth> alarmHealthProvider{
    [](platform::Ref& ref) -> quill::run::AlarmHealth {
        // The mounted test covers an activation that arrives after the provider was disposed but
        // before its watch is deleted.
        auto* watch = new ActivationWatch([ref] {
            if (ref.mounted()) ref.invalidateSelf();
        });
        // Each run of this function makes its own watch, so each must also give it up. It is
        // deleted later and not at once, because the disposal can be caused by invalidateSelf,
        // called from within the watch's own handler.
        ref.onDispose([watch] { watch->deleteLater(); });
        return ref.watch(quill::run::alarmsProvider)->health();
    },
    {.name = "alarmHealthProvider", .autoDispose = true}};

// Gives the place of the marker in the timeline's own units: the start of the current period plus
// the time spent in it. With a start of 1500 and a duration of 300, an elapsed time of 120 gives
// 1620, and 400 is held at the period's end, 1800.
std::optional<double> runningMarker(const engine::Timeline& timeline,
                                    const std::optional<engine::RunState>& state) {
    if (!state || !state->periodIndex) return std::nullopt;
    const int index = *state->periodIndex;
    // The state and the timeline reach the caller by separate ways and may not belong together for
    // a moment, so an index outside the periods gives no marker.
    if (index < 0 || index >= static_cast<int>(timeline.periods.size())) return std::nullopt;
    const engine::Period& period = timeline.periods[index];
    const double length = static_cast<double>(period.duration);
    // An elapsed time that is not a number counts as the whole period. It is tested first because
    // std::min, with the arguments in this order, would return the NaN.
    const double spent = std::isnan(state->elapsed) ? length : std::min(state->elapsed, length);
    return static_cast<double>(period.start) + spent;
}

// ---------------------------------------------------------------------------
// The running-now card

RunningNowCard::RunningNowCard(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_navigation(std::move(navigation)), m_container(container) {
    auto* heading = new QWidget();
    auto* headingRow = ui::rowLayout(heading, 8);
    auto* icon = new ui::FocusIcon(ui::FocusIcons::timer, 18);
    icon->setColorRole(&Palette::focusInk);
    headingRow->addWidget(icon);
    // Created without text, as is the name below: retext fills in the heading and setRun the name.
    m_heading = new ui::KitLabel(QString(), type::label(), &Palette::inkSoft);
    headingRow->addWidget(m_heading, 1);

    m_name = new ui::KitLabel(QString(), type::title(), &Palette::ink);
    m_name->setMaxLines(2);
    m_strip = new ui::RhythmStrip();
    m_strip->setOptions({.size = ui::StripSize::micro});

    auto* backRow = new QHBoxLayout();
    backRow->setContentsMargins(0, 4, 0, 0);
    // Only holds the place of the button, which retext swaps in once it has the label.
    m_back = new QWidget();
    backRow->addWidget(m_back);
    backRow->addStretch(1);
    auto* backBox = new QWidget();
    backBox->setLayout(backRow);

    auto* card = new ui::FocusCard({heading, m_name, m_strip, backBox}, 10, 16);
    auto* column = ui::columnLayout(this, ui::kStyleSpacing);
    column->addWidget(card);
    common::followTexts(this, container,
                        [this](const l10n::AppLocalizations& texts) { retext(texts); });
}

// Touches only what depends on the language; the name, the strip and the marker of the run stay as
// they are.
void RunningNowCard::retext(const l10n::AppLocalizations& texts) {
    m_heading->setText(texts.homeRunningNow());
    // The kit shows what a tap throws; the tap needs no guard of its own.
    common::swapWidget(
        m_back, new ui::SecondaryButton(
                    texts.homeBackToIt(), [this] { m_navigation.pushTo(QStringLiteral("/run")); },
                    ui::FocusIcons::play));
}

void RunningNowCard::setRun(const quill::run::RunPtr& run) {
    // showRun calls this whenever the tab's content changes too, so the same run must not clear
    // the marker and start the watch again.
    if (run == m_run) return;
    m_run = run;
    if (!run) {
        // The old name and strip are left in place, as showRun hides the card when there is no
        // run.
        m_ticks.reset();
        return;
    }
    m_name->setText(QString::fromStdString(run->name()));
    m_strip->setModel(
        std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(run->timeline())));
    // Clears the marker of the previous run, which would otherwise stand on the new timeline until
    // the first state arrives.
    m_strip->setNow(std::nullopt);
    // followTicks does nothing while a watch exists, so the old one has to go first. A card not
    // yet visible gets its watch from showEvent instead, which is the usual way for a first run,
    // since showRun sets the run before it shows the card.
    m_ticks.reset();
    if (isVisible()) followTicks();
}

// May be called at any time: without a run, or with a watch already in place, it changes nothing.
void RunningNowCard::followTicks() {
    if (!m_run || m_ticks) return;
    // The marker moves in place on every tick; nothing else is rebuilt.
    m_ticks.emplace(m_container, [this](platform::Ref& ref) {
        const auto& state = ref.watch(quill::run::runStateProvider);
        if (m_run) m_strip->setNow(runningMarker(m_run->timeline(), state));
    });
}

void RunningNowCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the base class has handled the event, takes up the ticks dropped by hideEvent; the
    // marker then catches up from the current state.
    followTicks();
}

void RunningNowCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden (the run screen over the tab, another tab), the card follows no tick.
    m_ticks.reset();
}

// ---------------------------------------------------------------------------
// The presets tab

PresetsScreen::PresetsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    auto* page = ui::columnLayout(this);
    // The parts with texts are placed by retext (below), at once and again after a
    // change of language; the scroll view and the rows stay.
    m_header = new QWidget();
    // An empty widget that keeps the header's place until retext swaps in the real one; the
    // failed, empty and directory widgets below work the same way.
    page->addWidget(m_header);

    auto* inner = new QWidget();
    m_column = ui::columnLayout(inner);
    m_column->setContentsMargins(20, 8, 20, 24);
    m_scroll = ui::scrollPage(inner);
    page->addWidget(m_scroll, 1);

    // Read once and not watched, so the parts have to be bound before this screen is created.
    const PresetsTabParts parts = m_container.read(presetsTabPartsProvider);
    m_top = new QWidget();
    auto* top = ui::columnLayout(m_top);
    if (parts.setupCard) {
        // Carries the margin under the setup card, so hiding the holder during a run takes the
        // space away along with the card. It stays null when no setup card is bound.
        m_setupHolder = new QWidget();
        auto* holder = ui::columnLayout(m_setupHolder);
        holder->setContentsMargins(0, 0, 0, 16);
        holder->addWidget(parts.setupCard(m_container, m_navigation));
        top->addWidget(m_setupHolder);
    }
    if (parts.continueHere) top->addWidget(parts.continueHere(m_container, m_navigation));
    // Hidden until setContent knows that there is a list or an empty one to show.
    m_top->hide();
    m_column->addWidget(m_top);

    m_running = new RunningNowCard(m_container, m_navigation);
    // The space under the card is a widget of its own, hidden and shown with the card, so no empty
    // band remains without a run.
    m_runningGap = spacer(16);
    m_running->hide();
    m_runningGap->hide();
    m_column->addWidget(m_running);
    m_column->addWidget(m_runningGap);

    if (parts.nextUp) {
        m_nextUp = parts.nextUp(m_container, m_navigation);
        m_nextUpRunning = parts.nextUpRunning;
        m_column->addWidget(m_nextUp);
    }

    m_failed = new QWidget();
    m_failed->hide();
    m_column->addWidget(m_failed);
    m_empty = new QWidget();
    m_empty->hide();
    m_column->addWidget(m_empty);

    m_listSection = new QWidget();
    auto* listColumn = ui::columnLayout(m_listSection, 12);
    m_sectionLabel = new ui::SectionLabel(QString());
    listColumn->addWidget(m_sectionLabel);
    // However many presets there are, rows exist only for those in view and near
    // it, so a sync that brings thousands costs what a screenful does.
    m_rowsView =
        new PresetRowsView([this](const state::StoredPreset& preset) { return makeRow(preset); });
    // Given before any list is, as the view builds only its first rows without a scroll area.
    m_rowsView->setScrollArea(m_scroll);
    listColumn->addWidget(m_rowsView);
    m_listSection->hide();
    m_column->addWidget(m_listSection);
    m_directory = new QWidget();
    m_directory->hide();
    m_column->addWidget(m_directory);
    // Takes the height left over, so that a short page stays at the top.
    m_column->addStretch(1);
    // Has to come before the presets watcher: makeRow dereferences m_texts, which retext sets.
    common::followTexts(this, m_container,
                        [this](const l10n::AppLocalizations& texts) { retext(texts); });

    // Three watchers, so a change of the presets never touches the running card and
    // a tick never touches the list.
    m_healthWatch.emplace(m_container,
                          [](platform::Ref& ref) { (void)ref.watch(alarmHealthProvider); });
    m_runWatch.emplace(m_container,
                       [this](platform::Ref& ref) { showRun(ref.watch(quill::run::runProvider)); });
    // Splits the changes in two: a filled list that follows a filled list is queued, while all
    // else, the first list included, is shown at once.
    m_presetsWatch.emplace(m_container, [this](platform::Ref& ref) {
        const platform::AsyncValue<state::StoredPresets>& presets =
            ref.watch(state::presetsProvider);
        // A sync brings thousands of presets a page at a time: while a list is shown,
        // the pages that arrive in one turn are shown once, so the window keeps
        // drawing between them.
        if (m_content == Content::list && presets.hasValue() && !presets.hasError() &&
            presets.value() && !presets.value()->empty()) {
            followList(presets.value());
            return;
        }
        // Cleared before the new state is shown, or a call still queued would put the older list
        // back over it.
        m_nextList = nullptr;
        showPresets(presets);
    });
}

void PresetsScreen::retext(const l10n::AppLocalizations& texts) {
    // The kit shows what a tap throws; the taps need no guard of their own.
    auto* newPreset = new ui::IconAction(ui::FocusIcons::add, texts.homeNewPreset(), [this] {
        m_navigation.pushTo(QStringLiteral("/techniques"));
    });
    common::swapWidget(m_header, new ui::ScreenHeader(texts.homeTitle(), newPreset));
    common::swapWidget(m_failed, new ui::EmptyState(ui::FocusIcons::timer, ui::FocusIcons::close,
                                                    texts.homeLoadFailed(),
                                                    texts.homeLoadFailedBody(), {}, false));
    auto* browse = new ui::PrimaryButton(texts.homeBrowseTechniques(), [this] {
        m_navigation.pushTo(QStringLiteral("/techniques"));
    });
    auto* emptyBox = new QWidget();
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(0, 80, 0, 0);
    emptyColumn->addWidget(new ui::EmptyState(ui::FocusIcons::timer, std::nullopt,
                                              texts.homeEmptyTitle(), texts.homeEmptyBody(),
                                              {browse}, false));
    common::swapWidget(m_empty, emptyBox);
    m_sectionLabel->setText(texts.homeAllPresets());
    // isHidden tells whether the link itself was hidden. isVisible would also be false when only
    // the tab around it is not showing, and the link would then be lost after a change of
    // language.
    const bool directoryShown = m_directory && !m_directory->isHidden();
    common::swapWidget(m_directory, people::directoryLink(m_container, texts, m_navigation));
    // The swapped-in link is a new widget, so the state noted above is applied to it.
    m_directory->setVisible(directoryShown);
    // The rows show lengths and summaries in the language too: built again in place.
    if (m_texts && m_texts != &texts) m_rowsView->rebuildRows();
    m_texts = &texts;
}

// The callbacks use the widgets and m_content, so the watches end here, before any of these go.
PresetsScreen::~PresetsScreen() {
    m_presetsWatch.reset();
    m_runWatch.reset();
    m_healthWatch.reset();
}

// Holds only the rows built at the moment, those in view and near it, so its size is not the
// number of presets.
QList<common::PresetRow*> PresetsScreen::rows() const {
    const std::vector<common::PresetRow*> built = m_rowsView->rows();
    return QList<common::PresetRow*>(built.begin(), built.end());
}

// The one place that changes m_content. The top parts and the directory link go with a list as
// well as an empty one, and with neither loading nor failure. The running card is left to showRun,
// which must be called afterwards to take the new content into account.
void PresetsScreen::setContent(Content content) {
    m_content = content;
    m_failed->setVisible(content == Content::failed);
    m_empty->setVisible(content == Content::empty);
    m_listSection->setVisible(content == Content::list);
    m_directory->setVisible(content == Content::list || content == Content::empty);
    m_top->setVisible(content == Content::list || content == Content::empty);
}

void PresetsScreen::showRun(const quill::run::RunPtr& run) {
    m_running->setRun(run);
    // After a failed load the card stays hidden even during a run. The part for what comes next is
    // still told about the run itself, not about whether the card shows.
    const bool shown = run != nullptr && m_content != Content::failed;
    m_running->setVisible(shown);
    m_runningGap->setVisible(shown);
    if (m_nextUp && m_nextUpRunning) m_nextUpRunning(m_nextUp, run != nullptr);
    if (m_setupHolder) m_setupHolder->setVisible(run == nullptr);
}

void PresetsScreen::showPresets(const platform::AsyncValue<state::StoredPresets>& presets) {
    // Tested before the value, so a state that holds both an error and an earlier list counts as
    // failed. The watcher makes the same choice before it queues a list.
    if (presets.hasError()) {
        setContent(Content::failed);
        showRun(m_container.read(quill::run::runProvider));
        return;
    }
    if (!presets.hasValue()) {
        setContent(Content::loading);
        return;
    }
    const state::StoredPresets& list = presets.value();
    if (!list || list->empty()) {
        // Lets go of the old list and its rows, not just of the view on them.
        m_rowsView->setPresets(nullptr);
        setContent(Content::empty);
    } else {
        // The rows are given before the section is shown, so it does not appear with the previous
        // list.
        m_rowsView->setPresets(list);
        setContent(Content::list);
    }
    showRun(m_container.read(quill::run::runProvider));
}

// Shows only the newest of the lists that arrive before the event loop comes round. Of three in
// one turn, the first queues the call, the second and third just replace m_nextList, and the call
// shows the third.
void PresetsScreen::followList(state::StoredPresets list) {
    m_nextList = std::move(list);
    if (m_listDue) return;
    m_listDue = true;
    // With this screen as its context, a call still queued when the screen is destroyed is
    // dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the list is shown, so that one arriving while setPresets runs queues a
            // call of its own.
            m_listDue = false;
            // None: a state shown since (an empty list, a failure) took its place.
            if (m_nextList) m_rowsView->setPresets(std::exchange(m_nextList, nullptr));
        },
        Qt::QueuedConnection);
}

// Called by the rows view whenever it needs a row, so the counter grows with each rebuild and is
// not the number of rows present. Opening needs only the id, while starting keeps a copy of the
// preset, so it runs the record the row was built from.
common::PresetRow* PresetsScreen::makeRow(const state::StoredPreset& preset) {
    ++m_rowsBuilt;
    const std::string id = preset.id();
    return new common::PresetRow(
        *m_texts, preset, [this, id] { m_navigation.pushTo(presetPath(id)); },
        [this, preset] { startPreset(preset); });
}

void PresetsScreen::startPreset(const state::StoredPreset& preset) {
    // The stored document at its saved length, without the length sheet.
    common::launch(this, run::startSession(this, m_container, m_navigation, preset.definition(),
                                           preset.name(), preset.id()));
}

}  // namespace quill::features::presets
