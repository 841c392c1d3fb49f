/*
 * Shows the user's rooms as a list, with ways to open one, join one by code or make a new one. A
 * watch set up in the constructor takes the texts, the sign-in state and the room list, and each
 * run has showList build a new body and drop the old one. Joining and making both end in openRoom,
 * which invalidates the room list so that the watch can bring fresh rows. The actions are
 * coroutines that wait on sheets and pages, so each holds a QPointer to the screen and tests it
 * after a wait before touching members.
 */
#include "features/rooms/rooms_screen.h"

#include "cloud/account_server.h"
#include "cloud/room_code.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/rooms/make_room_sheet.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_screen.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::rooms {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString roomLocation(const QString& code) {
    return platform::Location::of({QStringLiteral("room"), code}).toString();
}

}  // namespace

QString roomDetail(const l10n::AppLocalizations& texts, const cloud::RoomSummary& room) {
    QStringList parts;
    // Exactly two members get the buddy wording; any other number is written as a count. A room of
    // 3 with 1 here, made by the user, gives roomsPeople(3), roomsHereCount(1) and
    // roomsYouMadeIt(), joined by dots.
    parts << (room.members == 2 ? texts.roomsYouAndBuddy()
                                : texts.roomsPeople(static_cast<int>(room.members)));
    parts << texts.roomsHereCount(static_cast<int>(room.here));
    if (room.owner) parts << texts.roomsYouMadeIt();
    return parts.join(QStringLiteral(" · "));
}

JoinRoomSheet::JoinRoomSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                             ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent), m_handle(std::move(handle)), m_texts(texts) {
    m_field = new ui::FocusInput({.hint = QStringLiteral("ABCD 2345"), .autofocus = true});
    m_join = new ui::PrimaryButton(texts->togetherJoin(), [this] { submit(); });
    auto* column = ui::columnLayout(this, ui::kStyleSpacing);
    column->addWidget(
        new ui::Gap({new ui::SheetTitle(texts->roomsJoinWithCode()), m_field, m_join}, 16));
}

void JoinRoomSheet::submit() {
    const std::optional<QString> code = cloud::readRoomCode(m_field->text());
    if (!code) {
        // The sheet stays open with the typed text in the field, so the user can correct it and
        // submit again.
        ui::showErrorToast(this, m_texts->roomsCodeInvalid(), {}, ui::FocusIcons::info);
        return;
    }
    // Hands over the code as readRoomCode returned it, not the raw text; joinWithCode is waiting
    // for this QString.
    m_handle.close(*code);
}

RoomsScreen::RoomsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                         QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // The layout must exist before the watch starts, because showList adds the body to it.
    m_layout = ui::columnLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const bool signedIn = roomsSignedIn(ref);
        // Signed out, the list is never asked for.
        if (!signedIn) {
            // A null list is allowed here: showList looks at the list only when signed in.
            showList(false, nullptr);
            return;
        }
        const auto& list = ref.watch(cloud::roomListProvider);
        showList(true, &list);
    });
}

RoomsScreen::~RoomsScreen() {
    // Ends the watch while the members its callback uses are still alive.
    m_watch.reset();
}

void RoomsScreen::showList(bool signedIn,
                           const platform::AsyncValue<std::vector<cloud::RoomSummary>>* list) {
    m_signedIn = signedIn;
    const auto& texts = m_texts;
    if (m_body) {
        // A rebuild can begin while a button of the old body is still handling its click. Hiding
        // takes the body away at once, and deleteLater leaves the deletion to the event loop.
        m_body->hide();
        m_body->deleteLater();
    }
    // These are plain pointers into the old body, so they must go when it does.
    m_rows.clear();
    QList<QWidget*> children = {
        new ui::KitLabel(texts->roomsIntro(), type::body(), &Palette::inkSoft)};
    QList<QWidget*> footer;
    if (!signedIn && !m_container.read(cloud::accountServerProvider)) {
        // Nothing to sign in to in this build.
        children.push_back(
            new ui::KitLabel(texts->cloudNoServer(), type::caption(), &Palette::inkSoft));
    } else if (!signedIn) {
        children.push_back(
            new ui::KitLabel(texts->roomsNeedAccount(), type::caption(), &Palette::inkSoft));
        footer.push_back(new ui::PrimaryButton(
            texts->togetherSignIn(), [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
            ui::FocusIcons::account));
    } else {
        // The error is tested first, so a list with both an error and an older value shows the
        // error text. With neither, as while loading, only the intro stands above the footer.
        // Joining and making stay on offer in all these cases.
        if (list->hasError()) {
            children.push_back(new ui::KitLabel(cloud::roomsErrorText(list->error()),
                                                type::caption(), &Palette::inkSoft));
        } else if (list->hasValue() && list->value().empty()) {
            children.push_back(
                new ui::EmptyNote(ui::FocusIcons::people, std::nullopt, texts->roomsNone()));
        } else if (list->hasValue()) {
            auto* group = new ui::ListGroup();
            for (const cloud::RoomSummary& room : list->value()) {
                // The row's action runs long after this loop, so it captures its own copy of the
                // code instead of the room reference.
                const QString code = QString::fromStdString(room.code);
                auto* row = new ui::NavRow(ui::FocusIcons::share, QString::fromStdString(room.name),
                                           roomDetail(*texts, room), std::nullopt,
                                           [this, code] { common::launch(this, openRoom(code)); });
                m_rows.push_back(row);
                group->addRow(row);
            }
            children.push_back(group);
        }
        auto* join = new ui::SecondaryButton(texts->roomsJoinWithCode(),
                                             [this] { common::launch(this, joinWithCode()); });
        join->setExpand(true);
        footer.push_back(join);
        footer.push_back(new ui::PrimaryButton(
            texts->roomsMakeRoom(), [this] { common::launch(this, makeRoom()); },
            ui::FocusIcons::add));
    }
    auto* body = new common::ScreenWithFooter(
        new ui::TopBar(texts->roomsTitle(), {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 12)}, new ui::Footer(footer));
    m_body = body;
    m_layout->addWidget(body);
}

QCoro::Task<> RoomsScreen::openRoom(QString code) {
    QPointer<RoomsScreen> self(this);
    // A copy of its own, so the call stays valid through the wait even if the screen is destroyed
    // meanwhile.
    const common::Navigation navigation = m_navigation;
    if (navigation.pushForResult) {
        const QString location = roomLocation(code);
        std::any none;
        // The coroutine rests here until the pushed page gives its result, which puts the refresh
        // below after the user's return. The plain pushTo offers nothing to wait for and goes
        // straight on.
        co_await navigation.pushForResult(location, std::move(none));
    } else {
        navigation.pushTo(roomLocation(code));
    }
    if (self) m_container.invalidate(cloud::roomListProvider);
}

QCoro::Task<> RoomsScreen::joinWithCode() {
    QPointer<RoomsScreen> self(this);
    // The builder captures the shared pointer to the texts, not the screen, so the sheet does not
    // depend on the screen's members.
    ui::SheetBuilder builder = [texts = m_texts](const ui::SheetHandle& handle) -> QWidget* {
        return new JoinRoomSheet(texts, handle);
    };
    const std::optional<QString> code =
        co_await ui::awaitFocusSheet<QString>(this, std::move(builder));
    // An empty optional means the sheet ended without a code, and nothing is opened.
    if (!self || !code) co_return;
    co_await openRoom(*code);
}

QCoro::Task<> RoomsScreen::makeRoom() {
    QPointer<RoomsScreen> self(this);
    // Readiness is settled before the sheet is shown, so a user who is not ready never fills in a
    // room.
    const bool ready = co_await readyForRooms(this, m_container);
    if (!self || !ready) co_return;
    const std::optional<QDateTime> noTime;
    const std::optional<cloud::Room> room = co_await askMakeRoom(this, m_container, noTime, false);
    if (!self || !room) co_return;
    // Asks for the list now, so the new room can appear in it without waiting for its page to
    // close; openRoom invalidates it once more at its end.
    m_container.invalidate(cloud::roomListProvider);
    const QString code = QString::fromStdString(room->code);
    co_await openRoom(code);
}

QWidget* roomsScreen(const platform::ScreenContext& ctx) {
    return new RoomsScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::rooms
