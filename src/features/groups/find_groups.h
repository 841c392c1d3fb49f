#pragma once

#include "cloud/groups.h"
#include "features/common/paged_feed.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}

namespace quill::ui {
class Pressable;
}

// The public group feed: one card per listed group, joined or asked for from its
// card, page by page. The cards and their paging live in the feed entry; this view
// only draws them. UI thread only.
namespace quill::features::groups {

// The line under a card's faces: empty without names; "<a> is in it" when one is
// followed; "<a> and <b> are in it" for two; else "<a>, <b> and N more you follow".
QString followedLine(const l10n::AppLocalizations& texts, const cloud::GroupCard& card);

// What a card's action is.
enum class CardAction { stopAsking, full, ask, join };
CardAction cardAction(const cloud::GroupCard& card);

// Up to three faces, each placed 0.7 of `size` right of the one before, later ones
// over earlier ones. Hidden from assistive technology.
class StackedFaces : public QWidget {
    Q_OBJECT
public:
    StackedFaces(const std::vector<cloud::FollowedMember>& faces, double size,
                 QWidget* parent = nullptr);
    // (count − 1) × size × 0.7 + size; 0 without faces. Pure.
    static double widthFor(int count, double size);
    QSize sizeHint() const override;

private:
    int m_count;
    double m_size;
};

class GroupCardView : public QWidget {
    Q_OBJECT
public:
    // The card's texts come from `texts`.
    GroupCardView(platform::ProviderContainer& container, common::Navigation navigation,
                  std::shared_ptr<const l10n::AppLocalizations> texts, cloud::GroupCard card,
                  QWidget* parent = nullptr);

    const cloud::GroupCard& card() const { return m_card; }
    bool busy() const { return m_busy; }
    ui::Pressable* actionButton() const { return m_action; }

    QCoro::Task<> join();
    QCoro::Task<> stopAsking();
    // Opens the card's sheet (report).
    void more();

private:
    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    cloud::GroupCard m_card;
    bool m_busy = false;
    ui::Pressable* m_action = nullptr;
};

class FindGroupsView : public QWidget {
    Q_OBJECT
public:
    FindGroupsView(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);
    ~FindGroupsView() override;

    using Below = common::FeedBelow;
    Below below() const { return m_below; }
    QList<GroupCardView*> cardViews() const;
    // Asks for the next page (the host calls it near the end of its scroll list).
    void loadMore();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(const cloud::GroupFeedState& state);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QVBoxLayout* m_cards = nullptr;
    QVBoxLayout* m_belowColumn = nullptr;
    std::map<std::string, QPointer<GroupCardView>> m_views;
    Below m_below = Below::nothing;
    bool m_belowDrawn = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_opened = false;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

}  // namespace quill::features::groups
