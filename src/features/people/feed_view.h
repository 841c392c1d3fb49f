#pragma once

#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "features/common/paged_feed.h"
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
#include <utility>
#include <vector>

class QAbstractScrollArea;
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

    // Shows other values in place (the control keeps its place in the Tab order).
    void setValues(ui::FocusIcons icon, int64_t count, const QString& label, bool active,
                   std::optional<QString> actionLabel = std::nullopt,
                   std::function<void()> onTap = {});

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
    FeedCardView(platform::ProviderContainer& container, common::Navigation navigation,
                 cloud::FeedCard card, QWidget* parent = nullptr);

    const cloud::FeedCard& card() const { return m_card; }
    FeedCount* likes() const { return m_likes; }
    // The shown name: the creator's, else the author, else none; a blank one is none.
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
    common::Navigation m_navigation;
    cloud::FeedCard m_card;
    FeedCount* m_likes = nullptr;
};

// One place in the feed's list: the card's view while the card is near the shown
// part of the list, else an empty space as high as the card last was (or an
// estimate for a card not built yet), so the list keeps its length.
class FeedSlot : public QWidget {
    Q_OBJECT
public:
    FeedSlot(cloud::FeedCard card, int height, QWidget* parent = nullptr);

    const cloud::FeedCard& card() const { return m_card; }
    FeedCardView* view() const { return m_view; }
    // The height the slot takes in the list: its laid-out height, else the space held.
    int knownHeight() const { return m_height; }

    // Takes a new value of the card; a built view is replaced by `view` (which may
    // be null only when none is built).
    void setCard(cloud::FeedCard card, FeedCardView* view);
    // Shows `view` in the slot, `width` wide.
    void build(FeedCardView* view, int width);
    // Lets go of the view and holds its space.
    void release();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(FeedCardView* view, int width);

    cloud::FeedCard m_card;
    QPointer<FeedCardView> m_view;
    QVBoxLayout* m_column;
    int m_height;
};

class PeopleFeedView : public QWidget {
    Q_OBJECT
public:
    // The space a card takes before its view was first built.
    static constexpr int kEstimatedCardHeight = 300;
    // How many card views are built in one turn of the event loop.
    static constexpr int kBuildsPerTurn = 1;
    // The list holds its slots in blocks of this many, so that a new page lays out
    // its own block and not every slot above it.
    static constexpr int kSlotsPerBlock = 10;

    PeopleFeedView(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);
    ~PeopleFeedView() override;

    // What shows under the cards.
    using Below = common::FeedBelow;
    Below below() const { return m_below; }
    // The card views built now, in feed order: those near the shown part of the
    // enclosing scroll list (every card when the view is not in one).
    QList<FeedCardView*> cardViews() const;
    // How many cards the list holds, built or not.
    int cardCount() const { return static_cast<int>(m_slots.size()); }
    QList<ui::Pill*> tagPills() const { return m_pills; }

    // Asks for the next page (the host calls it near the end of its scroll list).
    void loadMore();
    // Picks a tag pill's tag (none: "For you").
    void pick(std::optional<std::string> tag);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const cloud::PeopleFeedState& state);
    void renderBelow(const cloud::PeopleFeedState& state);
    FeedCardView* makeView(const cloud::FeedCard& card);
    // Puts the slots of m_order into the list's blocks, moving only those whose
    // place changed.
    void placeSlots();
    static void detach(FeedSlot* slot);
    // Builds the views of the cards near the shown part of the list, a few per turn
    // of the event loop, and lets go of those far from it.
    void placeViews();
    void schedulePlace();
    // The shown part of the list in this view's coordinates (top, bottom).
    std::pair<int, int> shownBand() const;

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QList<ui::Pill*> m_pills;
    // The list: blocks of kSlotsPerBlock slots each.
    QVBoxLayout* m_cards = nullptr;
    QVBoxLayout* m_belowColumn = nullptr;
    // The slots by slug; a card value that did not change keeps its view.
    std::map<std::string, QPointer<FeedSlot>> m_slots;
    // The slots in feed order.
    std::vector<QPointer<FeedSlot>> m_order;
    QPointer<QAbstractScrollArea> m_scroll;
    bool m_placeScheduled = false;
    int m_typicalHeight = kEstimatedCardHeight;
    Below m_below = Below::nothing;
    bool m_opened = false;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

}  // namespace quill::features::people
