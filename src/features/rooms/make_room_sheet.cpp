/*
 * Asks for the name, preset, start time and audience of a new room and has the rooms service make
 * it. Each choice is a field: a tap on a pill writes it and calls rebuild(), which makes all pills
 * again from the fields. The name input is created once and carried over, so typed text survives.
 * A consumer brings in presets, groups and language and also ends in rebuild(). make() collects
 * the fields through request(), then closes the sheet with the new room or shows the error and
 * allows another try.
 */
#include "features/rooms/make_room_sheet.h"

#include "cloud/groups.h"
#include "cloud/room_code.h"
#include "engine/templates.h"
#include "features/common/pickers.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::rooms {

namespace {

// The furthest day the date picker offers: 13 days from now.
constexpr qint64 kLatestDaySeconds = 13 * 86400;

// A field's pills, wrapping 8 apart both ways.
QWidget* pillField(const QString& label, const QList<ui::Pill*>& pills) {
    auto* flowHost = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, flowHost);
    for (ui::Pill* pill : pills) flow->addWidget(pill);
    return new ui::Field(label, flowHost);
}

}  // namespace

std::vector<std::pair<std::string, QString>> groupChoices(platform::Ref& ref) {
    std::vector<std::pair<std::string, QString>> out;
    const auto& groups = ref.watch(cloud::myGroupsProvider);
    // While the groups are loading or after a failure the list is empty, and the sheet offers just
    // the public and link-only choices.
    if (groups.hasError() || !groups.valueOrNull()) return out;
    for (const cloud::OwnedGroup& group : groups.valueOrNull()->owned)
        out.emplace_back(group.id, QString::fromStdString(group.name));
    for (const cloud::JoinedGroup& group : groups.valueOrNull()->joined)
        out.emplace_back(group.id, QString::fromStdString(group.name));
    return out;
}

std::vector<PresetChoice> presetChoices(platform::Ref& ref) {
    std::vector<PresetChoice> choices;
    const auto& presets = ref.watch(state::presetsProvider);
    if (presets.hasValue() && presets.value()) {
        for (const state::StoredPreset& preset : *presets.value()) {
            choices.push_back(
                {preset.id(), QString::fromStdString(preset.name()), preset.definition()});
        }
    }
    // The result is never empty: without stored presets, or before they have loaded, one built-in
    // technique stands in. request() and rebuild() rely on this when they take the front element.
    if (choices.empty())
        choices.push_back(
            {"pomodoro", QStringLiteral("Pomodoro"), engine::buildTemplate("pomodoro")});
    return choices;
}

// The audience is one string: "*" for anyone, empty for link only, otherwise a group's id. The
// proposed time is kept apart from the chosen start, so its pill stays on offer after another time
// is picked.
MakeRoomSheet::MakeRoomSheet(platform::ProviderContainer& container,
                             std::optional<QDateTime> proposed, bool anyone, ui::SheetHandle handle,
                             QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_proposed(std::move(proposed)),
      m_handle(std::move(handle)),
      m_start(m_proposed),
      m_who(anyone ? "*" : "") {
    m_texts = m_container.read(l10n::textsProvider);
    const auto texts = m_texts;
    auto* column = ui::columnLayout(this, 16);
    m_name = new ui::FocusInput({.hint = texts->roomsRoomNameHint()},
                                [this](const QString&) { followName(); });
    m_make =
        new ui::PrimaryButton(texts->roomsMakeTheRoom(), [this] { common::launch(this, make()); });
    m_choices = new QWidget();
    m_choicesColumn = ui::columnLayout(m_choices, 16);
    column->addWidget(m_choices);
    column->addWidget(m_make);
    // The name field stays while the rest follows the presets and the choices.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_presets = presetChoices(ref);
        m_groups = groupChoices(ref);
        rebuild();
    });
}

MakeRoomSheet::~MakeRoomSheet() {
    // The callback captures this and rebuilds child widgets, so it is stopped before they are
    // taken down.
    m_watch.reset();
}

cloud::NewRoom MakeRoomSheet::request() const {
    // The first preset stands when none was chosen or when the chosen one has since left the list.
    const PresetChoice* chosen = &m_presets.front();
    for (const PresetChoice& choice : m_presets) {
        if (m_presetId && choice.id == *m_presetId) chosen = &choice;
    }
    cloud::NewRoom room;
    room.name = m_name->text().trimmed().toStdString();
    room.preset = chosen->document;
    // Milliseconds become seconds with a fraction, so 1500 ms is sent as 1.5. With no start chosen
    // the field stays unset, which is the "start now" case.
    if (m_start) room.startsAt = static_cast<double>(m_start->toMSecsSinceEpoch()) / 1000.0;
    // "*" gives a public room without a group, "g1" a non-public room with groupId "g1", and an
    // empty string a non-public room without a group.
    room.isPublic = m_who == "*";
    if (!m_who.empty() && m_who != "*") room.groupId = m_who;
    return room;
}

void MakeRoomSheet::choosePreset(const std::string& id) {
    m_presetId = id;
    rebuild();
}

void MakeRoomSheet::chooseStart(std::optional<QDateTime> start) {
    m_start = std::move(start);
    rebuild();
}

void MakeRoomSheet::chooseWho(const std::string& who) {
    m_who = who;
    rebuild();
}

void MakeRoomSheet::pickOtherTime() {
    const auto texts = m_texts;
    const QDateTime now = util::fromEpochSeconds(m_container.read(state::clockProvider)());
    const QDateTime initial = m_start.value_or(now);
    QPointer<MakeRoomSheet> self(this);
    // From 1 June the last day offered is 14 June. Nothing is stored until the second picker has
    // answered, so a day without a time leaves the start as it was.
    common::pickCalendarDate(
        this, texts, texts->roomsOtherTime(), now.date(), now.addSecs(kLatestDaySeconds).date(),
        initial.date(), [self, initial, texts](QDate day) {
            if (!self) return;
            common::pickTimeOfDay(
                self, *texts, texts->roomsStarts(), initial.time(), [self, day](QTime time) {
                    if (!self) return;
                    // The time is rebuilt from hour and minute, so 14:30:45 becomes 14:30:00.
                    self->chooseStart(QDateTime(day, QTime(time.hour(), time.minute())));
                });
        });
}

QCoro::Task<> MakeRoomSheet::make() {
    // Stops a second tap while a room is being made, and a name of nothing but spaces.
    if (m_busy || m_name->text().trimmed().isEmpty()) co_return;
    QPointer<MakeRoomSheet> self(this);
    m_busy = true;
    rebuild();
    const cloud::RoomsApi api = m_container.read(cloud::roomsApiProvider);
    // The request is gathered before the wait, so pills tapped while it runs do not change what is
    // sent.
    cloud::NewRoom room = request();
    const platform::Attempt<cloud::Room> made =
        co_await platform::attempt([&] { return api.make(std::move(room)); });
    if (!self) co_return;
    if (made.value) {
        // The busy flag stays set on success, so no second room can be made while the sheet
        // closes.
        m_handle.close(*made.value);
        co_return;
    }
    ui::showErrorToast(this, cloud::roomsErrorText(made.failure));
    m_busy = false;
    rebuild();
}

// Runs on each edit of the name and touches only the button, so typing never rebuilds the choices.
void MakeRoomSheet::followName() {
    const auto texts = m_texts;
    m_make->setLabel(m_busy ? texts->roomsMaking() : texts->roomsMakeTheRoom());
    m_make->setEnabled(!m_busy && !m_name->text().trimmed().isEmpty());
}

void MakeRoomSheet::rebuild() {
    const auto texts = m_texts;
    m_name->setHint(texts->roomsRoomNameHint());
    followName();
    // The choices are rebuilt; the name field moves into the new column.
    if (m_choices->layout()->count() > 0) {
        while (QLayoutItem* item = m_choicesColumn->takeAt(0)) {
            // The widget holding the name field is spared, since it goes back into the column
            // below. The others are hidden at once but deleted later, because this often runs
            // inside the tap handler of a pill being replaced.
            if (QWidget* widget = item->widget(); widget && widget != m_name->parentWidget()) {
                widget->hide();
                widget->deleteLater();
            }
            // This frees only the layout's item; the widget it pointed to is not deleted with it.
            delete item;
        }
    }
    m_presetPills.clear();

    const std::optional<QString> when =
        m_start ? std::optional<QString>(util::fmtWhen(*m_start)) : std::nullopt;
    m_choicesColumn->addWidget(new ui::SheetTitle(texts->roomsMakeRoom(), when));
    QWidget* nameField = m_name->parentWidget();
    // The input has no parent until the first run wraps it in a field. Later runs find that parent
    // and add it to the column again.
    if (nameField == nullptr || nameField == m_choices) {
        nameField = new ui::Field(texts->roomsRoomName(), m_name);
    }
    m_choicesColumn->addWidget(nameField);

    // Falls back to the first preset by the same rule as request(), so the marked pill is the
    // preset that gets sent. Change both together.
    const std::string chosenId = [&] {
        for (const PresetChoice& choice : m_presets) {
            if (m_presetId && choice.id == *m_presetId) return choice.id;
        }
        return m_presets.front().id;
    }();
    for (const PresetChoice& choice : m_presets) {
        m_presetPills.push_back(new ui::Pill(choice.name, choice.id == chosenId,
                                             [this, id = choice.id] { choosePreset(id); }));
    }
    m_choicesColumn->addWidget(pillField(texts->fitPreset(), m_presetPills));

    QList<ui::Pill*> startPills;
    startPills.push_back(
        new ui::Pill(texts->roomsStartNow(), !m_start, [this] { chooseStart(std::nullopt); }));
    if (m_proposed) {
        const QDateTime proposed = *m_proposed;
        startPills.push_back(new ui::Pill(util::fmtTimeOfDay(proposed), m_start == m_proposed,
                                          [this, proposed] { chooseStart(proposed); }));
    }
    // One start pill is marked at a time. With 18:00 proposed, no start marks the first, 18:00 the
    // second, and 19:30 the third, which then shows that time. Without a proposal any chosen start
    // counts as other.
    const bool other = m_start && m_start != m_proposed;
    startPills.push_back(new ui::Pill(other ? util::fmtWhen(*m_start) : texts->roomsOtherTime(),
                                      other, [this] { pickOtherTime(); }));
    m_choicesColumn->addWidget(pillField(texts->roomsStarts(), startPills));

    QList<ui::Pill*> whoPills;
    whoPills.push_back(
        new ui::Pill(texts->roomsAnyone(), m_who == "*", [this] { chooseWho("*"); }));
    for (const auto& [id, name] : m_groups) {
        // The handler keeps its own copy of the id, because m_groups is replaced whenever the
        // groups change.
        whoPills.push_back(new ui::Pill(name, m_who == id, [this, id = id] { chooseWho(id); }));
    }
    whoPills.push_back(
        new ui::Pill(texts->roomsOnlyLink(), m_who.empty(), [this] { chooseWho(""); }));
    m_choicesColumn->addWidget(pillField(texts->roomsWhoCanCome(), whoPills));
}

QCoro::Task<std::optional<cloud::Room>> askMakeRoom(QWidget* context,
                                                    platform::ProviderContainer& container,
                                                    std::optional<QDateTime> proposed,
                                                    bool anyone) {
    // The container is captured by reference and must outlive the sheet; the proposed time and the
    // flag are copied.
    ui::SheetBuilder builder = [&container, proposed,
                                anyone](const ui::SheetHandle& handle) -> QWidget* {
        return new MakeRoomSheet(container, proposed, anyone, handle);
    };
    // The result is empty when the sheet closes without a room having been made.
    co_return co_await ui::awaitFocusSheet<cloud::Room>(context, std::move(builder));
}

}  // namespace quill::features::rooms
