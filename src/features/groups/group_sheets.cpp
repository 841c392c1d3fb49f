/*
 * Builds the sheets an organiser works in and runs the cloud calls behind them. Sending follows
 * one pattern: return if a request is already running, copy what the request needs, mark the sheet
 * busy and redraw, await through platform::attempt, then test a QPointer to the sheet before
 * touching a member, because the sheet can be destroyed while the coroutine is suspended. Success
 * closes the sheet with a result or removes the answered row; failure shows a toast and gives the
 * buttons back. RenameSheet sends nothing and hands its text back through the handle.
 */
#include "features/groups/group_sheets.h"

#include "cloud/sync_notifier.h"
#include "features/account/age_band.h"
#include "features/common/layout_helpers.h"
#include "features/common/shared_views.h"
#include "features/groups/focus_together.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/stored_preset.h"
#include "theme/tokens.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// Shared by the new-group and rename fields so that both accept the same names. It limits what is
// typed; trimming afterwards can only shorten it.
constexpr int kNameLength = 80;

}  // namespace

// ---- NewGroupSheet ----

NewGroupSheet::NewGroupSheet(platform::ProviderContainer& container, ui::SheetHandle handle,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_handle(std::move(handle)) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts->groupsNewGroup()));
    // The change callback runs follow(), which uses m_make. That button is still null here, so the
    // field's text must not change before the button is made.
    m_name = new ui::FocusInput(
        {.hint = texts->groupsNewGroupHint(), .autofocus = true, .maxLength = kNameLength},
        [this](const QString&) { follow(); });
    column->addWidget(new ui::Field(texts->creatorsName(), m_name));
    QStringList labels;
    for (const char* kind : cloud::kGroupKinds)
        labels << texts->groupsKind(QString::fromLatin1(kind));
    // The pill index is used directly as an index into cloud::kGroupKinds, so labels and kinds
    // must stay in the same order. Pill 0 starts selected while m_kind starts as "class", so that
    // kind has to come first for the two to agree.
    auto* kinds =
        new ui::PillGroup(labels, 0, [this](int index) { chooseKind(cloud::kGroupKinds[index]); });
    m_kinds = kinds->pills();
    column->addWidget(new ui::Field(texts->editorKind(), kinds));
    m_make = new ui::PrimaryButton(texts->groupsMake(), [this] { common::launch(this, make()); });
    column->addWidget(m_make);
    // The field starts empty, so this first call takes the tap away from the button.
    follow();
}

// Each entry is compared with a std::string, so this matches by text and not by pointer. A kind
// outside the list would be stored but leave every pill unselected.
void NewGroupSheet::chooseKind(const std::string& kind) {
    m_kind = kind;
    for (int i = 0; i < m_kinds.size(); ++i) m_kinds[i]->setSelected(cloud::kGroupKinds[i] == kind);
}

// Has to run after each change to the name or to m_busy, since the button keeps no condition of
// its own. A name of spaces only counts as empty.
void NewGroupSheet::follow() {
    // The kit draws a target without its tap as disabled.
    const bool ready = !m_busy && !m_name->text().trimmed().isEmpty();
    m_make->setOnTap(ready ? [this] { common::launch(this, make()); } : std::function<void()>());
}

// Repeats the button's conditions because the method is public and can be called without a tap.
// The name and kind are copied before the wait, so a pill tapped meanwhile doesn't change the
// request. The lambda may capture them by reference: they live in the coroutine frame, which lasts
// through the await even if the sheet does not.
QCoro::Task<> NewGroupSheet::make() {
    if (m_busy || m_name->text().trimmed().isEmpty()) co_return;
    QPointer<NewGroupSheet> self(this);
    m_busy = true;
    follow();
    const cloud::GroupsApi groups = m_container.read(cloud::groupsApiProvider);
    const QString name = m_name->text().trimmed();
    const std::string kind = m_kind;
    const platform::Attempt<cloud::OwnedGroup> made =
        co_await platform::attempt([&] { return groups.make(name, kind); });
    if (!self) co_return;
    if (made.value) {
        // m_busy stays true on this path, so no second group can be made while the sheet goes
        // away.
        m_handle.close(*made.value);
        co_return;
    }
    ui::showErrorToast(this, groupFailure(*m_container.read(l10n::textsProvider), made.failure));
    m_busy = false;
    follow();
}

// Suspends twice, for the age check and for the sheet, and tests `context` after each, since the
// widget may go in between. `container` is held by reference and has to outlive the whole flow.
QCoro::Task<> newGroup(QPointer<QWidget> context, platform::ProviderContainer& container,
                       common::Navigation navigation) {
    const bool allowed = co_await account::ensureAgeBand(context, container);
    if (!allowed || !context) co_return;
    platform::ProviderContainer* c = &container;
    ui::SheetBuilder builder = [c](const ui::SheetHandle& handle) -> QWidget* {
        return new NewGroupSheet(*c, handle);
    };
    const std::optional<cloud::OwnedGroup> made =
        co_await ui::awaitFocusSheet<cloud::OwnedGroup>(context, std::move(builder));
    if (!made || !context) co_return;
    // Done before navigating, so a list loaded before this group existed is not kept.
    container.invalidate(cloud::myGroupsProvider);
    navigation.pushTo(
        platform::Location::of({QStringLiteral("groups"), QString::fromStdString(made->id)})
            .toString());
}

// ---- RenameSheet ----

RenameSheet::RenameSheet(const l10n::AppLocalizations& texts, const QString& name,
                         ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent), m_handle(std::move(handle)) {
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts.groupsRename()));
    // Kept as a member because the field's callback takes the tap away from the button and later
    // gives the same one back. It reads m_name when tapped, so it can be written before the field
    // exists.
    m_saveTap = [this] {
        const QString text = m_name->text().trimmed();
        if (!text.isEmpty()) m_handle.close(text);
    };
    m_save = new ui::PrimaryButton(texts.commonSave(), m_saveTap);
    // The callback uses m_save, which is why the button is created before the field although it is
    // laid out below it.
    m_name = new ui::FocusInput(
        {.autofocus = true, .maxLength = kNameLength}, [this](const QString& text) {
            m_save->setOnTap(text.trimmed().isEmpty() ? std::function<void()>() : m_saveTap);
        });
    m_name->setText(name);
    // The button was created with its tap, so a blank starting name must remove it here, whether
    // or not setText runs the change callback.
    if (name.trimmed().isEmpty()) m_save->setOnTap({});
    column->addWidget(new ui::Field(texts.groupsRenamePrompt(), m_name));
    column->addWidget(m_save);
}

// ---- AddPresetSheet ----

std::vector<state::StoredPreset> addablePresets(const std::vector<state::StoredPreset>& presets,
                                                const cloud::OwnedGroup& group) {
    std::vector<state::StoredPreset> out;
    for (const state::StoredPreset& preset : presets) {
        if (preset.groupId()) continue;
        // Links are matched by preset id, so two presets with the same name are judged separately.
        const bool linked =
            std::any_of(group.presets.begin(), group.presets.end(),
                        [&](const cloud::GroupPresetLink& l) { return l.presetId == preset.id(); });
        if (!linked) out.push_back(preset);
    }
    // The sort is stable, so names equal in lower case, such as "Break" and "break", keep their
    // incoming order. Comparison goes by character code and not by locale: "Évora" comes after
    // "zebra".
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return QString::fromStdString(a.name()).toLower() <
               QString::fromStdString(b.name()).toLower();
    });
    return out;
}

AddPresetSheet::AddPresetSheet(platform::ProviderContainer& container, cloud::OwnedGroup group,
                               ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_group(std::move(group)),
      m_handle(std::move(handle)) {
    m_column = ui::columnLayout(this, 16);
    // Comes after m_column is set, because the callback ends in rebuild(), which clears that
    // layout. Presets that are not loaded give an empty list, so the sheet shows the same note as
    // when nothing can be added. The group is the copy passed in; only the presets are followed.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const auto& presets = ref.watch(state::presetsProvider);
        m_candidates = presets.hasValue() && presets.value()
                           ? addablePresets(*presets.value(), m_group)
                           : std::vector<state::StoredPreset>{};
        rebuild();
    });
}

AddPresetSheet::~AddPresetSheet() {
    // Ends the watch while the members are still alive, so its callback cannot rebuild a sheet
    // that is being destroyed.
    m_watch.reset();
}

// Replaces the earlier id, so at most one preset is chosen; the marks on the rows come from the
// rebuild.
void AddPresetSheet::select(const std::string& id) {
    m_selected = id;
    rebuild();
}

void AddPresetSheet::setWithSchedules(bool on) {
    m_withSchedules = on;
    rebuild();
}

// Redraws everything from the fields, so any change to the selection, the toggle, the busy flag or
// the candidates must be followed by a call. Pointers to the old widgets are dropped first; with
// no candidates m_add stays null, and addButton() returns null.
void AddPresetSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    common::clearLayout(m_column);
    m_rows.clear();
    m_add = nullptr;
    m_column->addWidget(new ui::SheetTitle(texts->groupsAddPreset()));
    if (m_candidates.empty()) {
        m_column->addWidget(
            new ui::EmptyNote(ui::FocusIcons::timer, std::nullopt, texts->groupsNoPresetsToAdd()));
        return;
    }
    auto* list = new ui::ListGroup();
    for (const state::StoredPreset& preset : m_candidates) {
        // Copied for the tap, because m_candidates can be replaced while the row still exists.
        const std::string id = preset.id();
        auto* row = new ui::PickRow(QString::fromStdString(preset.name()),
                                    common::totalLabel(*texts, preset.timeline()), m_selected == id,
                                    [this, id] { select(id); });
        m_rows.push_back(row);
        list->addRow(row);
    }
    m_column->addWidget(list);
    m_column->addWidget(new ui::ListGroup(
        {new ui::ToggleRow(texts->groupsWithSchedules(), std::nullopt, m_withSchedules,
                           [this](bool on) { setWithSchedules(on); })}));
    m_add = new ui::PrimaryButton(
        texts->tasksAddShort(), [this] { common::launch(this, add()); }, ui::FocusIcons::add);
    if (!m_selected || m_busy) m_add->setOnTap({});
    m_column->addWidget(m_add);
}

// The request has two steps with a wait in each. Its lambda uses only locals and the container
// pointer, never the sheet, so both steps can finish after the sheet has gone.
QCoro::Task<> AddPresetSheet::add() {
    if (!m_selected || m_busy) co_return;
    QPointer<AddPresetSheet> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::string groupId = m_group.id;
    const QString presetId = QString::fromStdString(*m_selected);
    const bool withSchedules = m_withSchedules;
    m_busy = true;
    rebuild();
    const platform::Attempt<> added = co_await platform::attempt([&]() -> QCoro::Task<> {
        // The server takes the preset only once the sync has sent it.
        co_await container->read(cloud::syncProvider.notifier()).syncNow();
        // Read after the sync, so no reference to the notifier is held across that first wait.
        auto& group = container->read(cloud::organisedGroupProvider(groupId).notifier());
        co_await group.addPreset(presetId, withSchedules);
    });
    if (!self) co_return;
    if (!added.failure) {
        // The sheet's result is `true`; a sheet that closes without adding doesn't give this
        // value.
        m_handle.close(true);
        co_return;
    }
    ui::showErrorToast(this, groupFailure(*m_container.read(l10n::textsProvider), added.failure));
    // The selection and the toggle are left as they were, so the same preset can be tried again at
    // once.
    m_busy = false;
    rebuild();
}

// ---- AskingSheet ----

AskingSheet::AskingSheet(platform::ProviderContainer& container, std::string groupId,
                         QWidget* parent)
    : QWidget(parent), m_container(container), m_groupId(std::move(groupId)) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts->groupsRequests(), texts->groupsRequestsIntro()));
    // The list gets a widget of its own, so rebuild() can clear it without removing the title
    // above.
    auto* body = new QWidget();
    m_body = ui::columnLayout(body, 0);
    column->addWidget(body);
    // The callback is empty because only the subscription's lifetime matters: load() and answer()
    // both go to this provider's notifier.
    m_hold.emplace(
        m_container.listen(cloud::organisedGroupProvider(m_groupId), [](const auto&) {}));
    // Draws the progress ring, since m_requests has no value until load() finishes.
    rebuild();
    common::launch(this, load());
}

AskingSheet::~AskingSheet() {
    m_hold.reset();
}

QCoro::Task<> AskingSheet::load() {
    QPointer<AskingSheet> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::string groupId = m_groupId;
    const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
    try {
        std::vector<cloud::GroupRequest> loaded =
            co_await groups.requests(QString::fromStdString(groupId));
        if (!self) co_return;
        // Counted before the move, which leaves `loaded` without dependable contents.
        const auto count = static_cast<int64_t>(loaded.size());
        m_requests = std::move(loaded);
        rebuild();
        container->read(cloud::organisedGroupProvider(groupId).notifier()).asking(count);
    } catch (...) {
        if (!self) co_return;
        m_failed = true;
        rebuild();
    }
}

// Takes the request by value: the rebuild below clears the row whose tap held it, and the
// coroutine still needs the id afterwards. While m_answering is set, further answers return at
// once.
QCoro::Task<> AskingSheet::answer(cloud::GroupRequest request, bool accept) {
    if (m_answering) co_return;
    QPointer<AskingSheet> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::string groupId = m_groupId;
    const auto texts = m_container.read(l10n::textsProvider);
    const QString name = request.shownName(*texts);
    // The number waiting once this person is turned down: 3 requests give 2, and 1 or an unloaded
    // list gives 0. Letting someone in doesn't use it.
    const int64_t left =
        m_requests ? std::max<int64_t>(0, static_cast<int64_t>(m_requests->size()) - 1) : 0;
    m_answering = request.id;
    rebuild();
    const QString requestId = QString::fromStdString(request.id);
    const platform::Attempt<> answered = co_await platform::attempt([&]() -> QCoro::Task<> {
        auto& group = container->read(cloud::organisedGroupProvider(groupId).notifier());
        if (accept) {
            co_await group.letIn(requestId);
        } else {
            const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
            co_await groups.turnDown(QString::fromStdString(groupId), requestId);
            container->read(cloud::organisedGroupProvider(groupId).notifier()).asking(left);
        }
    });
    if (!self) co_return;
    if (answered.failure) {
        ui::showErrorToast(this,
                           groupFailure(*m_container.read(l10n::textsProvider), answered.failure));
    } else {
        if (m_requests) {
            // Removes by id, as a position could be out of date after the wait. On failure the row
            // stays and can be answered again.
            std::erase_if(*m_requests,
                          [&](const cloud::GroupRequest& r) { return r.id == request.id; });
        }
        ui::showToast(this, accept ? texts->groupsLetInDone(name) : texts->groupsTurnedDown(), {},
                      false, ui::FocusIcons::check);
    }
    // Must be cleared before the rebuild, or the new rows would be drawn without their taps.
    m_answering.reset();
    rebuild();
}

// The order of the checks matters: a failure hides everything else, a missing list means still
// loading, and an empty list means nobody is asking.
void AskingSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    common::clearLayout(m_body);
    if (m_failed) {
        m_body->addWidget(new ui::EmptyNote(ui::FocusIcons::web, ui::FocusIcons::close,
                                            texts->creatorsCouldNotReach()));
        return;
    }
    if (!m_requests) {
        m_body->addWidget(new ui::ProgressRing(24), 0, Qt::AlignHCenter);
        return;
    }
    if (m_requests->empty()) {
        m_body->addWidget(
            new ui::EmptyNote(ui::FocusIcons::people, std::nullopt, texts->groupsRequestsNone()));
        return;
    }
    const QDateTime now = util::fromEpochSeconds(m_container.read(state::clockProvider)());
    auto* list = new ui::ListGroup();
    for (const cloud::GroupRequest& request : *m_requests) {
        const QString name = request.shownName(*texts);
        QStringList under;
        // With both a display name and a handle, the second line reads like "@ann1 · " and the
        // day; otherwise it has the day alone.
        if (request.displayName && request.handle)
            under << QStringLiteral("@") + QString::fromStdString(*request.handle);
        under << util::fmtDay(request.askedAt, now);
        // The avatar takes the handle only when there is a handle and no display name; in the
        // other cases it takes the shown name.
        auto* avatar = new ui::ProfileAvatar(
            request.avatarUrl ? std::optional<QString>(QString::fromStdString(*request.avatarUrl))
                              : std::nullopt,
            request.displayName || !request.handle ? name : QString::fromStdString(*request.handle),
            40);
        auto* down =
            new ui::IconAction(ui::FocusIcons::close, texts->groupsTurnDown(name),
                               [this, request] { common::launch(this, answer(request, false)); });
        auto* in =
            new ui::IconAction(ui::FocusIcons::check, texts->groupsLetIn(name),
                               [this, request] { common::launch(this, answer(request, true)); });
        in->setColor(ui::kCheckMarkRole);
        // Both icons lose their tap in every row, not only in the row being answered.
        if (m_answering) {
            down->setOnTap({});
            in->setOnTap({});
        }
        auto* text = new ui::TextCol(name, under.join(QStringLiteral(" · ")));
        auto* row = new ui::ListRow({avatar, text, down, in});
        // Gives the spare width to the text, which keeps the two icons at the end of the row.
        row->row()->setStretchFactor(text, 1);
        list->addRow(row);
    }
    m_body->addWidget(list);
}

}  // namespace quill::features::groups
