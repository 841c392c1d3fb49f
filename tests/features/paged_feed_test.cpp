/*
 * Checks which state feedBelow reports for the space under a feed's cards. Loading wins over a
 * failure, a failure over the rest, and empty is reported only when there are no cards and no more
 * to come.
 */
#include "features/common/paged_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::features::common {
namespace {

// Holds just the four fields these cases set, so feedBelow can be tested without a notifier or a
// server.
struct Feed {
    std::vector<int> cards;
    bool more = true;
    bool loading = false;
    bool failed = false;
};

TEST(FeedBelowTest, LoadingOverFailedOverEmpty) {
    const struct {
        const char* what;
        Feed feed;
        common::FeedBelow expected;
    } cases[] = {
        {"a page on its way", {{}, true, true, false}, common::FeedBelow::loading},
        {"loading again after a failure", {{1}, true, true, true}, common::FeedBelow::loading},
        {"a failed page", {{1}, true, false, true}, common::FeedBelow::failed},
        {"nothing at all", {{}, false, false, false}, common::FeedBelow::empty},
        {"no cards yet, more to come", {{}, true, false, false}, common::FeedBelow::nothing},
        {"cards, all loaded", {{1, 2}, false, false, false}, common::FeedBelow::nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(common::feedBelow(c.feed), c.expected) << c.what;
}

}  // namespace
}  // namespace quill::features::common
