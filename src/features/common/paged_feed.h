#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// What the paged feeds (the people feed, the groups feed) share. UI thread only.
namespace quill::features::common {

// What stands below a paged feed's cards: a spinner while a page loads, a retry after
// a failure, an empty state when there is nothing at all, else nothing.
enum class FeedBelow { nothing, loading, failed, empty };

// `state` has `cards`, `more`, `loading` and `failed`.
template <typename State>
FeedBelow feedBelow(const State& state) {
    return state.loading                        ? FeedBelow::loading
           : state.failed                       ? FeedBelow::failed
           : state.cards.empty() && !state.more ? FeedBelow::empty
                                                : FeedBelow::nothing;
}

// After the next frame of `view`: the first page through `loadMore` when the feed that
// `read` returns has no cards yet and more to load; a feed loaded before stays.
template <typename Read>
void loadFirstPageLater(QObject* view, Read read, std::function<void()> loadMore) {
    QTimer::singleShot(0, view, [read = std::move(read), loadMore = std::move(loadMore)] {
        const auto state = read();
        if (state.cards.empty() && state.more) loadMore();
    });
}

}  // namespace quill::features::common
