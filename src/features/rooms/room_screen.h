#pragma once

#include "cloud/room_presence.h"
#include "cloud/rooms.h"
#include "features/common/screen_actions.h"
#include "features/rooms/room_view.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "platform/timer_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;
class QVariantAnimation;

namespace quill::ui {
class KitLabel;
class Pressable;
class PrimaryButton;
class RhythmStrip;
class SecondaryButton;
}  // namespace quill::ui

// The screen of one study room ("/room/:code"): the invitation while the user is
// not a member, then the room with its shared clock, its people and their
// reactions, and the actions of members, moderators and the owner. UI thread only.
namespace quill::features::rooms {

// The emoji of a reaction that floats up beside its sender's name for a moment.
class FloatingReaction : public QWidget {
    Q_OBJECT
public:
    explicit FloatingReaction(QWidget* parent = nullptr);
    // Shows the reaction; a reaction with another id animates in afresh.
    void showReaction(const l10n::AppLocalizations& texts, const cloud::RoomReaction& reaction,
                      const QString& senderName);
    // Hides it (the float's time is over).
    void clear();
    const std::optional<std::string>& reactionId() const { return m_id; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> m_id;
    QString m_emoji;
    double m_t = 1;
    QPointer<QVariantAnimation> m_animation;
};

class RoomScreen : public QWidget {
    Q_OBJECT
public:
    enum class Stage { loading, invited, member, gone };

    // `code` comes from the route unchanged; it reaches requests only as one path
    // segment or a JSON text. With `known`, the screen enters that copy at once
    // instead of loading the room (a picture of the screen, a measurement).
    RoomScreen(platform::ProviderContainer& container, common::Navigation navigation, QString code,
               std::optional<cloud::Room> known = std::nullopt, QWidget* parent = nullptr);
    ~RoomScreen() override;

    // How often the body was built anew (a repaint that only sets texts does not
    // count); the repaint benchmark reports it.
    int builds() const { return m_builds; }

    // The actions; each shows its own failure.
    QCoro::Task<> load();
    QCoro::Task<> join();
    QCoro::Task<> checkIn();
    QCoro::Task<> react(std::string kind);
    QCoro::Task<> startForEveryone();
    QCoro::Task<> stopForEveryone();
    QCoro::Task<> leaveOrClose(bool close);
    QCoro::Task<> removeMember(std::string memberId);
    QCoro::Task<> runRoom();
    void openInvite();
    void openReport();
    // Hands a copy of the room that came by other means to the room's presence,
    // which passes it on to the screen as it does every answer.
    void receive(cloud::Room room);

    // The 1 s repaint: the clock, the strip's marker, floats and the reaction
    // buttons change in place; the body is built anew only when its shape changes.
    void repaint();

private:
    using Request = std::function<QCoro::Task<>()>;

    cloud::RoomPresence& presence() const;
    void followPresence(const cloud::RoomPresenceState& state);

    void enter(cloud::Room room);
    void takeIn(cloud::Room room);
    void setStage(Stage stage);
    void setBusy(bool busy);
    // The shared action routine: busy, the request (whose room the presence takes
    // in), a toast on failure; true on success.
    QCoro::Task<bool> act(Request request);
    double now() const;
    quill::run::RunPtr running() const;
    void rebuild();
    QWidget* buildSignedOut();
    QWidget* buildInvited();
    QWidget* buildGone();
    QWidget* buildMember();
    QWidget* memberRow(const cloud::RoomMember& member);
    void paintInPlace();
    void forgetControls();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QString m_code;
    Stage m_stage = Stage::loading;
    bool m_signedIn = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_busy = false;
    RoomCopyPtr m_room;
    RoomView m_view;
    ReactionFloats m_floats;
    double m_cooldownEnd = 0;
    platform::Timer m_repaint;
    platform::Subscription m_presenceWatch;
    quill::run::RunPtr m_run;
    int m_builds = 0;
    bool m_constructed = false;
    // What the body shows: a rebuild of the same keeps the person's place in it.
    bool m_builtSignedIn = false;
    Stage m_builtStage = Stage::loading;

    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    ui::Pressable* m_primary = nullptr;
    ui::Pressable* m_stop = nullptr;
    ui::Pressable* m_join = nullptr;
    ui::KitLabel* m_cardTitle = nullptr;
    ui::KitLabel* m_clock = nullptr;
    ui::KitLabel* m_caption = nullptr;
    ui::KitLabel* m_counts = nullptr;
    ui::RhythmStrip* m_strip = nullptr;
    std::vector<ui::Pressable*> m_reactionButtons;
    QWidget* m_reactionRow = nullptr;
    // The reaction button the keyboard pressed, while the reactions rest (-1: none).
    int m_parkedReaction = -1;
    std::map<std::string, ui::Pressable*> m_removeButtons;
    std::map<std::string, FloatingReaction*> m_floatViews;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// The screen of "/room/:code".
QWidget* roomScreen(const platform::ScreenContext& ctx);

// Whether someone is signed in (the rooms screens' signed-out forms).
bool roomsSignedIn(platform::Ref& ref);

}  // namespace quill::features::rooms
