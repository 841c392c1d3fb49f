#pragma once

#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "features/common/screen_actions.h"
#include "platform/state.h"
#include "ui/focus_icons.h"
#include "ui/pressable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class KitLabel;
class Pill;
}  // namespace quill::ui

// The people feed: a row of tag pills over one card per published preset, with
// likes, copies, starts, follows and reports from each card. The cards, their
// paging and seed live in the feed entry; this view only draws them. UI thread only.
namespace quill::features::people {

// A small count: its glyph and shortCount() of the number; with a tap it is a
// toggle button named "<action label>, <label>".
class FeedCount : public ui::Pressable {
    Q_OBJECT
public:
    FeedCount(ui::FocusIcons icon, int64_t count, const QString& label, bool active,
              std::optional<QString> actionLabel = std::nullopt, std::function<void()> onTap = {},
              QWidget* parent = nullptr);

    QString countText() const;
    bool active() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::FocusIcons m_icon;
    int64_t m_count;
    bool m_active;
};

// One card of the feed, drawn from the card value it was given; a tap outside its
// controls opens the preset's page.
class FeedCardView : public ui::Pressable {
    Q_OBJECT
public:
    FeedCardView(platform::ProviderContainer& container, Navigation navigation,
                 cloud::FeedCard card, QWidget* parent = nullptr);

    const cloud::FeedCard& card() const { return m_card; }
    FeedCount* likes() const { return m_likes; }
    // The shown name: the creator's, else the author, else none.
    std::optional<QString> shownName() const;

    // The card's actions (each guarded: failures show as toasts where the Part of
    // the card says so).
    QCoro::Task<> like();
    QCoro::Task<> add();
    QCoro::Task<> start();
    // Opens the card's sheet (follow and report).
    void more();
    QCoro::Task<> follow();

private:
    platform::ProviderContainer& m_container;
    Navigation m_navigation;
    cloud::FeedCard m_card;
    FeedCount* m_likes = nullptr;
};

class PeopleFeedView : public QWidget {
    Q_OBJECT
public:
    PeopleFeedView(platform::ProviderContainer& container, Navigation navigation,
                   QWidget* parent = nullptr);
    ~PeopleFeedView() override;

    // What shows under the cards.
    enum class Below { nothing, loading, failed, empty };
    Below below() const { return m_below; }
    // The card views, in feed order.
    QList<FeedCardView*> cardViews() const;
    QList<ui::Pill*> tagPills() const { return m_pills; }

    // Asks for the next page (the host calls it near the end of its scroll list).
    void loadMore();
    // Picks a tag pill's tag (none: "For you").
    void pick(std::optional<std::string> tag);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(const cloud::PeopleFeedState& state);
    void renderBelow(const cloud::PeopleFeedState& state);

    platform::ProviderContainer& m_container;
    Navigation m_navigation;
    QList<ui::Pill*> m_pills;
    QVBoxLayout* m_cards = nullptr;
    QVBoxLayout* m_belowColumn = nullptr;
    // The views by slug; a card value that did not change keeps its view.
    std::map<std::string, QPointer<FeedCardView>> m_views;
    Below m_below = Below::nothing;
    bool m_opened = false;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

}  // namespace quill::features::people
