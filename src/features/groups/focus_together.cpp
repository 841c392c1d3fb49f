/*
 * Settles what a group's new room runs, opens or joins that room through the rooms API and moves
 * on to the room screen. focusTogether() drives the flow: without a room it awaits a
 * GroupRoomSheet, with one it sends the request itself, and both paths meet in the same navigation
 * step. The sheet draws its pills and button from its choices, its selection and its busy flag, so
 * a change to one of these is followed by rebuild(). The coroutines hold a QPointer to their
 * widget and check it after waiting, since the widget may have gone meanwhile.
 */
#include "features/groups/focus_together.h"

#include "engine/templates.h"
#include "features/common/layout_helpers.h"
#include "features/people/people_texts.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"

#include <QVBoxLayout>

#include <any>

namespace quill::features::groups {

QString groupFailure(const l10n::AppLocalizations& texts, std::exception_ptr error) {
    return people::failureText(texts, std::move(error));
}

std::vector<rooms::PresetChoice> groupRoomChoices(platform::Ref& ref, const std::string& groupId,
                                                  const std::set<std::string>& groupPresets) {
    // Two lists keep the stored order within each part: with presets A, B and C stored and only B
    // belonging to the group, the result is B, A, C.
    std::vector<rooms::PresetChoice> first;
    std::vector<rooms::PresetChoice> rest;
    const auto& presets = ref.watch(state::presetsProvider);
    if (presets.hasValue() && presets.value()) {
        for (const state::StoredPreset& preset : *presets.value()) {
            rooms::PresetChoice choice{preset.id(), QString::fromStdString(preset.name()),
                                       preset.definition()};
            const bool ours = preset.groupId() == groupId || groupPresets.count(preset.id()) > 0;
            (ours ? first : rest).push_back(std::move(choice));
        }
    }
    first.insert(first.end(), rest.begin(), rest.end());
    // The result is never empty, which selectedId() relies on when it takes the first choice.
    if (first.empty())
        first.push_back(
            {"pomodoro", QStringLiteral("Pomodoro"), engine::buildTemplate("pomodoro")});
    return first;
}

GroupRoomSheet::GroupRoomSheet(platform::ProviderContainer& container, cloud::JoinedGroup group,
                               std::set<std::string> groupPresets, ui::SheetHandle handle,
                               QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_group(std::move(group)),
      m_groupPresets(std::move(groupPresets)),
      m_handle(std::move(handle)) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(
        texts->introTogetherTitle(), texts->groupsRoomBody(QString::fromStdString(m_group.name))));
    m_pillHost = new QWidget();
    ui::columnLayout(m_pillHost, ui::kStyleSpacing);
    column->addWidget(m_pillHost);
    m_open =
        new ui::PrimaryButton(texts->groupsOpenRoom(), [this] { common::launch(this, open()); });
    column->addWidget(m_open);
    // The watch is set up last because its callback calls rebuild(), which uses m_open and
    // m_pillHost.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_choices = groupRoomChoices(ref, m_group.id, m_groupPresets);
        rebuild();
    });
}

GroupRoomSheet::~GroupRoomSheet() {
    m_watch.reset();
}

// Falls back to the first choice while nothing is picked or the picked preset has left the list:
// with B picked, a new list of A and C gives A. m_selected is kept, so B is selected again if it
// comes back. The reference points into m_choices and ends when that list is replaced.
const std::string& GroupRoomSheet::selectedId() const {
    for (const rooms::PresetChoice& choice : m_choices) {
        if (m_selected && choice.id == *m_selected) return choice.id;
    }
    return m_choices.front().id;
}

void GroupRoomSheet::choose(const std::string& id) {
    m_selected = id;
    rebuild();
}

QCoro::Task<> GroupRoomSheet::open() {
    if (m_busy) co_return;
    QPointer<GroupRoomSheet> self(this);
    m_busy = true;
    rebuild();
    // The id and its document are copied before the wait, so tapping another pill or a change of
    // the stored presets during the request does not alter what is being opened.
    const std::string chosen = selectedId();
    std::optional<Json> document;
    for (const rooms::PresetChoice& choice : m_choices) {
        if (choice.id == chosen) document = choice.document;
    }
    const cloud::RoomsApi api = m_container.read(cloud::roomsApiProvider);
    const QString id = QString::fromStdString(m_group.id);
    const platform::Attempt<cloud::Room> opened =
        co_await platform::attempt([&] { return api.openGroupRoom(id, document); });
    if (!self) co_return;
    // Success leaves m_busy set, so the button gets no tap back while the sheet closes; only a
    // failure makes it usable again.
    if (opened.value) {
        m_handle.close(*opened.value);
        co_return;
    }
    ui::showErrorToast(this, groupFailure(*m_container.read(l10n::textsProvider), opened.failure));
    m_busy = false;
    rebuild();
}

void GroupRoomSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    m_open->setLabel(m_busy ? texts->groupsOpeningRoom() : texts->groupsOpenRoom());
    // The kit draws a target without its tap as disabled.
    m_open->setOnTap(m_busy ? std::function<void()>() : [this] { common::launch(this, open()); });
    common::clearLayout(m_pillHost->layout());
    m_pills.clear();
    const std::string selected = selectedId();
    for (const rooms::PresetChoice& choice : m_choices) {
        m_pills.push_back(new ui::Pill(choice.name, choice.id == selected,
                                       [this, id = choice.id] { choose(id); }));
    }
    m_pillHost->layout()->addWidget(common::pillWrap(m_pills));
}

QCoro::Task<> focusTogether(QPointer<QWidget> context, platform::ProviderContainer& container,
                            common::Navigation navigation, cloud::JoinedGroup group,
                            std::set<std::string> groupPresets) {
    if (!context) co_return;
    std::optional<cloud::Room> room;
    if (!group.room) {
        platform::ProviderContainer* c = &container;
        // The builder owns copies of the group and its presets but only points to the container,
        // which must outlive the sheet.
        ui::SheetBuilder builder = [c, group, groupPresets](const ui::SheetHandle& handle) {
            return static_cast<QWidget*>(new GroupRoomSheet(*c, group, groupPresets, handle));
        };
        room = co_await ui::awaitFocusSheet<cloud::Room>(context, std::move(builder));
    } else {
        const cloud::RoomsApi api = container.read(cloud::roomsApiProvider);
        const QString id = QString::fromStdString(group.id);
        // The group already has a room, so the request goes out without a document and no choice
        // is asked for.
        const std::optional<Json> noPreset;
        platform::Attempt<cloud::Room> opened =
            co_await platform::attempt([&] { return api.openGroupRoom(id, noPreset); });
        if (opened.failure) {
            if (context) {
                const auto texts = container.read(l10n::textsProvider);
                ui::showErrorToast(context, groupFailure(*texts, opened.failure));
            }
            co_return;
        }
        room = std::move(opened.value);
    }
    // No room at this point means the sheet ended without one. The sheet shows its own request
    // failures, so nothing is reported here.
    if (!room || !context) co_return;
    const QString location =
        platform::Location::of({QStringLiteral("room"), QString::fromStdString(room->code)})
            .toString();
    if (navigation.pushForResult) {
        std::any none;
        co_await navigation.pushForResult(location, std::move(none));
    } else {
        navigation.pushTo(location);
    }
    if (context) container.invalidate(cloud::myGroupsProvider);
}

}  // namespace quill::features::groups
