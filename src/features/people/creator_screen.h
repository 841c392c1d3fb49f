/*
 * Declares the two people screens and the functions that make them from a route's ScreenContext.
 * Each screen is a QWidget that holds the provider container by reference, its own Navigation and
 * the data it shows, with a root layout and a guarded pointer to a frame widget. A
 * platform::Consumer ties each screen to the container's state.
 */
#pragma once

#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "features/common/screen_actions.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class Pressable;
}  // namespace quill::ui

// A creator's public page ("/creator/:handle") with following, and the list of
// followed creators and their new presets ("/following"). UI thread only.
namespace quill::features::people {

class CreatorScreen : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, failed, page };

    CreatorScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  std::string handle, QWidget* parent = nullptr);
    ~CreatorScreen() override;

    Shown shown() const { return m_shown; }
    bool busy() const { return m_busy; }
    ui::Pressable* followButton() const { return m_followButton; }

    // Follows (true) or unfollows; a second call while one runs does nothing.
    QCoro::Task<> follow(bool follow);
    void report();

private:
    void render();

    // Held by reference, so the container must outlive the screen.
    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_handle;
    platform::AsyncValue<cloud::Creator> m_page;
    // An empty optional and an empty vector are distinct here: no list at all, against a list
    // without creators.
    std::optional<std::vector<cloud::CreatorRef>> m_following;
    bool m_signedIn = false;
    bool m_server = true;
    bool m_busy = false;
    Shown m_shown = Shown::loading;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    // Null until a button is assigned, so callers of followButton() must check it.
    ui::Pressable* m_followButton = nullptr;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

class FollowingScreen : public QWidget {
    Q_OBJECT
public:
    FollowingScreen(platform::ProviderContainer& container, common::Navigation navigation,
                    QWidget* parent = nullptr);
    ~FollowingScreen() override;

    // Both lists must be empty: one followed creator without new presets still gives false. A
    // fresh screen also gives true, since both vectors start empty.
    bool empty() const { return m_presets.empty() && m_people.empty(); }
    const std::vector<cloud::PublishedRef>& presets() const { return m_presets; }

private:
    void render();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::vector<cloud::PublishedRef> m_presets;
    std::vector<cloud::CreatorRef> m_people;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

QWidget* creatorPage(const platform::ScreenContext& ctx);
QWidget* followingPage(const platform::ScreenContext& ctx);

}  // namespace quill::features::people
