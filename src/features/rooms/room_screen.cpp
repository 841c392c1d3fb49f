/*
 * Shows one room and turns taps into requests for its presence. Room copies come back from the
 * presence through followPresence to takeIn, which stores the copy and rebuilds the body for the
 * current sign-in state and stage. Between copies a timer calls repaint once a second: it
 * refreshes the existing controls while the view keeps its shape, and rebuilds when the shape
 * changes. The control pointers belong to the current body and are reset before each rebuild.
 * Requests are coroutines that check a QPointer after waiting, since the screen may have been
 * destroyed meanwhile.
 */
#include "features/rooms/room_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/api_errors.h"
#include "cloud/room_code.h"
#include "cloud/room_presence.h"
#include "features/common/kept_place.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_sheets.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "ui/text_paint.h"
#include "ui/toast.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quill::features::rooms {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// The periodic repaint moves the clock, the strip's position and the floating reactions, and also
// ends the reaction cooldown, so the buttons can come back up to about a second late.
constexpr double kRepaintSeconds = 1;
// Seconds the reaction buttons rest after a press, counted on the same clock as now().
constexpr double kCooldownSeconds = 4;

// A request of the presence whose room reaches the screen through the presence.
QCoro::Task<> sent(QCoro::Task<cloud::Room> request) {
    // The returned room is dropped here, which turns the task into the result-less kind a Request
    // needs; an exception still passes through to the caller.
    co_await std::move(request);
}

// The member's photo with the dot of their state at its lower right.
class MemberPhoto : public QWidget {
public:
    // Focusing is tested before here, so a member with both flags set gets the focus color; one
    // with neither gets the faint ink.
    MemberPhoto(const cloud::RoomMember& member, QWidget* parent = nullptr)
        : QWidget(parent),
          m_dot(member.focusing ? &Palette::focus
                : member.here   ? &Palette::leaf
                                : &Palette::inkFaint) {
        std::optional<QString> url;
        if (member.avatarUrl) url = QString::fromStdString(*member.avatarUrl);
        auto* avatar =
            new ui::ProfileAvatar(url, QString::fromStdString(member.displayName), 36, this);
        avatar->setGeometry(0, 0, 36, 36);
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // 14 wide with a 2-unit ring, 2 units over the photo's lower right corner.
        const QRectF dot(36 - 14 + 2, 36 - 14 + 2, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(c.bg);
        p.drawEllipse(dot);
        p.setBrush(c.*m_dot);
        p.drawEllipse(dot.adjusted(2, 2, -2, -2));
    }

private:
    // A pointer to a palette member, not a color: it is resolved against the current palette at
    // each paint, so the dot follows a change of theme.
    ui::ColorRole m_dot;
};

// A round 48-by-48 button showing a reaction's emoji.
class ReactionButton : public ui::Pressable {
public:
    ReactionButton(const QString& emoji, const QString& label, std::function<void()> onTap)
        : m_emoji(emoji) {
        setOnTap(std::move(onTap));
        setSemanticLabel(label);
        setTooltipText(label);
        setDimWhenDisabled(true);
        setFocusRingRadius(-1);
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        p.setPen(QPen(c.line, 1));
        p.setBrush(isPressed() ? c.sunken : c.raised);
        // The 1-wide pen is centered on the outline, so insetting by 0.5 makes the stroke run from
        // 0 to 48 and keeps it from being cut off at the widget's edge.
        p.drawEllipse(QRectF(0.5, 0.5, 47, 47));
        QFont font = type::title().font();
        p.setFont(font);
        p.setPen(c.ink);
        p.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
};

QString nameOf(const cloud::RoomMember& member) {
    return QString::fromStdString(member.displayName);
}

}  // namespace

// ---- The floating reaction ----

FloatingReaction::FloatingReaction(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to what lies beneath, so the emoji does not swallow a tap meant
    // for the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QSize FloatingReaction::sizeHint() const {
    return {40, 40};
}

void FloatingReaction::showReaction(const l10n::AppLocalizations& texts,
                                    const cloud::RoomReaction& reaction,
                                    const QString& senderName) {
    // paintInPlace calls this on every tick while the reaction lasts; without this test the
    // animation would start over each second.
    if (m_id == reaction.id && isVisible()) return;
    m_id = reaction.id;
    m_emoji = cloud::reactionEmoji(reaction.kind);
    setAccessibleName(texts.roomsMemberLine(senderName, reactionLabel(texts, reaction.kind)));
    if (m_animation) m_animation->stop();
    if (ui::reducedMotion()) {
        // With reduced motion the emoji is drawn at once in its final state: full size, full
        // opacity, no offset.
        m_t = 1;
        show();
        update();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(320);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // OutBack runs past 1 before it settles, which gives the small bounce; paintEvent has to cope
    // with values above 1.
    animation->setEasingCurve(QEasingCurve::OutBack);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_t = value.toDouble();
        update();
    });
    m_animation = animation;
    // Reset before show(), so the first paint does not flash the new emoji at the full size the
    // last animation ended with.
    m_t = 0;
    show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingReaction::clear() {
    if (m_animation) m_animation->stop();
    // Without an id, paintInPlace sees that nothing is shown and does not clear again, and the
    // same reaction would be animated anew if it were shown later.
    m_id.reset();
    hide();
}

void FloatingReaction::paintEvent(QPaintEvent*) {
    if (m_emoji.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity is clamped because m_t can overshoot, while scale and offset follow it. At 0.5 the
    // emoji is half size, half opaque and 6 units low; at 1.1 it is a tenth too large, fully
    // opaque and 1.2 units high.
    p.setOpacity(std::clamp(m_t, 0.0, 1.0));
    // Grows from nothing and rises 12 units into place.
    const double scale = std::max(0.0, m_t);
    // The origin moves to the widget's center before scaling, so the emoji grows from its middle;
    // the text rectangle below is therefore centered on zero.
    p.translate(width() / 2.0, height() / 2.0 + (1 - m_t) * 12);
    p.scale(scale, scale);
    p.setFont(type::title().font());
    p.setPen(theme::FocusContext::c(this).ink);
    p.drawText(QRectF(-width() / 2.0, -height() / 2.0, width(), height()), Qt::AlignCenter,
               m_emoji);
}

// ---- The room screen ----

bool roomsSignedIn(platform::Ref& ref) {
    // Uses watch rather than read, so the consumer that calls this runs again when the account
    // changes.
    return ref.watch(cloud::accountProvider).has_value();
}

RoomScreen::RoomScreen(platform::ProviderContainer& container, common::Navigation navigation,
                       QString code, std::optional<cloud::Room> known, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_code(std::move(code)) {
    m_layout = ui::columnLayout(this);
    // The room's presence lives at least as long as this screen shows it; every copy
    // it takes in (check-ins and the answers of requests) reaches the screen here.
    m_presenceWatch = m_container.listen(
        cloud::roomPresenceProvider(m_code.toStdString()),
        [this](const cloud::RoomPresenceState& state) { followPresence(state); });
    // Until m_constructed is set, a run only fills the fields. The constructor needs m_signedIn to
    // choose whether to load, and builds the body itself at the end.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_signedIn = roomsSignedIn(ref);
        m_run = ref.watch(quill::run::runProvider);
        if (m_constructed) rebuild();
    });
    m_constructed = true;
    // Only a screen opened signed in loads the room.
    if (known)
        enter(std::move(*known));
    else if (m_signedIn)
        common::launch(this, load());
    rebuild();
}

RoomScreen::~RoomScreen() {
    // The timer's callback holds a bare pointer to this screen, so it is stopped before anything
    // else is taken down.
    m_repaint.cancel();
    // The presence goes with the screen unless the room's run keeps it; it clears
    // the open room when it goes.
    m_presenceWatch.cancel();
}

cloud::RoomPresence& RoomScreen::presence() const {
    return m_container.read(cloud::roomPresenceProvider(m_code.toStdString()).notifier());
}

void RoomScreen::followPresence(const cloud::RoomPresenceState& state) {
    // Comparing with the copy already shown avoids a needless rebuild when the state changes in
    // something other than the room.
    if (state.room && (!m_room || m_room->room != *state.room)) takeIn(*state.room);
    // Only a member is moved to the gone stage from here; before that, load() and join() decide
    // the stage from their own results.
    if (state.gone && m_stage == Stage::member) setStage(Stage::gone);
}

double RoomScreen::now() const {
    return m_container.read(state::clockProvider)();
}

quill::run::RunPtr RoomScreen::running() const {
    return m_run;
}

QCoro::Task<> RoomScreen::load() {
    QPointer<RoomScreen> self(this);
    std::optional<cloud::Room> room;
    // Every failure other than a 404 leaves this at gone, including errors that are not an
    // ApiException, such as a lost connection. A 404 is read as "not a member yet" and leads to
    // the invitation.
    Stage failed = Stage::gone;
    try {
        room = co_await presence().load();
    } catch (const cloud::ApiException& error) {
        if (error.status() == 404) failed = Stage::invited;
    } catch (...) {
    }
    // The screen can be destroyed while the request runs, so neither branch may touch a member
    // before this test.
    if (!self) co_return;
    if (room)
        enter(std::move(*room));
    else
        setStage(failed);
}

QCoro::Task<> RoomScreen::join() {
    QPointer<RoomScreen> self(this);
    // The gate may show sheets of its own, and the screen turns busy only once they are done. A
    // false answer needs no message here, because the gate has already told the user what was
    // needed.
    const bool ready = co_await readyForRooms(this, m_container);
    if (!self || !ready) co_return;
    setBusy(true);
    platform::Attempt<cloud::Room> joined =
        co_await platform::attempt([&] { return presence().join(); });
    if (!self) co_return;
    // enter() rebuilds while m_busy is still true, so the member view's controls start out
    // disabled; the setBusy(false) below releases them.
    if (joined.value) enter(std::move(*joined.value));
    if (joined.failure) ui::showErrorToast(this, cloud::roomsErrorText(joined.failure));
    setBusy(false);
}

// Makes the user a member on this screen; reached from a known room, a load or a join. It marks
// the setup step, takes the room in if it is new here, then switches the stage.
void RoomScreen::enter(cloud::Room room) {
    common::launch(this,
                   m_container.read(state::settingsProvider.notifier()).markSetup("together"));
    // The presence has handed the same copy to followPresence already.
    if (!m_room || m_room->room != room) takeIn(std::move(room));
    setStage(Stage::member);
    // The timer is started once and kept for the life of the screen; repaint() itself does nothing
    // outside the member stage.
    if (!m_repaint.active())
        m_repaint = m_container.timers().periodic(kRepaintSeconds, [this] { repaint(); });
}

// Goes through the presence instead of calling the screen's own takeIn, so the presence and the
// screen do not end up with different copies.
void RoomScreen::receive(cloud::Room room) {
    presence().takeIn(std::move(room));
}

void RoomScreen::takeIn(cloud::Room room) {
    // Must come before the next line, which moves the room away. The time passed in is the one the
    // floating reactions are later measured against in paintInPlace.
    m_floats.takeIn(room, now());
    m_room = std::make_shared<const RoomCopy>(std::move(room));
    rebuild();
}

void RoomScreen::setStage(Stage stage) {
    m_stage = stage;
    rebuild();
}

void RoomScreen::setBusy(bool busy) {
    m_busy = busy;
    if (m_stage == Stage::invited && m_join) {
        const auto texts = m_texts;
        // m_join is held as a plain Pressable so it fits the loop below; the cast holds because
        // buildInvited is the one place that sets it, with a PrimaryButton.
        static_cast<ui::PrimaryButton*>(m_join)->setLabel(busy ? texts->roomsJoining()
                                                               : texts->roomsJoinTheRoom());
    }
    // These are null when the current body has no such control, as forgetControls leaves them.
    for (ui::Pressable* button : {m_join, m_stop, m_primary}) {
        if (button) button->setEnabled(!busy);
    }
    for (auto& [id, button] : m_removeButtons) button->setEnabled(!busy);
    // "Join the session" and "Open the timer" do not send anything.
    if (m_primary && m_view.primary != RoomPrimary::startEveryone) m_primary->setEnabled(true);
}

QCoro::Task<> RoomScreen::checkIn() {
    co_await presence().checkIn();
}

QCoro::Task<> RoomScreen::react(std::string kind) {
    QPointer<RoomScreen> self(this);
    // The rest starts with the press, not with the answer, and a failed request does not shorten
    // it. Pressed at 100, the buttons stay disabled until a paint at 104 or later.
    m_cooldownEnd = now() + kCooldownSeconds;
    // The keyboard waits on the row while its buttons rest, and comes back to the
    // button it pressed; disabling alone would pass it on to the next control.
    const QWidget* focused = window()->focusWidget();
    // Remembers the button by its index rather than its pointer, because a rebuild during the rest
    // replaces the buttons but builds them in the same order.
    for (size_t i = 0; i < m_reactionButtons.size(); ++i) {
        if (m_reactionButtons[i] == focused) m_parkedReaction = static_cast<int>(i);
    }
    // Runs after the index is set, since this call disables the buttons and must already know that
    // the focus has to move to the row.
    paintInPlace();
    std::optional<QString> message;
    try {
        co_await presence().react(kind);
    } catch (const cloud::ApiException& error) {
        // Status 429, too many requests, stays silent, as the resting buttons already show that a
        // pause is due. Other answers of the server show their own detail text.
        if (error.status() != 429) message = error.detail();
    } catch (...) {
        message = cloud::roomsErrorText(std::current_exception());
    }
    if (!self) co_return;
    if (message) ui::showErrorToast(this, *message);
}

// The shared frame for requests that lock the controls: busy, send, toast on failure, release.
// True means both that the request succeeded and that the screen still exists, so callers may go
// on only then. A rebuild in between keeps the lock, as rebuild() applies m_busy to the new
// controls.
QCoro::Task<bool> RoomScreen::act(Request request) {
    QPointer<RoomScreen> self(this);
    setBusy(true);
    const platform::Attempt<> done = co_await platform::attempt(std::move(request));
    if (!self) co_return false;
    if (done.failure) ui::showErrorToast(this, cloud::roomsErrorText(done.failure));
    setBusy(false);
    co_return !done.failure;
}

QCoro::Task<> RoomScreen::startForEveryone() {
    QPointer<RoomScreen> self(this);
    cloud::RoomPresence* room = &presence();
    Request request = [room] { return sent(room->start()); };
    const bool ok = co_await act(std::move(request));
    // The start request returns no room here; m_room is the copy the presence delivered meanwhile.
    // Without a start time in it there is no session to run yet.
    if (!self || !ok || !m_room || !m_room->room.startedAt) co_return;
    co_await runRoom();
}

QCoro::Task<> RoomScreen::stopForEveryone() {
    QPointer<RoomScreen> self(this);
    // The shared pointer is copied, so the texts stay valid across the wait even if a change of
    // language replaces m_texts.
    const auto texts = m_texts;
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, texts->roomsStopEveryone(), texts->roomsKeepRunning(),
                                       texts->roomsStopTitle(), texts->roomsStopBody());
    if (!self || !confirmed) co_return;
    cloud::RoomPresence* room = &presence();
    Request request = [room] { return sent(room->stop()); };
    co_await act(std::move(request));
}

QCoro::Task<> RoomScreen::leaveOrClose(bool close) {
    QPointer<RoomScreen> self(this);
    const auto texts = m_texts;
    // Named first: a choice between two texts must not sit in the awaited expression.
    const QString confirm = close ? texts->roomsClose() : texts->roomsLeave();
    const QString title = close ? texts->roomsCloseTitle() : texts->roomsLeaveTitle();
    const QString body = close ? texts->roomsCloseBody() : texts->roomsLeaveBody();
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, confirm, texts->roomsStay(), title, body);
    if (!self || !confirmed) co_return;
    cloud::RoomPresence* room = &presence();
    Request request = [room, close] { return room->leave(close); };
    const bool ok = co_await act(std::move(request));
    // A failed request leaves the user in the room with the toast; only a success goes back.
    if (!self || !ok) co_return;
    m_navigation.back();
}

// The id is taken by value because the button that held it may be deleted by a rebuild while the
// question is open.
QCoro::Task<> RoomScreen::removeMember(std::string memberId) {
    if (!m_room) co_return;
    QPointer<RoomScreen> self(this);
    QString name;
    // The name is looked up before the first wait, since a later copy of the room may no longer
    // list this member.
    for (const auto& member : m_room->room.members) {
        if (member.id == memberId) name = nameOf(member);
    }
    const auto texts = m_texts;
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, texts->commonRemove(), texts->roomsKeepThem(),
                                       texts->roomsRemoveQuestion(name), texts->roomsRemoveBody());
    if (!self || !confirmed) co_return;
    cloud::RoomPresence* room = &presence();
    const QString member = QString::fromStdString(memberId);
    Request request = [room, member] { return sent(room->remove(member)); };
    co_await act(std::move(request));
}

QCoro::Task<> RoomScreen::runRoom() {
    if (!m_room) co_return;
    const quill::run::RunPtr run = running();
    // If the user's current run already belongs to this room, the timer is just opened; starting
    // again would begin a second session for the same room.
    if (m_room->room.isRoomRun(run.get())) {
        m_navigation.pushTo(QStringLiteral("/run"));
        co_return;
    }
    // Preset, name and start are copied out, because a new copy of the room can replace m_room
    // while startSession is waiting. The start time lets a late joiner's session line up with the
    // room's.
    Json preset = m_room->room.preset;
    std::string name = m_room->room.name;
    const std::optional<double> start = m_room->room.startedAt;
    const std::optional<std::string> noPreset;
    co_await run::startSession(this, m_container, m_navigation, std::move(preset), std::move(name),
                               noPreset, start);
}

void RoomScreen::openInvite() {
    if (m_room) showInviteSheet(this, m_texts, m_room->room);
}

void RoomScreen::openReport() {
    if (m_room) showReportSheet(this, m_container, m_room->room);
}

// ---- Building ----

void RoomScreen::forgetControls() {
    m_primary = m_stop = m_join = nullptr;
    m_cardTitle = m_clock = m_caption = m_counts = nullptr;
    m_reactionRow = nullptr;
    m_strip = nullptr;
    m_reactionButtons.clear();
    m_removeButtons.clear();
    m_floatViews.clear();
}

void RoomScreen::rebuild() {
    // A new copy of the same view keeps the list's scroll and the keyboard's place.
    const bool sameView = m_body && m_builtSignedIn == m_signedIn && m_builtStage == m_stage;
    const common::KeptPlace place = sameView ? common::KeptPlace::of(m_body) : common::KeptPlace();
    forgetControls();
    if (m_body) {
        // Hidden at once but deleted later, so that a rebuild reached from a button in the old
        // body does not destroy that button in the middle of its own call.
        m_body->hide();
        m_body->deleteLater();
    }
    QWidget* body = nullptr;
    // Being signed out outranks every stage. The last branch, a bare top bar, covers what remains,
    // such as a room still loading.
    if (!m_signedIn)
        body = buildSignedOut();
    else if (m_stage == Stage::invited)
        body = buildInvited();
    else if (m_stage == Stage::gone)
        body = buildGone();
    else if (m_stage == Stage::member && m_room)
        body = buildMember();
    else
        body = new common::ScreenWithFooter(
            new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }), {});
    ++m_builds;
    m_body = body;
    m_builtSignedIn = m_signedIn;
    m_builtStage = m_stage;
    m_layout->addWidget(body);
    // New buttons are created enabled, so a request still under way has to lock them again here.
    setBusy(m_busy);
    // The body must be in the layout before its place can be restored; for a different view the
    // place is empty.
    place.restore(body);
    // A new copy while the reactions rest keeps the keyboard on their row.
    if (m_parkedReaction >= 0) paintInPlace();
}

QWidget* RoomScreen::buildSignedOut() {
    const auto texts = m_texts;
    if (!m_container.read(cloud::accountServerProvider)) {
        // Nothing to sign in to in this build.
        return new common::ScreenWithFooter(
            new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
            {common::pageColumn(
                {new ui::HeroIcon(ui::FocusIcons::share),
                 new ui::KitLabel(texts->cloudNoServer(), type::body(), &Palette::inkSoft)})});
    }
    auto* signIn = new ui::PrimaryButton(
        texts->togetherSignIn(), [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
        ui::FocusIcons::account);
    return new common::ScreenWithFooter(
        new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
        {common::pageColumn(
            {new ui::HeroIcon(ui::FocusIcons::share),
             new ui::KitLabel(texts->roomsSignInToJoin(), type::titleLg(), &Palette::ink),
             new ui::KitLabel(texts->roomsSignInToJoinBody(), type::body(), &Palette::inkSoft)})},
        new ui::Footer({signIn}));
}

QWidget* RoomScreen::buildInvited() {
    const auto texts = m_texts;
    // Inside the handler the local variable hides the method of the same name, hence the explicit
    // this. The label already respects m_busy, because a rebuild can happen during the join.
    auto* join = new ui::PrimaryButton(
        m_busy ? texts->roomsJoining() : texts->roomsJoinTheRoom(),
        [this] { common::launch(this, this->join()); }, ui::FocusIcons::add);
    m_join = join;
    return new common::ScreenWithFooter(
        new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
        {common::pageColumn(
            {new ui::HeroIcon(ui::FocusIcons::share),
             new ui::KitLabel(texts->roomsInvited(), type::titleLg(), &Palette::ink),
             new ui::KitLabel(texts->roomsInvitedBody(cloud::showCode(m_code)), type::body(),
                              &Palette::inkSoft)})},
        new ui::Footer({join}));
}

QWidget* RoomScreen::buildGone() {
    const auto texts = m_texts;
    auto* frame = new QWidget();
    auto* column = ui::columnLayout(frame);
    column->addWidget(new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }));
    column->addWidget(new ui::EmptyState(ui::FocusIcons::share, ui::FocusIcons::close,
                                         texts->roomsNotOpen(), texts->roomsNotOpenBody()),
                      1);
    return frame;
}

// Builds one member's line and registers its floating reaction and remove button under the
// member's id. It reads m_view.removes, so buildMember has to compute m_view first.
QWidget* RoomScreen::memberRow(const cloud::RoomMember& member) {
    const auto texts = m_texts;
    const QString name = nameOf(member);
    QString status = member.focusing ? texts->roomsFocusing()
                     : member.here   ? texts->roomsHere()
                                     : texts->roomsAway();
    // The maker's note is appended to the state rather than replacing it, so an owner who is
    // focusing shows both, parted by a dot.
    if (member.owner) status += QStringLiteral(" · ") + texts->roomsMadeTheRoom();
    auto* text = new ui::TextCol(member.you ? texts->roomsYouSuffix(name) : name, status);
    auto* floating = new FloatingReaction();
    m_floatViews[member.id] = floating;
    QList<QWidget*> children = {new MemberPhoto(member), text, floating};
    // The user's own row gets no remove button; leaving is done with the button below the list.
    if (m_view.removes && !member.you) {
        auto* remove = new ui::QuietButton(texts->commonRemove(), [this, id = member.id] {
            common::launch(this, removeMember(id));
        });
        m_removeButtons[member.id] = remove;
        children.push_back(remove);
    }
    std::function<void()> open;
    // Without a handle there is no profile to open, so the callback stays empty and the row gets
    // no "open profile" label.
    if (member.handle) {
        open = [this, handle = QString::fromStdString(*member.handle)] {
            m_navigation.pushTo(
                platform::Location::of({QStringLiteral("creator"), handle}).toString());
        };
    }
    auto* row = new ui::ListRow(children, open);
    if (member.handle) row->setSemanticLabel(texts->roomsOpenProfile(name));
    return row;
}

// Builds the member view from m_room, which rebuild() has checked to be set. What is computed into
// m_view here is also what repaint() later compares against.
QWidget* RoomScreen::buildMember() {
    const auto texts = m_texts;
    const cloud::Room& room = m_room->room;
    const quill::run::RunPtr run = running();
    m_view = roomView(*m_texts, *m_room, now(), run.get());

    auto* invite =
        new ui::IconAction(ui::FocusIcons::share, texts->roomsInvite(), [this] { openInvite(); });
    auto* top = new ui::TopBar(std::nullopt, {invite}, [this] { m_navigation.back(); });

    QList<QWidget*> children;
    children.push_back(
        new ui::KitLabel(texts->roomsLabel(cloud::showCode(QString::fromStdString(room.code))),
                         type::kindLabel(), &Palette::inkSoft));
    children.push_back(
        new ui::KitLabel(QString::fromStdString(room.name), type::titleLg(), &Palette::ink));

    // The card.
    QList<QWidget*> card;
    m_cardTitle = new ui::KitLabel(m_view.title, type::bodyStrong(), &Palette::ink);
    // Only a current card has a clock, set beside the title, which takes the remaining width.
    if (m_view.card == RoomCard::current) {
        auto* line = new QWidget();
        auto* row = ui::rowLayout(line, ui::kStyleSpacing);
        row->addWidget(m_cardTitle, 1);
        m_clock = new ui::KitLabel(m_view.clock, type::numeralSm(), &Palette::ink);
        row->addWidget(m_clock);
        card.push_back(line);
    } else {
        card.push_back(m_cardTitle);
    }
    if (m_room->timeline) {
        m_strip = new ui::RhythmStrip();
        m_strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(*m_room->timeline)));
        m_strip->setOptions({.size = ui::StripSize::run, .now = m_view.position});
        card.push_back(m_strip);
    }
    // An empty caption gets no label at all. paintInPlace can only refill labels that exist, so a
    // caption that appears later needs a rebuild.
    if (!m_view.caption.isEmpty()) {
        m_caption = new ui::KitLabel(m_view.caption, type::caption(), &Palette::inkSoft);
        card.push_back(m_caption);
    }
    children.push_back(new ui::FocusCard(card, 12));

    // The people.
    children.push_back(new ui::SectionLabel(m_view.section));
    m_counts = new ui::KitLabel(m_view.counts, type::caption(), &Palette::inkSoft);
    children.push_back(m_counts);
    auto* people = new ui::ListGroup();
    for (const cloud::RoomMember& member : room.members) people->addRow(memberRow(member));
    children.push_back(people);

    // The reactions.
    auto* reactions = new QWidget();
    reactions->setAccessibleName(texts->roomsReact());
    m_reactionRow = reactions;
    auto* flow = new ui::FlowLayout(8, 8, false, reactions);
    // The order of this list is the order of m_reactionButtons, which is what keeps the parked
    // index meaningful after a rebuild.
    for (const cloud::ReactionKind& kind : cloud::kReactionKinds) {
        const std::string name(kind.kind);
        auto* button =
            new ReactionButton(cloud::reactionEmoji(kind.kind), reactionLabel(*texts, name),
                               [this, name] { common::launch(this, react(name)); });
        m_reactionButtons.push_back(button);
        flow->addWidget(button);
    }
    children.push_back(reactions);

    // Report, leave or close.
    auto* actions = new QWidget();
    auto* actionRow = ui::rowLayout(actions, ui::kStyleSpacing);
    auto* report = new ui::QuietButton(texts->roomsReport(), [this] { openReport(); });
    report->setIcon(ui::FocusIcons::flag);
    actionRow->addWidget(report);
    // Captured by value, so the button does what its label says even if m_view has changed since
    // it was built.
    const bool closes = m_view.rowCloses;
    auto* leave =
        new ui::QuietButton(closes ? texts->roomsClose() : texts->roomsLeave(),
                            [this, closes] { common::launch(this, leaveOrClose(closes)); });
    actionRow->addWidget(leave);
    actionRow->addStretch(1);
    children.push_back(actions);
    if (m_view.extraClose) {
        auto* close = new ui::QuietButton(texts->roomsClose(),
                                          [this] { common::launch(this, leaveOrClose(true)); });
        children.push_back(close);
    }

    // The footer.
    QList<QWidget*> footer;
    // Joining the session and opening the timer differ only in the label: runRoom() finds out for
    // itself whether the room's run is already going.
    switch (m_view.primary) {
        case RoomPrimary::joinSession:
        case RoomPrimary::openTimer: {
            m_primary = new ui::PrimaryButton(
                m_view.primary == RoomPrimary::openTimer ? texts->roomsOpenTimer()
                                                         : texts->roomsJoinSession(),
                [this] { common::launch(this, runRoom()); }, ui::FocusIcons::play);
            footer.push_back(m_primary);
            break;
        }
        case RoomPrimary::startEveryone:
            m_primary = new ui::PrimaryButton(
                texts->roomsStartEveryone(), [this] { common::launch(this, startForEveryone()); },
                ui::FocusIcons::play);
            footer.push_back(m_primary);
            break;
        case RoomPrimary::none:
            break;
    }
    if (m_view.stop) {
        auto* stop = new ui::SecondaryButton(texts->roomsStopEveryone(),
                                             [this] { common::launch(this, stopForEveryone()); });
        stop->setExpand(true);
        m_stop = stop;
        footer.push_back(stop);
    }
    auto* screen =
        new common::ScreenWithFooter(top, {common::pageColumn(children, 12)},
                                     footer.isEmpty() ? nullptr : new ui::Footer(footer));
    // Fills in the floating reactions and the cooldown state. The new widgets are not in this
    // screen's window yet, so the window checks in paintInPlace keep it from moving the focus to
    // them.
    paintInPlace();
    return screen;
}

void RoomScreen::repaint() {
    if (m_stage != Stage::member || !m_room || !m_signedIn) return;
    const quill::run::RunPtr run = running();
    RoomView next = roomView(*m_texts, *m_room, now(), run.get());
    // Refilling labels is enough while the same controls are needed; a different shape, such as
    // another primary button, takes a new body.
    if (!next.sameShape(m_view)) {
        rebuild();
        return;
    }
    m_view = std::move(next);
    paintInPlace();
}

// Brings the existing controls up to date without creating or deleting any, so scroll position and
// focus survive the tick. Controls the current body lacks are null and skipped.
void RoomScreen::paintInPlace() {
    if (!m_room) return;
    const double t = now();
    if (m_cardTitle) m_cardTitle->setText(m_view.title);
    if (m_clock) m_clock->setText(m_view.clock);
    if (m_caption) m_caption->setText(m_view.caption);
    if (m_counts) m_counts->setText(m_view.counts);
    if (m_strip) m_strip->setNow(m_view.position);
    const bool ready = t >= m_cooldownEnd;
    // A reaction is parked from its press until the first paint after the cooldown; the bounds are
    // checked because the buttons may have been cleared meanwhile.
    const bool parked = m_parkedReaction >= 0 && m_reactionRow &&
                        m_parkedReaction < static_cast<int>(m_reactionButtons.size());
    // The keyboard is the row's to place while it is on the row or its buttons, or
    // lost with a body built anew (nowhere, hidden, or in this screen's old body).
    QWidget* focused = window()->focusWidget();
    // If the user has moved the focus to some other visible control, this is false and the focus
    // is left where they put it.
    const bool focusHere = !focused || !focused->isVisible() || focused == m_reactionRow ||
                           std::find(m_reactionButtons.begin(), m_reactionButtons.end(), focused) !=
                               m_reactionButtons.end() ||
                           (isAncestorOf(focused) && m_body && !m_body->isAncestorOf(focused));
    // The focus moves to the row before the loop disables the buttons; the other way round, Qt
    // would already have handed it to the next control.
    if (parked && !ready && focusHere && m_reactionRow->window() == window())
        m_reactionRow->setFocus(Qt::OtherFocusReason);
    for (ui::Pressable* button : m_reactionButtons) {
        if (button->isEnabled() != ready) button->setEnabled(ready);
    }
    // Runs after the loop has enabled the buttons, as a disabled button cannot take the focus. The
    // index is dropped even when the focus stays elsewhere, so the button does not claim it on a
    // later tick.
    if (parked && ready) {
        ui::Pressable* button = m_reactionButtons[static_cast<size_t>(m_parkedReaction)];
        if (focusHere && button->window() == window()) button->setFocus(Qt::TabFocusReason);
        m_parkedReaction = -1;
    }
    for (const auto& member : m_room->room.members) {
        const auto view = m_floatViews.find(member.id);
        if (view == m_floatViews.end()) continue;
        // The floats decide by the time t whether a member's reaction is still due. Once it is
        // not, the view is cleared a single time, as clear() also drops its id.
        if (const auto* shown = m_floats.shownFor(member.id, t))
            view->second->showReaction(*m_texts, shown->reaction, nameOf(member));
        else if (view->second->reactionId())
            view->second->clear();
    }
}

QWidget* roomScreen(const platform::ScreenContext& ctx) {
    // The code from the route is both the key under which the room's presence is looked up and the
    // code shown on the invitation.
    return new RoomScreen(ctx.container, common::routerNavigation(ctx.router),
                          ctx.match.param(QStringLiteral("code")));
}

}  // namespace quill::features::rooms
