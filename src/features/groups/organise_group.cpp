/*
 * Builds the page where an owner runs one group, and carries out each change made there. One watch
 * copies the texts, the sign-in state and the group into members, and rebuild() makes the page
 * anew from them, so the widgets hold no state that must be kept, apart from the description
 * field. Changes to the group's settings, presets, members and code go through act(), which sets
 * m_busy, rebuilds the page with its busy controls switched off, awaits the server and rebuilds
 * again. Deleting the group follows a path of its own because success leaves the page. Code that
 * awaits a sheet or the server checks a QPointer to the screen before it touches members again.
 */
#include "features/groups/organise_group.h"

#include "cloud/account_notifier.h"
#include "cloud/push.h"
#include "cloud/room_code.h"
#include "features/common/kept_place.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/signed_out_note.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_sheets.h"
#include "features/groups/group_tile.h"
#include "features/groups/group_totals.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "run/run_controller.h"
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
#include "ui/share_qr.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

constexpr int kAboutLength = 200;
constexpr int kQrSize = 200;
constexpr double kTallSheet = 0.85;

// The order matches the pills of the join rule in rebuild(): index 0 is the pill for anyone, index
// 1 the one for asking. Changing one order without the other would send the wrong rule.
const char* const kRules[] = {"open", "ask"};

// Shortens a link for display: an https link of 30 characters loses its first 8 and shows the last
// 22. A link with neither scheme comes back as it is.
QString withoutScheme(const QString& link) {
    for (const QString& scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (link.startsWith(scheme)) return link.mid(scheme.size());
    }
    return link;
}

// Does nothing when the application has no clipboard object.
void putOnClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace

// The order of the steps matters: the description field is made before the watch, because the
// watch's callback writes into the field and then calls rebuild(), which uses it without a null
// check.
OrganiseGroupScreen::OrganiseGroupScreen(platform::ProviderContainer& container,
                                         common::Navigation navigation, std::string id, bool asking,
                                         QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(id)) {
    m_layout = ui::columnLayout(common::boundedBody(this));
    // The description field lives with the screen: it follows the server's text
    // but keeps what is being typed while other settings change.
    m_about = new ui::FocusInput({.hint = m_container.read(l10n::textsProvider)->groupsAboutHint(),
                                  .lines = 2,
                                  .maxLength = kAboutLength},
                                 [this](const QString&) { followAbout(); });
    // Each run refreshes the three members before rebuild() reads them. The group is watched by
    // id, so invalidating organisedGroupProvider(m_id) anywhere concerns this page.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_signedIn = ref.watch(cloud::accountProvider).has_value();
        m_value = ref.watch(cloud::organisedGroupProvider(m_id));
        if (const cloud::OwnedGroup* held = m_value.valueOrNull()) {
            // m_shownAbout is the server text last put into the field. With "Maths" on the server
            // and "Maths club" typed, a change of the kind brings back "Maths" again, which equals
            // m_shownAbout, so the typing stays. A description that did change on the server
            // replaces what is in the field.
            if (!m_shownAbout || *m_shownAbout != held->about) {
                m_about->setText(QString::fromStdString(held->about.value_or("")));
                m_shownAbout = held->about;
            }
        }
        rebuild();
    });
    // The sheet waits for the next turn of the event loop, as the caller has not had the chance to
    // place the widget while the constructor is still running. It does not wait for the group,
    // since askingSheet() needs no more than the id.
    if (asking) {
        QPointer<OrganiseGroupScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) common::guarded(self, [&] { self->askingSheet(); });
        });
    }
}

// The watch ends first, so that its callback cannot run on a screen that is being taken apart. The
// description field has no parent while the page shows the signed-out, loading or error state, and
// is then deleted here; inside a group page it goes with its parent.
OrganiseGroupScreen::~OrganiseGroupScreen() {
    m_watch.reset();
    if (m_about && !m_about->parent()) delete m_about;
}

// Runs on edits of the field and from rebuild() once a new Save button exists. With no button or
// no group it returns at once, which covers the states that have no Save.
void OrganiseGroupScreen::followAbout() {
    const cloud::OwnedGroup* held = group();
    if (!m_save || !held) return;
    // Save only for a description that differs from the group's; the kit draws a
    // target without its tap as disabled.
    const bool changed =
        m_about->text().trimmed() != QString::fromStdString(held->about.value_or(""));
    // Both sides are compared without outer spaces on the typed one: for the description "Maths",
    // typing "Maths " leaves Save off and "Maths 2" turns it on. While a change is running Save
    // stays off whatever is typed.
    m_save->setOnTap(!m_busy && changed ? [this] { saveAbout(); } : std::function<void()>());
}

// Null until a group has been loaded. The pointer leads into m_value, which the watch replaces, so
// it must not be used after a co_await; the methods below copy the name, ids or other parts they
// need before they suspend.
const cloud::OwnedGroup* OrganiseGroupScreen::group() const {
    return m_value.valueOrNull();
}

cloud::OrganisedGroup& OrganiseGroupScreen::organised() {
    return m_container.read(cloud::organisedGroupProvider(m_id).notifier());
}

// Replaces the page with one of four: signed out, loading, failed, or the group itself. Old
// pointers are dropped first, then the new page is built from the members, and the swap comes
// last. It may be called at any time on the UI thread, also in the middle of a running change,
// when m_busy keeps the new page's controls off.
void OrganiseGroupScreen::rebuild() {
    const auto texts = m_texts;
    m_about->setHint(texts->groupsAboutHint());
    // The keyboard's place, before the description field leaves the old page.
    const common::KeptPlace place = common::KeptPlace::of(m_page);
    // Taken out of the old page, because a widget deletes its children and the field with the
    // typed text has to outlive the page.
    m_about->setParent(nullptr);
    m_about->setHint(texts->groupsAboutHint());
    // These point into the page about to go. Three of the four states make no such controls, so
    // without the reset followAbout() could reach a button of an earlier page.
    m_save = m_delete = nullptr;
    m_listed = nullptr;
    m_kinds.clear();
    auto back = [this] { m_navigation.back(); };
    QWidget* page = nullptr;
    const cloud::OwnedGroup* held = group();
    // Tested before the group, so that signing out hides a group that m_value may still hold.
    if (!m_signedIn) {
        // Signed out (an old link, or signed out elsewhere): nothing to load; the way
        // in is signing in.
        auto* frame = new QWidget();
        auto* column = ui::columnLayout(frame, ui::kStyleSpacing);
        column->addWidget(new ui::TopBar(texts->groupsTitle(), {}, back));
        column->addWidget(
            common::signedOutNote(m_container, m_navigation, texts->togetherSignedOut(), true), 1);
        page = frame;
    } else if (!held && !m_value.hasError()) {
        auto* frame = new QWidget();
        auto* column = ui::columnLayout(frame, ui::kStyleSpacing);
        column->addWidget(new ui::TopBar(std::nullopt, {}, back));
        auto* spinner = new ui::ProgressRing(32);
        spinner->setSemanticLabel(texts->groupsTitle());
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addStretch(2);
        page = frame;
    } else if (!held) {
        auto* frame = new QWidget();
        auto* column = ui::columnLayout(frame, ui::kStyleSpacing);
        column->addWidget(new ui::TopBar(std::nullopt, {}, back));
        // Invalidates the provider that the watch reads, so the retry needs no loading code of its
        // own here.
        auto* retry = new ui::SecondaryButton(texts->commonTryAgain(), [this] {
            m_container.invalidate(cloud::organisedGroupProvider(m_id));
        });
        column->addWidget(new ui::EmptyState(ui::FocusIcons::people, ui::FocusIcons::close,
                                             texts->groupsLoadError(), std::nullopt, {retry}),
                          1);
        page = frame;
    } else {
        const cloud::OwnedGroup& g = *held;
        const QString kind = QString::fromStdString(g.kind);
        const QString name = QString::fromStdString(g.name);
        QList<QWidget*> children;

        // 1-2. The kind, size and room.
        QStringList caption = {texts->groupsKind(kind),
                               texts->groupsMemberCount(kind, static_cast<int>(g.memberCount))};
        // The caption has two parts, or three when the group has a room, the third telling how
        // many are there.
        if (g.room) caption << texts->groupsLive(static_cast<int>(g.room->here));
        children << new ui::KitLabel(caption.join(QStringLiteral(" · ")), type::caption(),
                                     &Palette::inkSoft);

        // 3. The code card.
        auto* buttons = new QWidget();
        auto* buttonRow = ui::rowLayout(buttons, 8);
        buttonRow->addWidget(new ui::SecondaryButton(
            texts->groupsCopyCode(), [this] { copy(); }, ui::FocusIcons::copy));
        buttonRow->addWidget(new ui::SecondaryButton(
            texts->presetShare(), [this] { share(); }, ui::FocusIcons::share));
        buttonRow->addStretch(1);
        children << new ui::FocusCard(
            {new ui::KitLabel(texts->groupsCode(), type::caption(), &Palette::inkSoft),
             new ui::KitLabel(cloud::showCode(QString::fromStdString(g.joinCode)),
                              type::numeralMd(), &Palette::ink),
             buttons},
            10, 16);

        // 4. Focus together.
        auto* focusButton = new ui::SecondaryButton(
            texts->introTogetherTitle(), [this] { common::launch(this, focus()); },
            ui::FocusIcons::play);
        // Here as further down, the busy state is applied while the page is built. Setting m_busy
        // alone therefore changes nothing on screen; a rebuild() has to follow.
        if (m_busy) focusButton->setOnTap({});
        // The host and its stretch take up the rest of the width, so the button keeps its own
        // size.
        auto* focusHost = new QWidget();
        auto* focusRow = ui::rowLayout(focusHost, 0);
        focusRow->addWidget(focusButton);
        focusRow->addStretch(1);
        children << focusHost;

        // 5. The people asking to join.
        QList<QWidget*> askingParts = {new Glyph(ui::FocusIcons::people, 24, &Palette::ink),
                                       new ui::TextCol(texts->groupsRequests())};
        // With no requests the row has no badge, rather than one that says 0.
        if (g.requests >= 1) {
            const int count = static_cast<int>(g.requests);
            askingParts << new ui::CountBadge(count, texts->groupsAskingCount(count));
        }
        askingParts << new Glyph(ui::FocusIcons::chevron, 20, &Palette::inkSoft);
        auto* askingRow = new ui::ListRow(
            askingParts, [this] { askingSheet(); }, std::nullopt, texts->groupsRequests());
        // Index 1 is the text column, which takes the spare width and pushes the badge and the
        // chevron to the end. A part added before it would shift that index.
        askingRow->row()->setStretchFactor(askingParts[1], 1);
        children << new ui::ListGroup({askingRow});

        // 6. The totals.
        children << new GroupTotals(m_container, g);

        // 7. The presets it receives.
        children << new ui::SectionLabel(texts->togetherPresets());
        auto* presets = new ui::ListGroup();
        for (const cloud::GroupPresetLink& link : g.presets) {
            const QString presetName = QString::fromStdString(link.name);
            // The link is captured by value, since the group it comes from can be replaced while
            // the row is on screen.
            auto* remove =
                new ui::IconAction(ui::FocusIcons::close, texts->groupsRemoveNamed(presetName),
                                   [this, link] { common::launch(this, unassign(link)); });
            if (m_busy) remove->setOnTap({});
            auto* text =
                new ui::TextCol(presetName, link.withSchedules ? texts->groupsWithSchedulesNote()
                                                               : texts->groupsPresetOnly());
            auto* row = new ui::ListRow(
                {new Glyph(link.withSchedules ? ui::FocusIcons::schedule : ui::FocusIcons::timer,
                           24, &Palette::ink),
                 text, remove});
            row->row()->setStretchFactor(text, 1);
            presets->addRow(row);
        }
        presets->addRow(new ui::NavRow(ui::FocusIcons::add, texts->groupsAddPreset(), std::nullopt,
                                       std::nullopt, [this] { addPreset(); }));
        children << presets;

        // 8-9. The members.
        children << new ui::SectionLabel(texts->groupsMembers(kind) + QStringLiteral(" · ") +
                                         QString::number(g.memberCount));
        // A missing list and an empty one show the same note.
        if (!g.members || g.members->empty()) {
            children << new ui::EmptyNote(ui::FocusIcons::people, std::nullopt,
                                          texts->groupsNobodyYet());
        } else {
            auto* members = new ui::ListGroup();
            for (const cloud::GroupMember& member : *g.members) {
                const QString shown = member.shownName(*texts);
                auto* avatar = new ui::ProfileAvatar(
                    member.avatarUrl
                        ? std::optional<QString>(QString::fromStdString(*member.avatarUrl))
                        : std::nullopt,
                    // The initial of the handle, not its "@".
                    member.displayName || !member.handle ? shown
                                                         : QString::fromStdString(*member.handle),
                    40);
                // A second line appears when the member has both names: a display name "Ana" with
                // the handle "ana42" gets "@ana42" below it. With one of the two missing there is
                // no second line.
                const std::optional<QString> under =
                    member.displayName && member.handle
                        ? std::optional<QString>(QStringLiteral("@") +
                                                 QString::fromStdString(*member.handle))
                        : std::nullopt;
                auto* text = new ui::TextCol(shown, under);
                auto* remove = new ui::IconAction(
                    ui::FocusIcons::close, texts->groupsRemoveNamed(shown),
                    [this, member] { common::launch(this, removeMember(member)); });
                if (m_busy) remove->setOnTap({});
                // Stays empty for a member without a handle, because the location of the creator
                // page is made from the handle.
                std::function<void()> open;
                if (member.handle) {
                    const QString location =
                        platform::Location::of(
                            {QStringLiteral("creator"), QString::fromStdString(*member.handle)})
                            .toString();
                    open = [this, location] { m_navigation.pushTo(location); };
                }
                auto* row = new ui::ListRow({avatar, text, remove}, open, std::nullopt, shown);
                row->row()->setStretchFactor(text, 1);
                members->addRow(row);
            }
            children << members;
        }

        // 10. The kind.
        QStringList kindLabels;
        // Remains -1 when the group's kind is none of the three offered, so no index is claimed
        // for it.
        int kindIndex = -1;
        for (int i = 0; i < 3; ++i) {
            kindLabels << texts->groupsKind(QString::fromLatin1(cloud::kGroupKinds[i]));
            if (g.kind == cloud::kGroupKinds[i]) kindIndex = i;
        }
        // The labels above and this callback index the same array, so pill i stands for
        // kGroupKinds[i]. The pills keep their callback while busy; chooseKind() turns such taps
        // away itself.
        auto* kinds = new ui::PillGroup(
            kindLabels, kindIndex, [this](int index) { chooseKind(cloud::kGroupKinds[index]); });
        m_kinds = kinds->pills();
        children << new ui::Field(texts->editorKind(), kinds);

        // 11. About it.
        auto* save = new ui::SecondaryButton(texts->commonSave(), [this] { saveAbout(); });
        // Set before followAbout(), which returns without a button and would leave Save open to a
        // tap even for an unchanged description.
        m_save = save;
        followAbout();
        auto* aboutHost = new QWidget();
        auto* aboutColumn = ui::columnLayout(aboutHost, 8);
        aboutColumn->addWidget(new ui::Field(texts->groupsAbout(), m_about));
        aboutColumn->addWidget(save, 0, Qt::AlignRight);
        children << aboutHost;

        // 12. Who can find it.
        if (!g.hidden) {
            auto* listed = new ui::ToggleRow(texts->groupsListed(), std::nullopt, g.listed,
                                             [this](bool on) { setListed(on); });
            // The row and its toggle carry separate handlers, so both are cleared.
            if (m_busy) {
                listed->toggle()->setOnChanged({});
                listed->row()->setOnTap({});
            }
            m_listed = listed->toggle();
            children << new ui::ListGroup({listed});
        } else {
            auto* off = new ui::FocusToggle(false);
            m_listed = off;
            auto* text = new ui::TextCol(texts->groupsListed(), texts->groupsHiddenShort());
            auto* row =
                new ui::ListRow({new Glyph(ui::FocusIcons::lock, 24, &Palette::ink), text, off});
            row->row()->setStretchFactor(text, 1);
            children << new ui::ListGroup({row});
        }

        // 13. Who can join.
        auto* rules = new ui::PillGroup({texts->roomsAnyone(), texts->groupsJoinAsk()},
                                        g.joinRule == "ask" ? 1 : 0,
                                        [this](int index) { chooseRule(kRules[index]); });
        children << new ui::Field(texts->groupsJoinRule(), rules);

        // 14. A new code.
        auto* newCodeRow =
            new ui::NavRow(ui::FocusIcons::retry, texts->groupsNewCode(), std::nullopt,
                           std::nullopt, [this] { common::launch(this, newCode()); });
        if (m_busy) newCodeRow->setOnTap({});
        children << new ui::ListGroup({newCodeRow});

        // 15. Deleting it.
        auto* remove = new ui::QuietButton(texts->groupsDelete(),
                                           [this] { common::launch(this, this->remove()); });
        remove->setContentColor(&Palette::error);
        if (m_busy) remove->setOnTap({});
        m_delete = remove;
        children << remove;

        auto* renameAction = new ui::IconAction(ui::FocusIcons::edit, texts->groupsRename(),
                                                [this] { common::launch(this, rename()); });
        if (m_busy) renameAction->setOnTap({});
        page = new common::ScreenWithFooter(new ui::TopBar(name, {renameAction}, back),
                                            {common::pageColumn(children, 16)});
    }
    // The page is swapped whole; the new one keeps the scroll position of the one before.
    common::replaceFrame(m_layout, m_page, page);
    // The new page is shown before the focus is restored, as a hidden widget cannot hold the
    // keyboard focus. When the old page did not have the focus, it is left where it is.
    if (place.heldFocus()) {
        page->show();
        place.restore(page);
    }
}

// Runs one change at a time. The work arrives as a function and not as a started task, so a call
// refused for m_busy sends nothing. With done set, success shows that text; without it, the
// rebuilt page is the only sign. A failure shows a toast instead, and either way the page becomes
// usable again.
QCoro::Task<> OrganiseGroupScreen::act(std::function<QCoro::Task<>()> change,
                                       std::optional<QString> done) {
    if (m_busy) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    // The busy page's controls take no focus; the keyboard's place comes back after.
    const common::KeptPlace before = common::KeptPlace::of(m_page);
    // Set before the rebuild, which reads it, and before the first suspension, so a second tap
    // finds it set. Rebuilds that the watch causes during the wait see it too and keep the
    // controls off.
    m_busy = true;
    rebuild();
    // A failure comes back as a value and does not leave the coroutine, so the lines that clear
    // m_busy are reached in both cases.
    const platform::Attempt<> changed = co_await platform::attempt(std::move(change));
    // The screen may have been closed during the wait; from here on members may be used only if it
    // still exists.
    if (!self) co_return;
    if (changed.failure) {
        ui::showErrorToast(this, groupFailure(*m_texts, changed.failure));
    } else if (done) {
        ui::showToast(this, *done, {}, false, ui::FocusIcons::check);
    }
    m_busy = false;
    rebuild();
    // The place was taken before the busy page replaced the usable one. rebuild() cannot bring it
    // back alone, because by then it sees only the busy page.
    if (before.heldFocus() && m_page) {
        m_page->show();
        before.restore(m_page);
    }
}

namespace {

// A change of the organised group, as the work of act().
std::function<QCoro::Task<>()> groupChange(
    platform::ProviderContainer* container, std::string id,
    std::function<QCoro::Task<>(cloud::OrganisedGroup&)> change) {
    // This lambda is itself a coroutine, so container, id and change live in the function object
    // and not in the coroutine's frame: the function must outlive the task it returns. It holds
    // the container and not the screen, and looks up the notifier when the work starts.
    return [container, id, change]() -> QCoro::Task<> {
        auto& group = container->read(cloud::organisedGroupProvider(id).notifier());
        co_await change(group);
    };
}

// A change of the group's settings, as the work of act().
std::function<QCoro::Task<>()> settingsChange(platform::ProviderContainer* container,
                                              std::string id, cloud::GroupSettings settings) {
    // The settings are kept by value until the work runs. Callers name just the field they change,
    // as in {.listed = true}.
    return groupChange(container, std::move(id), [settings](cloud::OrganisedGroup& group) {
        return group.settings(settings);
    });
}

}  // namespace

void OrganiseGroupScreen::chooseKind(const std::string& kind) {
    const cloud::OwnedGroup* g = group();
    // A refused tap, or one on the kind the group already has, still rebuilds, so that the pills
    // are drawn from the group again and not from the tap.
    if (m_busy || !g || g->kind == kind) {
        rebuild();
        return;
    }
    // The kind is copied into the settings before act() suspends, so the reference parameter need
    // not last beyond this call.
    common::launch(this, act(settingsChange(&m_container, m_id, {.kind = kind}), std::nullopt));
}

void OrganiseGroupScreen::chooseRule(const std::string& rule) {
    const cloud::OwnedGroup* g = group();
    // Compares with the stored rule and not with the marked pill, and rebuilds for the same reason
    // as chooseKind().
    if (m_busy || !g || g->joinRule == rule) {
        rebuild();
        return;
    }
    common::launch(this, act(settingsChange(&m_container, m_id, {.joinRule = rule}), std::nullopt));
}

// Needs no rebuild when it refuses, because the busy page and the page of a hidden group give
// their toggles no callback. If the server turns the change down, the rebuild in act() sets the
// toggle back to g.listed.
void OrganiseGroupScreen::setListed(bool listed) {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g || g->hidden) return;
    common::launch(this, act(settingsChange(&m_container, m_id, {.listed = listed}), std::nullopt));
}

void OrganiseGroupScreen::saveAbout() {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) return;
    const QString about = m_about->text().trimmed();
    // A group without a description counts as having an empty one, so a field with nothing but
    // spaces sends nothing in that case. Clearing an existing description does differ and is sent
    // as an empty text.
    if (about == QString::fromStdString(g->about.value_or(""))) return;
    common::launch(this, act(settingsChange(&m_container, m_id, {.about = about.toStdString()}),
                             m_texts->groupsSaved()));
}

QCoro::Task<> OrganiseGroupScreen::rename() {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    const QString current = QString::fromStdString(g->name);
    // The sheet gets its own copies of the texts and the name, since the group may be replaced
    // while it is open.
    ui::SheetBuilder builder = [texts = m_texts,
                                current](const ui::SheetHandle& handle) -> QWidget* {
        return new RenameSheet(*texts, current, handle);
    };
    const std::optional<QString> answer =
        co_await ui::awaitFocusSheet<QString>(this, std::move(builder));
    // No answer means that the sheet was closed without one. The unchanged name is not sent
    // either. m_busy was not set while the sheet was open, so act() makes that test again.
    if (!self || !answer || *answer == current) co_return;
    std::function<QCoro::Task<>()> work =
        settingsChange(&m_container, m_id, {.name = answer->toStdString()});
    co_await act(std::move(work), std::nullopt);
}

// Copies the code in the form the card shows. It changes nothing on the server and so is allowed
// while a change is running.
void OrganiseGroupScreen::copy() {
    const cloud::OwnedGroup* g = group();
    if (!g) return;
    putOnClipboard(cloud::showCode(QString::fromStdString(g->joinCode)));
    ui::showToast(this, m_texts->presetCopied(), {}, false, ui::FocusIcons::check);
}

void OrganiseGroupScreen::share() {
    const cloud::OwnedGroup* g = group();
    if (!g) return;
    // The shown form of the code is for people to read; the link is made from the stored form.
    const QString code = cloud::showCode(QString::fromStdString(g->joinCode));
    const QString name = QString::fromStdString(g->name);
    const QString link = cloud::groupLink(QString::fromStdString(g->joinCode));
    QPointer<OrganiseGroupScreen> self(this);
    // Everything the sheet shows is copied into the builder, so an open sheet keeps its code and
    // link when the page behind it is rebuilt. The screen is held as a QPointer, because the
    // buttons run later.
    ui::SheetBuilder builder = [self, texts = m_texts, code, name,
                                link](const ui::SheetHandle& handle) -> QWidget* {
        auto* qr = new QWidget();
        auto* qrRow = ui::rowLayout(qr, 0);
        qrRow->addStretch(1);
        qrRow->addWidget(new ui::ShareQr(link, texts->accountQrLabel(), kQrSize));
        qrRow->addStretch(1);
        auto* codeLabel = new ui::KitLabel(code, type::numeralMd(), &Palette::ink);
        codeLabel->setAlignment(Qt::AlignHCenter);
        // Just the label drops the scheme; the QR code and the copied link keep it, so that they
        // can be opened.
        auto* linkLabel = new ui::KitLabel(withoutScheme(link), type::caption(), &Palette::inkSoft);
        linkLabel->setAlignment(Qt::AlignHCenter);
        QFont mono = linkLabel->font();
        // The hint steers Qt to another fixed-width font where no family of the name below is
        // found.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        linkLabel->setFont(mono);
        auto* buttons = new QWidget();
        auto* buttonRow = ui::rowLayout(buttons, 8);
        auto* copyLink = new ui::SecondaryButton(
            texts->calendarCopy(),
            [self, texts, handle, link] {
                // This button closes the sheet, so its toast is shown on the screen, provided that
                // still exists. The share button below leaves the sheet open and shows its toast
                // there.
                putOnClipboard(link);
                handle.dismiss();
                if (self)
                    ui::showToast(self, texts->presetCopied(), {}, false, ui::FocusIcons::check);
            },
            ui::FocusIcons::copy);
        copyLink->setExpand(true);
        // This desktop has no share service: sharing copies the invitation.
        auto* shareText = new ui::PrimaryButton(
            texts->presetShare(),
            [texts, handle, name, code, link] {
                putOnClipboard(texts->groupsShareText(name, code, link));
                if (QWidget* sheet = handle.sheet())
                    ui::showToast(sheet, texts->presetCopied(), {}, false, ui::FocusIcons::check);
            },
            ui::FocusIcons::share);
        buttonRow->addWidget(copyLink, 1);
        buttonRow->addWidget(shareText, 1);
        return new ui::Gap(
            {new ui::SheetTitle(texts->accountShareTitle(name)), qr, codeLabel, linkLabel, buttons},
            16);
    };
    ui::showFocusSheetAny(this, builder, {});
}

// Hands over to focusTogether() with copies of the group and of its preset ids, as the pointer may
// be stale after the wait. A preset linked twice gives one id in the set. It does not go through
// act(), so the page stays usable meanwhile.
QCoro::Task<> OrganiseGroupScreen::focus() {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    std::set<std::string> ids;
    for (const cloud::GroupPresetLink& link : g->presets) ids.insert(link.presetId);
    const cloud::JoinedGroup joined = g->asJoined();
    const QPointer<QWidget> context(this);
    co_await focusTogether(context, m_container, m_navigation, joined, ids);
    // Loads the group afresh however the flow ended, since no result of it is looked at here.
    if (self) m_container.invalidate(cloud::organisedGroupProvider(m_id));
}

// Opening the list also clears this group's notice, if there is an alarms object to do it. It
// works from the id alone, without group(), which lets the constructor open it before the group
// has arrived.
void OrganiseGroupScreen::askingSheet() {
    if (auto alarms = m_container.read(quill::run::alarmsProvider))
        common::launch(
            this, alarms->clearGroupNotice(cloud::groupNoticeId(QString::fromStdString(m_id))));
    platform::ProviderContainer* container = &m_container;
    const std::string id = m_id;
    ui::showFocusSheetAny(
        this,
        [container, id](const ui::SheetHandle&) -> QWidget* {
            return new AskingSheet(*container, id);
        },
        {}, kTallSheet);
}

void OrganiseGroupScreen::addPreset() {
    const cloud::OwnedGroup* g = group();
    if (!g) return;
    platform::ProviderContainer* container = &m_container;
    // The sheet gets a copy of the whole group, because it can stay open longer than the value
    // that group() points to.
    const cloud::OwnedGroup held = *g;
    ui::showFocusSheetAny(
        this,
        [container, held](const ui::SheetHandle& handle) -> QWidget* {
            return new AddPresetSheet(*container, held, handle);
        },
        {}, kTallSheet);
}

// The link is taken by value: the row that started this can be gone by the time the question is
// answered, and a reference into it would dangle.
QCoro::Task<> OrganiseGroupScreen::unassign(cloud::GroupPresetLink link) {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    const auto texts = m_texts;
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->commonRemove(), texts->commonCancel(),
        texts->groupsTakeOutQuestion(QString::fromStdString(link.name),
                                     QString::fromStdString(g->name)),
        texts->groupsUnassignBody(), true);
    // A closed screen or a refusal ends here, before anything has been sent. The id is then passed
    // on by value, for work that runs later.
    if (!self || !confirmed) co_return;
    const QString presetId = QString::fromStdString(link.presetId);
    std::function<QCoro::Task<>()> work = groupChange(
        &m_container, m_id,
        [presetId](cloud::OrganisedGroup& group) { return group.removePreset(presetId); });
    co_await act(std::move(work), std::nullopt);
}

// The member is taken by value for the same reason as the link in unassign(). The names serve the
// question alone; the removal goes by the member's id.
QCoro::Task<> OrganiseGroupScreen::removeMember(cloud::GroupMember member) {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    const auto texts = m_texts;
    const QString groupName = QString::fromStdString(g->name);
    // The display name comes first, then the handle: a member with just the handle "ana42" is
    // asked about as "@ana42". With neither, the question is worded by the group's kind.
    std::optional<QString> named;
    if (member.displayName) {
        named = QString::fromStdString(*member.displayName);
    } else if (member.handle) {
        named = QStringLiteral("@") + QString::fromStdString(*member.handle);
    }
    const QString title =
        named ? texts->groupsTakeOutQuestion(*named, groupName)
              : texts->groupsRemoveUnnamedConfirm(QString::fromStdString(g->kind), groupName);
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->commonRemove(), texts->commonCancel(), title, std::nullopt, true);
    if (!self || !confirmed) co_return;
    const QString memberId = QString::fromStdString(member.id);
    std::function<QCoro::Task<>()> work = groupChange(
        &m_container, m_id,
        [memberId](cloud::OrganisedGroup& group) { return group.removeMember(memberId); });
    co_await act(std::move(work), std::nullopt);
}

// Asks first and then changes the code through act(). The page shows the new code once the watch
// delivers the changed group.
QCoro::Task<> OrganiseGroupScreen::newCode() {
    if (m_busy || !group()) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    const auto texts = m_texts;
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->groupsNewCode(), texts->commonCancel(), texts->groupsNewCodeQuestion(),
        texts->groupsNewCodeBody(), false);
    if (!self || !confirmed) co_return;
    std::function<QCoro::Task<>()> work = groupChange(
        &m_container, m_id, [](cloud::OrganisedGroup& group) { return group.newCode(); });
    co_await act(std::move(work), std::nullopt);
}

// Does the steps of act() by itself, because a deleted group has no page to return to: success
// goes back, and failure alone rebuilds.
QCoro::Task<> OrganiseGroupScreen::remove() {
    const cloud::OwnedGroup* g = group();
    if (m_busy || !g) co_return;
    QPointer<OrganiseGroupScreen> self(this);
    const auto texts = m_texts;
    const QString name = QString::fromStdString(g->name);
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->groupsDelete(), texts->settingsKeepIt(), texts->presetDeleteTitle(name),
        texts->groupsDeleteBody(), true);
    if (!self || !confirmed) co_return;
    // These copies let the deletion run without reading members of the screen, which may close
    // during the wait.
    platform::ProviderContainer* container = &m_container;
    const common::Navigation navigation = m_navigation;
    m_busy = true;
    rebuild();
    const std::string id = m_id;
    // Capturing by reference works here because the container and the id are locals of this
    // coroutine, which is suspended until the attempt is over.
    const platform::Attempt<> removed = co_await platform::attempt([&]() -> QCoro::Task<> {
        const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
        co_await groups.remove(QString::fromStdString(id));
        // Reached only when the removal did not throw, so a failed deletion leaves the list of the
        // user's groups alone.
        container->invalidate(cloud::myGroupsProvider);
    });
    if (!self) co_return;
    // Cleared before the rebuild below, which would otherwise draw a page with its controls still
    // off.
    m_busy = false;
    if (removed.failure) {
        ui::showErrorToast(this, groupFailure(*m_texts, removed.failure));
        rebuild();
        co_return;
    }
    // On success there is no rebuild; the page keeps its controls off until it is left. The name
    // in the toast was copied before the group was deleted.
    ui::showToast(this, texts->groupsDeleted(name), {}, false, ui::FocusIcons::check);
    navigation.back();
}

// Takes the group's id from the path. The list of requests opens at once for asking=1; without the
// query, or with another value, the page opens without it.
QWidget* organiseGroupScreen(const platform::ScreenContext& ctx) {
    const std::optional<QString> asking = ctx.match.query(QStringLiteral("asking"));
    return new OrganiseGroupScreen(ctx.container, common::routerNavigation(ctx.router),
                                   ctx.match.param(QStringLiteral("id")).toStdString(),
                                   asking && *asking == QStringLiteral("1"));
}

}  // namespace quill::features::groups
