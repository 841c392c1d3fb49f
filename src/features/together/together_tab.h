#pragma once

#include "features/common/screen_actions.h"
#include "features/common/together_segment.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quill::platform {
class Router;
}
namespace quill::ui {
class Segmented;
}

// The together tab ("/together"): the rooms calendar, the user's groups and the
// people feed, one segment at a time; signed out, a few words and "Sign in".
// UI thread only.
namespace quill::features::together {

// Puts the tab on its groups segment and makes "/together" current (no push), as
// a group notice or a group link does.
void openTogetherGroups(platform::ProviderContainer& container, platform::Router& router);

class TogetherTab : public QWidget {
    Q_OBJECT
public:
    TogetherTab(platform::ProviderContainer& container, common::Navigation navigation,
                QWidget* parent = nullptr);
    ~TogetherTab() override;

    bool signedIn() const { return m_signedIn; }
    int segment() const { return m_segment; }
    // The segment picker (signed in only).
    ui::Segmented* segments() const { return m_segments; }

    // Loads the shown segment again: the room entries are dropped (they load when
    // watched again) and the feeds ask for their first page. Also the header's
    // button and F5.
    QCoro::Task<> refresh();
    // Asks the shown feed for its next page when less than 800 px are left below
    // the visible part of the list. The rooms segment never pages.
    void scrolled();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    bool m_signedIn = false;
    // Whether this build has an account server to sign in to.
    bool m_server = true;
    int m_segment = 0;
    QVBoxLayout* m_root = nullptr;
    QVBoxLayout* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_body;
    ui::Segmented* m_segments = nullptr;
    QPointer<QWidget> m_view;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// The screen of "/together".
QWidget* togetherTab(const platform::ScreenContext& ctx);

}  // namespace quill::features::together
