/*
 * Lets the user edit a preset's scenes on a working copy and hands back a new definition on save.
 * The screen reads the scenes and the timeline from the draft once, at construction; after that,
 * each edit replaces m_scenes and calls rebuild, which makes the widgets again from the members.
 * An override is put together in its own sheet, whose result comes back through the sheet handle
 * to addOverride. The route factory at the end connects saving and leaving to the router and
 * passes on new texts, while the preset section only describes stored scenes.
 */
#include "features/scenes/scenes_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/router.h"
#include "state/try_expand.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::scenes {

namespace {

using theme::Palette;

}  // namespace

// ---- SceneControls ----

SceneControls::SceneControls(const surfaces::Scene& scene,
                             std::function<void(surfaces::Scene)> onChanged,
                             const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent) {
    auto* column = ui::columnLayout(this, 12);
    column->addWidget(
        new ui::KitLabel(texts.scenesNoControl(), theme::FocusType::caption(), &Palette::inkSoft));
    // The enum value doubles as the pill index, so the pills must stay in the order of
    // ScreenChoice: as settings 0, on 1, off 2.
    const int selected = static_cast<int>(screenChoiceOf(scene));
    auto* pills = new ui::PillGroup(
        {texts.scenesAsSettingsShort(), texts.commonOn(), texts.commonOff()}, selected,
        [scene, onChanged](int index) {
            // The change is applied to a copy of the scene given at construction, so its Do Not
            // Disturb and ringer values travel along unchanged.
            if (onChanged) onChanged(withScreenChoice(scene, static_cast<ScreenChoice>(index)));
        });
    column->addWidget(new ui::Field(texts.scenesKeepScreenOn(), pills));
}

// ---- OverrideSheet ----

OverrideSheet::OverrideSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                             engine::Timeline timeline,
                             std::function<void(surfaces::SceneOverride)> onAdd, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(texts)),
      m_timeline(std::move(timeline)),
      m_onAdd(std::move(onAdd)) {
    m_column = ui::columnLayout(this, 16);
    rebuild();
}

void OverrideSheet::choosePeriod(std::optional<std::string> ref) {
    m_period = std::move(ref);
    rebuild();
}

void OverrideSheet::tapRound(int64_t n) {
    m_rounds = common::pickRound(m_rounds, n);
    rebuild();
}

void OverrideSheet::setScene(surfaces::Scene scene) {
    m_scene = scene;
    rebuild();
}

bool OverrideSheet::showsRounds() const {
    // With one round at most there is nothing to choose between; largestRound never goes below 1.
    return largestRound(m_timeline) >= 2;
}

bool OverrideSheet::canAdd() const {
    // An override has to set something and be narrowed by a period or a round; without either it
    // would apply to every period.
    return !m_scene.isEmpty() && (m_period.has_value() || m_rounds.from.has_value());
}

QString OverrideSheet::roundsLabel() const {
    const auto& texts = m_texts;
    if (!m_rounds.from) return texts->tasksInRounds();
    if (!m_rounds.to || *m_rounds.to == *m_rounds.from) return texts->scenesInRound(*m_rounds.from);
    return texts->tasksInRoundRange(*m_rounds.from, *m_rounds.to);
}

void OverrideSheet::add() {
    // Checked again here because add can be called directly, not only through the button.
    if (!canAdd() || !m_onAdd) return;
    m_onAdd({.scene = m_scene, .target = {m_period, m_rounds.from, m_rounds.to}});
}

void OverrideSheet::rebuild() {
    common::clearLayout(m_column);
    const auto& texts = m_texts;
    m_column->addWidget(new ui::SheetTitle(texts->scenesSheetTitle()));

    QList<ui::Pill*> periods;
    // An empty m_period equals no ref, so this pill is the one shown as chosen until a period is
    // picked.
    periods << new ui::Pill(texts->scenesAny(), !m_period, [this] { choosePeriod(std::nullopt); });
    for (const PeriodChoice& choice : distinctPeriods(m_timeline, *texts)) {
        // Copied because the list of choices is a temporary that ends with the loop, while the
        // pill's callback runs later.
        const std::string ref = choice.ref;
        periods << new ui::Pill(choice.label, m_period == ref, [this, ref] { choosePeriod(ref); });
    }
    m_column->addWidget(new ui::Field(texts->scenesWhichPeriod(), common::pillWrap(periods)));

    if (showsRounds()) {
        QList<ui::Pill*> rounds;
        rounds << new ui::Pill(texts->tasksAll(), !m_rounds.from, [this] {
            // Clears start and end together; a missing start is what marks all rounds as chosen.
            m_rounds = {};
            rebuild();
        });
        const int64_t last = largestRound(m_timeline);
        for (int64_t n = 1; n <= last; ++n) {
            const bool selected = common::roundChosen(m_rounds, n);
            rounds << new ui::Pill(QString::number(n), selected, [this, n] { tapRound(n); });
        }
        m_column->addWidget(new ui::Field(roundsLabel(), common::pillWrap(rounds)));
    }

    m_column->addWidget(new SceneControls(
        m_scene, [this](surfaces::Scene s) { setScene(s); }, *texts));
    // The button gets an action only when there is something to add. Each choice ends in rebuild,
    // so this is decided anew after each one.
    std::function<void()> onAdd;
    if (canAdd()) onAdd = [this] { add(); };
    m_column->addWidget(new ui::PrimaryButton(texts->tasksAddShort(), onAdd, ui::FocusIcons::add));
}

// ---- ScenesScreen ----

ScenesScreen::ScenesScreen(common::Draft draft, bool breakTab,
                           std::function<void(const Json&)> close, std::function<void()> back,
                           std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : QWidget(parent),
      m_draft(std::move(draft)),
      m_close(std::move(close)),
      m_back(std::move(back)),
      m_texts(std::move(texts)),
      m_tab(breakTab ? 1 : 0),
      m_scenes(surfaces::PresetScenes::of(m_draft.definition())),
      m_timeline(state::tryExpand(m_draft.definition())) {
    // m_scenes and m_timeline are read from m_draft, since the parameter has been moved from by
    // then; m_draft must therefore stay declared before them in the class.
    m_root = ui::columnLayout(this);
    rebuild();
}

void ScenesScreen::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    // Compares pointers, not contents: being given the catalogue already shown costs no rebuild,
    // and null keeps the current one.
    if (!texts || texts == m_texts) return;
    m_texts = std::move(texts);
    rebuild();
}

void ScenesScreen::setTab(int tab) {
    m_tab = tab == 1 ? 1 : 0;
    rebuild();
}

void ScenesScreen::setScreenChoice(ScreenChoice choice) {
    // copyWith takes focus, break and overrides in that order; an empty argument keeps what is
    // there, so editing one tab leaves the other scene as it was.
    if (m_tab == 0)
        m_scenes = m_scenes.copyWith(withScreenChoice(m_scenes.focus, choice));
    else
        m_scenes = m_scenes.copyWith(std::nullopt, withScreenChoice(m_scenes.rest, choice));
    rebuild();
}

void ScenesScreen::addOverride(surfaces::SceneOverride override) {
    auto overrides = m_scenes.overrides;
    overrides.push_back(std::move(override));
    m_scenes = m_scenes.copyWith(std::nullopt, std::nullopt, std::move(overrides));
    rebuild();
}

void ScenesScreen::removeOverride(int index) {
    auto overrides = m_scenes.overrides;
    // The index is the row's position in overrideRows. In an empty list every index is refused.
    if (index < 0 || index >= static_cast<int>(overrides.size())) return;
    overrides.erase(overrides.begin() + index);
    m_scenes = m_scenes.copyWith(std::nullopt, std::nullopt, std::move(overrides));
    rebuild();
}

void ScenesScreen::openOverrideSheet() {
    if (!m_timeline) return;
    // The sheet's answer comes later, when the screen may be gone, so the callback checks this
    // pointer before using it.
    QPointer<ScenesScreen> self(this);
    const engine::Timeline timeline = *m_timeline;
    ui::showFocusSheet<surfaces::SceneOverride>(
        this,
        [timeline, texts = m_texts](const ui::SheetHandle& handle) -> QWidget* {
            return new OverrideSheet(texts, timeline, [handle](surfaces::SceneOverride o) {
                handle.close(std::move(o));
            });
        },
        [self](std::optional<surfaces::SceneOverride> added) {
            if (self && added) common::guarded(self, [&] { self->addOverride(*added); });
        });
}

void ScenesScreen::save() {
    if (m_close) m_close(definitionWithScenes(m_draft.definition(), m_scenes));
}

std::vector<std::pair<QString, QString>> ScenesScreen::overrideRows() const {
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& o : m_scenes.overrides) {
        // Without a timeline a null pointer is passed, and an override that names a period is then
        // described as a removed one. Row order must match m_scenes.overrides, because the remove
        // buttons use the row number as index.
        rows.emplace_back(
            describePeriodTarget(o.target, m_timeline ? &*m_timeline : nullptr, *m_texts),
            describeScene(o.scene, *m_texts));
    }
    return rows;
}

QString ScenesScreen::caption() const {
    return m_tab == 0 ? m_texts->scenesFocusHelp() : m_texts->scenesBreakHelp();
}

void ScenesScreen::rebuild() {
    const auto& t = *m_texts;
    QList<QWidget*> children;
    children << new ui::Segmented({t.scenesFocus(), t.scenesTabBreak()}, m_tab,
                                  [this](int i) { setTab(i); });
    children << new ui::KitLabel(caption(), theme::FocusType::caption(), &Palette::inkSoft);
    children << new ui::SectionLabel(t.scenesPhone());
    // Only the screen choice is taken from the changed scene; setScreenChoice applies it to the
    // stored scene of the current tab.
    children << new SceneControls(
        m_tab == 0 ? m_scenes.focus : m_scenes.rest,
        [this](surfaces::Scene s) { setScreenChoice(screenChoiceOf(s)); }, t);
    children << new ui::SectionLabel(t.scenesForSome());
    children << new ui::KitLabel(t.scenesForSomeHelp(), theme::FocusType::caption(),
                                 &Palette::inkSoft);
    const auto rows = overrideRows();
    if (!rows.empty()) {
        auto* group = new ui::ListGroup();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            // The captured i stays right because each change to the list rebuilds the rows: after
            // row 0 is removed, the old row 1 gets a new button with index 0.
            auto* remove = new ui::IconAction(ui::FocusIcons::close, t.commonRemove(),
                                              [this, i] { removeOverride(i); });
            group->addRow(
                new ui::ListRow({new ui::TextCol(rows[i].first, rows[i].second), remove}));
        }
        children << group;
    }
    std::function<void()> onAdd;
    if (canAddOverride()) onAdd = [this] { openOverrideSheet(); };
    auto* addButton = new ui::SecondaryButton(t.scenesAddForSome(), onAdd, ui::FocusIcons::add);
    addButton->setExpand(true);
    children << addButton;

    auto* info = new ui::InfoButton(t.infoScenesTitle(), t.infoScenesBody());
    auto* bar = new ui::TopBar(t.scenesHeading(), {info}, [this] {
        if (m_back) m_back();
    });
    auto* footer = new ui::Footer({new ui::PrimaryButton(
        t.scenesSave(), [this] { save(); }, ui::FocusIcons::check)});
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children)}, footer);
    common::replaceFrame(m_root, m_frame, frame);
}

// ---- PresetScenesSection ----

PresetScenesSection::PresetScenesSection(const l10n::AppLocalizations& texts,
                                         const state::StoredPreset& preset, QWidget* parent)
    : QWidget(parent) {
    const auto scenes = surfaces::PresetScenes::of(preset.definition());
    QString focusLine = describeScene(scenes.focus, texts);
    // The count is appended with nothing in between, so any separator has to be part of the
    // translated text.
    if (!scenes.overrides.empty())
        focusLine += texts.scenesForSomeCount(static_cast<int64_t>(scenes.overrides.size()));
    const QString breakLine = describeScene(scenes.rest, texts);
    auto* column = ui::columnLayout(this, 8);
    column->addWidget(new ui::SectionLabel(texts.scenesHeading()));
    auto* focusRow = new ui::ListRow({new ui::FocusIcon(ui::FocusIcons::dnd, 20),
                                      new ui::TextCol(texts.scenesFocusScene(), focusLine)});
    auto* breakRow = new ui::ListRow({new ui::FocusIcon(ui::FocusIcons::music, 20),
                                      new ui::TextCol(texts.scenesBreakScene(), breakLine)});
    column->addWidget(new ui::ListGroup({focusRow, breakRow}));
}

QWidget* scenesScreen(const platform::ScreenContext& ctx) {
    // any_cast on a pointer gives null for a missing or different type instead of throwing.
    const common::Draft* draft = std::any_cast<common::Draft>(&ctx.match.extra);
    if (!draft) return nullptr;  // the not-found page
    const bool breakTab = ctx.match.query(QStringLiteral("tab")) == QStringLiteral("break");
    // The callbacks run after this function has returned, so they hold the router's address and
    // not a reference to ctx; the router has to outlive the screen.
    platform::Router* router = &ctx.router;
    auto* screen = new ScenesScreen(
        *draft, breakTab, [router](const Json& definition) { router->popWith(definition); },
        [router] { router->pop(); }, ctx.container.read(l10n::textsProvider));
    // Watching, unlike the single read above, brings a later catalogue to setTexts while the
    // screen is open.
    platform::Consumer::attach(ctx.container, screen, [screen](platform::Ref& ref) {
        screen->setTexts(ref.watch(l10n::textsProvider));
    });
    return screen;
}

}  // namespace quill::features::scenes
