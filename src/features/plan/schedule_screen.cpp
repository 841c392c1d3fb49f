/*
 * Draws the plan tab: upcoming occurrences by day, at most one missed session, shortcuts to
 * related screens and the evening digest switch. The consumer callback copies the watched
 * providers into members, and rebuild turns those members into a new frame, so a change of data
 * and a change of width take the same path. Taps do not edit the widgets themselves. They open a
 * sheet, navigate, or launch a coroutine that calls a notifier or the schedule actions, and the
 * result comes back through the watched providers. Occurrences whose preset is not loaded are left
 * out.
 */
#include "features/plan/schedule_screen.h"

#include "exams/exam_plan_notifier.h"
#include "features/common/layout_helpers.h"
#include "features/common/loaded_list.h"
#include "features/common/preset_picker.h"
#include "features/common/shared_views.h"
#include "features/plan/plan_texts.h"
#include "features/plan/schedule_sheet.h"
#include "features/run/run_screen.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/describe.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quill::features::plan {

namespace {

using theme::Palette;
// The width from which the two-column layout is used; 759 still gives the single column.
constexpr int kWide = 760;

// The stretch at the end keeps a short list at the top of the page instead of spreading it over
// the height.
QWidget* scrollList(const QList<QWidget*>& children) {
    return ui::scrollPage(ui::column(
        children, {.spacing = 12, .margins = QMargins(0, 0, 0, 24), .stretchAtEnd = true}));
}

QWidget* column(const QList<QWidget*>& children, int margin = 0) {
    return ui::column(children, {.spacing = 12, .margins = QMargins(margin, 0, margin, 0)});
}

using ui::fill;

}  // namespace

ScheduleScreen::ScheduleScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    // Each value is stored in a member because rebuild also runs from resizeEvent, where there is
    // no ref to watch with.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_presets = common::loadedList(presets);
        m_upcoming = ref.watch(schedule::upcomingProvider);
        m_missed = ref.watch(schedule::missedProvider);
        const auto& rows = ref.watch(schedule::schedulesProvider);
        m_rows = common::loadedList(rows);
        const auto& settings = ref.watch(state::settingsProvider);
        // The digest counts as off while the settings have no value.
        m_digest = settings && settings->eveningDigest;
        m_labels = ref.watch(quill::exams::examLabelsProvider);
        rebuild();
    });
}

QDateTime ScheduleScreen::now() const {
    // The clock gives seconds with a fraction, so 1.5 becomes 1500 milliseconds. It is read and
    // not watched, so the passing of time alone does not redraw the day headings.
    const double seconds = m_container.read(state::clockProvider)();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

void ScheduleScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWide;
    // Rebuilding only when the threshold is crossed keeps the widgets during ordinary resizing:
    // 800 to 900 changes nothing, 800 to 700 builds the narrow layout. m_wide is set first because
    // rebuild reads it.
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

QWidget* ScheduleScreen::occurrenceRow(const schedule::Occurrence& occurrence,
                                       const state::StoredPreset& preset) {
    std::optional<QString> label;
    // A schedule without an entry here leaves the label unset, and the caption then omits that
    // part.
    if (const auto found = m_labels.find(occurrence.schedule.id); found != m_labels.end())
        label = QString::fromStdString(found->second);
    const QString caption = occurrenceCaption(*m_texts, occurrence.schedule, label);
    const QString time = util::fmtTimeOfDay(occurrence.at);
    const QString name = QString::fromStdString(preset.name());
    auto* timeLabel = new ui::KitLabel(time, theme::FocusType::numeralSm(), &Palette::ink);
    auto* text = new QWidget();
    auto* textColumn = ui::columnLayout(text, 2);
    textColumn->addWidget(new ui::KitLabel(name, theme::FocusType::bodyStrong(), &Palette::ink));
    textColumn->addWidget(
        new ui::KitLabel(caption, theme::FocusType::caption(), &Palette::inkSoft));
    // A preset without a timeline gets no strip, and its row shows just the name and caption.
    if (preset.timeline()) {
        auto* strip = new ui::RhythmStrip();
        strip->setOptions({.size = ui::StripSize::micro});
        strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(*preset.timeline())));
        textColumn->addWidget(strip);
    }
    auto* chevron = new ui::FocusIcon(ui::FocusIcons::chevron, 20);
    chevron->setColorRole(&Palette::inkFaint);
    // The tap handler runs long after rebuild has returned, and the preset reference points into a
    // map local to rebuild. The row and the preset are therefore copied and captured by value.
    const data::ScheduleRow row = occurrence.schedule;
    const state::StoredPreset p = preset;
    auto* listRow = new ui::ListRow(
        {timeLabel, text, chevron},
        [this, p, row] { showScheduleSheet(this, m_container, p, row); }, std::nullopt,
        time + QStringLiteral(", ") + name + QStringLiteral(". ") + caption);
    // The text at index 1 takes the spare width, so the time stays at the start of the row and the
    // chevron at its end.
    listRow->row()->setStretch(1, 1);
    return listRow;
}

QWidget* ScheduleScreen::missedCard(const schedule::Occurrence& occurrence,
                                    const state::StoredPreset& preset) {
    const auto t = m_texts;
    // The slot decides both the wording and the buttons. Without one the text names just the
    // missed session and the move button is not added, leaving the button that lets it go.
    const auto slot = schedule::nextFreeSlot(occurrence, m_rows, now());
    auto* card = new ui::FocusCard();
    card->setObjectName(QStringLiteral("missed"));
    card->addChild(
        new ui::KitLabel(missedText(*t, occurrence, QString::fromStdString(preset.name()), slot),
                         theme::FocusType::body(), &Palette::ink));
    auto* buttons = new QWidget();
    auto* row = ui::rowLayout(buttons, 8);
    platform::ProviderContainer* c = &m_container;
    if (slot) {
        const QDateTime at = *slot;
        row->addWidget(new ui::SecondaryButton(
            t->missedMoveTo(util::weekdayName(at.date().dayOfWeek())), [this, c, occurrence, at] {
                // The values go in as coroutine parameters, which live in the coroutine's own
                // frame. Captures of this temporary lambda would be gone once it suspends.
                common::launch(
                    this,
                    [](platform::ProviderContainer* c, schedule::Occurrence o,
                       QDateTime at) -> QCoro::Task<> {
                        co_await c->read(schedule::scheduleActionsProvider).moveMissed(o, at);
                    }(c, occurrence, at));
            }));
    }
    row->addWidget(new ui::QuietButton(t->missedLetGo(), [this, c, occurrence] {
        common::launch(this,
                       [](platform::ProviderContainer* c, schedule::Occurrence o) -> QCoro::Task<> {
                           // The card is not removed here; it goes when a change in the watched
                           // missed list leads to a rebuild.
                           co_await c->read(schedule::scheduleActionsProvider).letGo(o);
                       }(c, occurrence));
    }));
    row->addStretch(1);
    card->addChild(buttons);
    return card;
}

QWidget* ScheduleScreen::tools() {
    const auto t = m_texts;
    auto* box = new QWidget();
    auto* row = ui::rowLayout(box, 8);
    struct Tool {
        ui::FocusIcons icon;
        QString label;
        QString route;
    };
    const Tool list[] = {
        {ui::FocusIcons::flag, t->planExams(), QStringLiteral("/exams")},
        {ui::FocusIcons::calendar, t->planFitFreeTime(), QStringLiteral("/fit")},
        {ui::FocusIcons::moon, t->settingsPrayerTimes(), QStringLiteral("/settings/prayer")}};
    for (const Tool& tool : list) {
        // The route is copied for the handler, because the list of tools is local and ends with
        // this call.
        const QString route = tool.route;
        auto* card = new ui::Pressable();
        card->setOnTap([this, route] { m_navigation.pushTo(route); });
        card->setSemanticLabel(tool.label);
        card->setTooltipText(tool.label);
        auto* surface = new ui::FocusCard({}, 6, 12);
        auto* icon = new ui::FocusIcon(tool.icon, 24);
        icon->setColorRole(&Palette::ink);
        auto* iconBox = new QWidget();
        ui::rowLayout(iconBox)->addWidget(icon, 0, Qt::AlignHCenter);
        surface->addChild(iconBox);
        auto* label = new ui::KitLabel(tool.label, theme::FocusType::caption(), &Palette::ink);
        label->setAlignment(Qt::AlignHCenter);
        surface->addChild(label);
        // The card surface covers the pressable, so it and its children must let mouse events
        // through for the tap to reach the widget beneath.
        surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::columnLayout(card)->addWidget(surface);
        // Equal stretch shares the width evenly among the three cards.
        row->addWidget(card, 1);
    }
    return box;
}

QWidget* ScheduleScreen::examCard() {
    // The provider holds a function that makes the card. It may be empty, in which case this
    // returns null, so callers test the result before adding it to a list.
    const ExamCard card = m_container.read(examCardProvider);
    return card ? card(m_container, m_navigation) : nullptr;
}

QWidget* ScheduleScreen::tasksGroup() {
    const auto t = m_texts;
    return new ui::ListGroup({new ui::NavRow(
        ui::FocusIcons::boxOff, t->planTasksNotFinished(), t->planTasksNotFinishedCaption(),
        std::nullopt, [this] { m_navigation.pushTo(QStringLiteral("/tasks/backlog")); })});
}

QWidget* ScheduleScreen::digestToggle() {
    const auto t = m_texts;
    auto* toggle = new ui::ToggleRow(t->scheduleDigestTitle(), t->scheduleDigestCaption(), m_digest,
                                     [this](bool on) { setDigest(on); });
    toggle->setObjectName(QStringLiteral("digest"));
    return new ui::ListGroup({toggle});
}

void ScheduleScreen::setDigest(bool on) {
    common::launch(this, [](platform::ProviderContainer* c, bool on) -> QCoro::Task<> {
        // The change works on the settings handed to it, not on a copy taken when the toggle was
        // tapped, so the other fields keep the values they have at the time of the update.
        state::SettingsNotifier::Change change = [on](const state::AppSettings& s) {
            state::AppSettings copy = s;
            copy.eveningDigest = on;
            return copy;
        };
        co_await c->read(state::settingsProvider.notifier()).update(std::move(change));
        // Replanning waits for the update to finish, so that it does not run against the previous
        // digest setting.
        co_await c->read(schedule::scheduleActionsProvider).replan();
    }(&m_container, on));
}

void ScheduleScreen::pickPreset() {
    // The sheet works on its own copy, since m_presets can be replaced by the consumer callback
    // while the sheet is open.
    const std::vector<state::StoredPreset> presets = m_presets;
    QPointer<ScheduleScreen> self(this);
    ui::showFocusSheet<state::StoredPreset>(
        this,
        [presets, t = m_texts](const ui::SheetHandle& handle) -> QWidget* {
            return common::presetPickerSheet(handle, presets,
                                             {.title = t->schedulePickPreset(),
                                              .caption =
                                                  [](const state::StoredPreset& preset) {
                                                      return state::describe(preset.definition());
                                                  },
                                              .emptyNote = t->schedulePickPresetEmpty()});
        },
        [self](std::optional<state::StoredPreset> picked) {
            // The sheet may close without a choice, and by then the screen may be destroyed or
            // hidden behind another page. In those cases no second sheet is opened.
            if (!self || !picked || !self->isVisible()) return;
            // No schedule row is passed here, unlike in occurrenceRow, where the sheet receives
            // the row that was tapped.
            common::guarded(self, [&] { showScheduleSheet(self, self->m_container, *picked); });
        });
}

void ScheduleScreen::rebuild() {
    const auto texts = m_texts;
    const auto& t = *texts;
    const PresetMap presets = presetMap(m_presets);
    const auto sections = daySections(m_upcoming, presets);
    // The time is taken once, so all headings of this frame are measured against the same date
    // even if midnight passes meanwhile.
    const QDateTime current = now();
    QList<QWidget*> sectionWidgets;
    for (const auto& section : sections) {
        sectionWidgets << new ui::SectionLabel(dayLabel(t, section.day, current));
        auto* group = new ui::ListGroup();
        // daySections used this same map to drop occurrences without a preset, so at() finds an
        // entry and does not throw.
        for (const auto& occurrence : section.occurrences)
            group->addRow(occurrenceRow(occurrence, presets.at(occurrence.schedule.presetId)));
        sectionWidgets << group;
    }
    QWidget* missed = nullptr;
    for (const auto& occurrence : m_missed) {
        const auto it = presets.find(occurrence.schedule.presetId);
        // A missed session whose preset is gone cannot be named, so the next is tried. With three
        // missed and the first one's preset deleted, the second gets the card and the third is not
        // shown.
        if (it == presets.end()) continue;
        missed = missedCard(occurrence, it->second);
        break;
    }
    auto* add =
        new ui::IconAction(ui::FocusIcons::add, t.scheduleAddPreset(), [this] { pickPreset(); });
    auto* header = new ui::ScreenHeader(t.scheduleTitle(), add);
    // Emptiness is judged after the filtering, so upcoming occurrences that all lack a preset
    // still lead to the empty state.
    const bool empty = sections.empty();
    // The narrow layout asks for the tasks button because it has no tasks group when empty. The
    // wide one shows that group in its right column in both cases, so a button would double it.
    auto emptyState = [&](bool withTasks) {
        QList<QWidget*> actions{new ui::PrimaryButton(
            t.scheduleAddPreset(), [this] { pickPreset(); }, ui::FocusIcons::add)};
        if (withTasks) {
            auto* tasks = new ui::QuietButton(t.planTasksNotFinished(), [this] {
                m_navigation.pushTo(QStringLiteral("/tasks/backlog"));
            });
            tasks->setExpand(true);
            actions << tasks;
        }
        auto* state =
            new ui::EmptyState(ui::FocusIcons::calendar, std::nullopt, t.scheduleEmptyTitle(),
                               t.scheduleEmptyBody(), actions, true);
        state->setObjectName(QStringLiteral("empty"));
        return state;
    };
    QWidget* frame = nullptr;
    if (m_wide) {
        QList<QWidget*> left;
        if (missed) left << missed;
        // An empty plan fills the space directly, while day sections go into a scrolling page of
        // their own, separate from the right column.
        left << fill(empty ? emptyState(false) : scrollList(sectionWidgets));
        QList<QWidget*> right{tools()};
        if (QWidget* exams = examCard()) right << exams;
        right << tasksGroup();
        // The digest switch is left out while nothing is planned, in the narrow layout as well.
        if (!empty) right << digestToggle();
        auto* rightColumn = scrollList(right);
        // With margins of 20 on both sides and a gap of 24, a body 760 wide leaves 336 for the
        // left column, so a larger value here squeezes the sections near the threshold.
        rightColumn->setFixedWidth(360);
        auto* body = new QWidget();
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(20, 0, 20, 0);
        row->setSpacing(24);
        row->addWidget(column(left), 1);
        row->addWidget(rightColumn);
        frame = column({header, fill(body)});
    } else {
        // The margin is put on each block and not on the outer column, so the header keeps the
        // full width. The tools and the missed card stay in place above the part that scrolls.
        QList<QWidget*> list{column({tools()}, 20)};
        if (missed) list << column({missed}, 20);
        if (empty) {
            list << fill(column({emptyState(true)}, 20));
        } else {
            QList<QWidget*> scrolled;
            // The exam card scrolls along with the sections here, and is not shown when the plan
            // is empty.
            if (QWidget* exams = examCard()) scrolled << exams;
            scrolled << sectionWidgets;
            scrolled << tasksGroup() << digestToggle();
            list << fill(column({scrollList(scrolled)}, 20));
        }
        frame = column(QList<QWidget*>{header} + list);
    }
    common::replaceFrame(m_root, m_frame, frame);
}

QWidget* scheduleScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    common::Navigation navigation;
    navigation.push = [router](const QString& location) {
        // A location that does not parse is ignored, so the current page stays. The handlers hold
        // the router by pointer, as the context itself is gone once the screen is built.
        if (const auto parsed = platform::Location::parse(location)) router->push(*parsed);
    };
    navigation.go = [router](const QString& location) {
        if (const auto parsed = platform::Location::parse(location)) router->go(*parsed);
    };
    return new ScheduleScreen(ctx.container, std::move(navigation));
}

}  // namespace quill::features::plan
