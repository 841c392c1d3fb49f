/*
 * Builds the page of one stored preset and carries out its actions. One watcher on the texts, the
 * preset and the schedules calls showPreset on a change, which replaces the whole body instead of
 * patching it, so widget pointers from an earlier build must not be kept. The top bar's handlers
 * look at m_preset when they run, as it may have changed or gone since the body was built. The
 * actions that save, edit or remove are coroutines, which keep a QPointer to the screen and test
 * it after a wait before they touch the screen again.
 */
#include "features/presets/preset_screen.h"

#include "engine/text.h"
#include "features/common/draft.h"
#include "features/common/page_column.h"
#include "features/common/shared_views.h"
#include "features/people/published_screen.h"
#include "features/presets/how_long_sheet.h"
#include "features/scenes/scenes_screen.h"
#include "l10n/texts_entry.h"
#include "schedule/occurrences.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/describe.h"
#include "state/preset_actions.h"
#include "theme/focus_context.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/preset_icons.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace quill::features::presets {

using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Makes an id fit for one segment of a route: all but letters, digits and - . _ ~ turns into
// percent codes of its UTF-8 bytes, so "a/b" gives "a%2Fb" and adds no segment. The result is
// plain ASCII, so fromLatin1 loses nothing.
QString encoded(const std::string& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
}

}  // namespace

// The order here is the order on the sheet, as openMore adds a row for each entry as it comes. A
// group preset gets no entry that would change or remove it.
std::vector<MoreRow> moreRows(bool isGroup) {
    if (isGroup) return {MoreRow::makeCopy, MoreRow::copyAsText};
    return {MoreRow::editAsText, MoreRow::versions, MoreRow::copyAsText, MoreRow::remove};
}

PresetScreen::PresetScreen(platform::ProviderContainer& container, common::Navigation navigation,
                           std::string id, PresetScreenParts parts, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(id)),
      m_parts(std::move(parts)) {
    // The layout has to exist before the watcher does, since showPreset adds the body to it.
    m_page = ui::columnLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& value = ref.watch(state::presetProvider(m_id));
        const auto& schedules = ref.watch(schedule::schedulesProvider);
        // Only the schedules of this preset are passed on. Without a value for them the list stays
        // empty, and the page is shown without schedule rows rather than held back.
        std::vector<data::ScheduleRow> mine;
        if (schedules.hasValue() && schedules.value()) {
            for (const data::ScheduleRow& row : *schedules.value())
                if (row.presetId == m_id) mine.push_back(row);
        }
        // Having no value and having an empty one look the same from here: both arrive as nullopt
        // and leave a page with only the back button.
        showPreset(value.hasValue() ? value.value() : std::nullopt, mine);
    });
}

// Ends the watch first, as its callback uses this and the members about to go.
PresetScreen::~PresetScreen() {
    m_watch.reset();
}

void PresetScreen::showPreset(const std::optional<state::StoredPreset>& preset,
                              const std::vector<data::ScheduleRow>& schedules) {
    m_preset = preset;
    const auto texts = m_texts;
    // Read again for each build and captured by value below, so a handler keeps the sheets that
    // decided whether its action is offered.
    const auto sheets = m_container.read(presetScreenSheetsProvider);
    // Hidden at once, so that the layout gives the old body no room beside the new one, but
    // deleted only later: this call may come from a tap inside that body, whose widget must
    // outlive its own handler.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body. Cleared before the early return below, so a page without a
    // preset has no actions and no start button to hand out.
    m_actions.clear();
    m_start = nullptr;
    auto onBack = [this] { m_navigation.back(); };

    if (!preset) {
        m_body = new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {}, onBack), {});
        m_page->addWidget(m_body);
        return;
    }
    const bool isGroup = preset->groupId().has_value();
    const std::optional<engine::Timeline>& timeline = preset->timeline();

    if (!isGroup) {
        // The draft is made from the preset held at the time of the tap, not the one this body was
        // built from.
        m_actions.push_back(new ui::IconAction(ui::FocusIcons::edit, texts->presetEdit(), [this] {
            if (m_preset)
                m_navigation.pushWith(QStringLiteral("/edit"), common::Draft::of(*m_preset));
        }));
    }
    if (sheets.schedule) {
        // Offered for group presets too. The nullopt asks for a new schedule; the schedule rows
        // further down pass their own row instead.
        m_actions.push_back(
            new ui::IconAction(ui::FocusIcons::calendar, texts->presetSchedule(), [this, sheets] {
                if (m_preset) sheets.schedule(this, *m_preset, std::nullopt);
            }));
    }
    if (!isGroup && sheets.share) {
        m_actions.push_back(
            new ui::IconAction(ui::FocusIcons::share, texts->presetShare(), [this, sheets] {
                if (m_preset) sheets.share(this, *m_preset);
            }));
    }
    m_actions.push_back(
        new ui::IconAction(ui::FocusIcons::more, texts->presetMore(), [this] { openMore(); }));

    // Filled from top to bottom: the order of the push_back calls is the order on the page.
    QList<QWidget*> children;
    auto* heading = new QWidget();
    auto* headingRow = ui::rowLayout(heading, 12);
    auto* badge = new ui::PresetBadge(QString::fromStdString(preset->icon()),
                                      QString::fromStdString(preset->color()), 40);
    // An empty badge is left out of the row altogether, so the name starts at the edge. It has no
    // parent yet and must be deleted by hand.
    if (badge->isEmpty())
        delete badge;
    else
        headingRow->addWidget(badge, 0, Qt::AlignVCenter);
    auto* name =
        new ui::KitLabel(QString::fromStdString(preset->name()), type::titleLg(), &Palette::ink);
    name->setAccessibleName(QString::fromStdString(preset->name()));
    headingRow->addWidget(name, 1);
    children.push_back(heading);

    // The group line takes the place of the source credit: a preset that has both shows only the
    // group.
    if (isGroup) {
        children.push_back(new ui::KitLabel(
            texts->presetFrom(QString::fromStdString(preset->groupName().value_or(""))),
            type::label(), &Palette::inkSoft));
    } else if (preset->source()) {
        auto* credit = new QWidget();
        // The stretch takes the spare width, which leaves the credit at the start of the line.
        auto* creditRow = ui::rowLayout(credit, ui::kStyleSpacing);
        creditRow->addWidget(new people::SourceCredit(*texts, *preset->source(), m_navigation));
        creditRow->addStretch(1);
        children.push_back(credit);
    }
    children.push_back(new ui::KitLabel(state::describe(preset->definition()), type::caption(),
                                        &Palette::inkSoft));

    // Counted anew for each build; otherwise the schedules of earlier builds would add up.
    m_scheduleRows = 0;
    for (const data::ScheduleRow& row : schedules) {
        auto* icon = new ui::FocusIcon(ui::FocusIcons::schedule, 16);
        icon->setColorRole(&Palette::inkSoft);
        auto* text =
            new ui::KitLabel(schedule::describeSchedule(row), type::caption(), &Palette::inkSoft);
        // Stays empty when no schedule sheet is bound: the schedule is still listed, with nothing
        // to open.
        std::function<void()> open;
        if (sheets.schedule) {
            // The schedule row is copied into the handler, because `schedules` refers to a vector
            // that lives only as long as the watcher's callback.
            open = [this, sheets, row] {
                if (m_preset) sheets.schedule(this, *m_preset, row);
            };
        }
        children.push_back(new ui::ListRow({icon, text}, open, QMargins(0, 4, 0, 4)));
        ++m_scheduleRows;
    }
    // A definition that gives no timeline still gets its name, description and schedules. The
    // banner replaces what needs a timeline, and the start button below gets no handler.
    if (!timeline) {
        children.push_back(new ui::AlertBanner(texts->presetUnreadable(), ui::FocusIcons::info));
    } else {
        std::optional<double> target;
        // Caught here because the old body is already on its way out: an error passing through
        // would leave the page without a new one. The strip is then drawn without a target.
        try {
            if (auto seconds = preset->targetSeconds()) target = static_cast<double>(*seconds);
        } catch (const engine::SeqError&) {
            // A target that cannot be read is not marked.
        }
        auto* strip = new ui::RhythmStrip();
        strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(*timeline, target)));
        strip->setOptions({.size = ui::StripSize::run, .showTarget = target.has_value()});
        children.push_back(strip);
        children.push_back(new common::SequenceFacts(*texts, *timeline));
        if (m_parts.tasks) {
            children.push_back(m_parts.tasks(*preset, [this] {
                // The id is put in by a single arg call, so the percent signs of its encoding are
                // not taken for place markers.
                m_navigation.pushTo(QStringLiteral("/preset/%1/tasks").arg(encoded(m_id)));
            }));
        }
        children.push_back(new scenes::PresetScenesSection(*texts, *preset));
        children.push_back(new common::SequenceText(*texts, preset->definition()));
    }

    m_start = new ui::PrimaryButton(texts->presetStartTotal(common::totalLabel(*texts, timeline)),
                                    {}, ui::FocusIcons::play);
    // Without a timeline the button is still shown, but a tap starts nothing.
    if (timeline) m_start->setOnTap([this] { start(); });
    m_body =
        new common::ScreenWithFooter(new ui::TopBar(std::nullopt, m_actions, onBack),
                                     {common::pageColumn(children, 12)}, new ui::Footer({m_start}));
    m_page->addWidget(m_body);
}

// startWithLength gets the preset held now; a tap after the preset has gone does nothing.
void PresetScreen::start() {
    if (m_preset) common::launch(this, startWithLength(this, m_container, m_navigation, *m_preset));
}

// The sheet belongs to the window and can outlive this screen. Its builder therefore captures the
// texts, the title and the group flag by value, and reaches the screen only through a QPointer.
QWidget* PresetScreen::openMore() {
    if (!m_preset) return nullptr;
    const auto texts = m_texts;
    const bool isGroup = m_preset->groupId().has_value();
    const QString title = QString::fromStdString(m_preset->name());
    QPointer<PresetScreen> self(this);
    m_sheet = ui::showFocusSheetAny(
        this,
        [self, isGroup, title, texts](const ui::SheetHandle& handle) -> QWidget* {
            auto* group = new ui::ListGroup({}, true);
            for (MoreRow row : moreRows(isGroup)) {
                // Actions close the sheet first, except copying, which closes after.
                auto closeThen = [self, handle](auto action) {
                    // Wraps an action in a tap handler: the sheet is dismissed, then the action
                    // runs if the screen still exists. The action takes the screen as an argument,
                    // so it needs no captured pointer that could go stale.
                    return [self, handle, action] {
                        handle.dismiss();
                        if (self) action(self.data());
                    };
                };
                switch (row) {
                    case MoreRow::makeCopy:
                        group->addRow(new ui::NavRow(
                            ui::FocusIcons::add, texts->presetMakeCopy(),
                            texts->presetMakeCopyCaption(), std::nullopt,
                            closeThen([](PresetScreen* s) { s->runAction(s->makeCopy()); })));
                        break;
                    case MoreRow::editAsText:
                        group->addRow(new ui::NavRow(
                            ui::FocusIcons::keyboard, texts->presetEditAsText(), std::nullopt,
                            std::nullopt,
                            closeThen([](PresetScreen* s) { s->runAction(s->editAsText()); })));
                        break;
                    case MoreRow::versions:
                        group->addRow(
                            new ui::NavRow(ui::FocusIcons::history, texts->versionsTitle(),
                                           texts->presetVersionsCaption(), std::nullopt,
                                           closeThen([](PresetScreen* s) { s->openVersions(); })));
                        break;
                    case MoreRow::copyAsText:
                        group->addRow(new ui::NavRow(
                            ui::FocusIcons::share, texts->presetCopyAsText(),
                            texts->presetCopyAsTextCaption(), std::nullopt, [self, handle] {
                                // Gets the handle instead of closeThen, so a copy that throws
                                // leaves the sheet open.
                                if (self) self->runAction(self->copyAsText(handle));
                            }));
                        break;
                    case MoreRow::remove:
                        group->addRow(new ui::NavRow(
                            ui::FocusIcons::close, texts->presetDelete(),
                            texts->presetDeleteCaption(), std::nullopt,
                            closeThen([](PresetScreen* s) { s->runAction(s->remove()); })));
                        break;
                }
            }
            return new ui::Gap({new ui::SheetTitle(title), group}, 12);
        },
        {});
    return m_sheet;
}

void PresetScreen::runAction(QCoro::Task<> task) {
    common::launch(this, std::move(task));
}

// Saves the definition, name, colour and icon without an id, where editAsText passes one, then
// opens the page of the id that the save returns.
QCoro::Task<> PresetScreen::makeCopy() {
    if (!m_preset) co_return;
    QPointer<PresetScreen> self(this);
    // A copy and not a reference, as the watcher can replace or empty m_preset while this
    // coroutine is suspended.
    const state::StoredPreset preset = *m_preset;
    const state::PresetActions actions = m_container.read(state::presetActionsProvider);
    // Arguments are made before the wait: temporaries inside a co_await expression
    // are not safe with every compiler.
    state::PresetActions::SaveOptions options{.color = preset.color(), .icon = preset.icon()};
    Json definition = preset.definition();
    std::string name = preset.name();
    auto saving = actions.save(std::move(definition), std::move(name), std::move(options));
    const std::string id = co_await std::move(saving);
    // Closing the page during the save does not undo the copy; only the step to its page is left
    // out.
    if (!self) co_return;
    self->m_navigation.pushTo(QStringLiteral("/preset/") + encoded(id));
}

// Works in one of two ways. Where navigation can return a result, the changed draft comes back and
// is saved here; otherwise the text page is opened with the draft and this coroutine's work ends
// there.
QCoro::Task<> PresetScreen::editAsText() {
    QPointer<PresetScreen> self(this);
    const auto& value = m_container.read(state::presetProvider(m_id));
    if (!value.hasValue() || !value.value()) co_return;
    const common::Draft draft = common::Draft::of(*value.value());
    if (!m_navigation.pushForResult) {
        m_navigation.pushWith(QStringLiteral("/text"), draft);
        co_return;
    }
    const std::any result = co_await m_navigation.pushForResult(QStringLiteral("/text"), draft);
    // The pointer form of any_cast gives null for an empty result or another type instead of
    // throwing, so leaving the text page without a draft saves nothing.
    const common::Draft* changed = std::any_cast<common::Draft>(&result);
    if (!changed || !self) co_return;
    const state::PresetActions actions = self->m_container.read(state::presetActionsProvider);
    // The id makes this a save of the same preset rather than a new one.
    state::PresetActions::SaveOptions options{.id = self->m_id};
    Json definition = changed->definition();
    std::string name = changed->name();
    auto saving = actions.save(std::move(definition), std::move(name), std::move(options));
    co_await std::move(saving);
}

void PresetScreen::openVersions() {
    m_navigation.pushTo(QStringLiteral("/preset/") + encoded(m_id) + QStringLiteral("/versions"));
}

// Waits for nothing, so `this` needs no guard. It is still a coroutine, so that a missing
// clipboard reaches runAction's launcher through the task, as failures of the other actions do.
// The sheet is dismissed and the toast shown only after the text is set.
QCoro::Task<> PresetScreen::copyAsText(ui::SheetHandle sheet) {
    if (!m_preset) co_return;
    const QString text = QString::fromStdString(engine::sequenceText(m_preset->definition()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) throw std::runtime_error("no clipboard");
    clipboard->setText(text);
    sheet.dismiss();
    ui::showToast(this, m_texts->presetCopied(), std::nullopt, false, ui::FocusIcons::check);
}

// Asks first, then removes, then leaves the page. Each of the two waits can outlast the screen, so
// self is tested after both.
QCoro::Task<> PresetScreen::remove() {
    if (!m_preset) co_return;
    QPointer<PresetScreen> self(this);
    const auto texts = m_texts;
    const QString name = QString::fromStdString(m_preset->name());
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->commonDelete(), texts->commonKeepIt(), texts->presetDeleteTitle(name),
        texts->presetDeleteCaption());
    if (!confirmed || !self) co_return;
    const state::PresetActions actions = self->m_container.read(state::presetActionsProvider);
    co_await actions.remove(self->m_id);
    // If the page was closed during the removal, going back now would leave some other page.
    if (self) self->m_navigation.back();
}

}  // namespace quill::features::presets
