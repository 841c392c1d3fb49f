#include "features/common/paged_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::features {
namespace {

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
        FeedBelow expected;
    } cases[] = {
        {"a page on its way", {{}, true, true, false}, FeedBelow::loading},
        {"loading again after a failure", {{1}, true, true, true}, FeedBelow::loading},
        {"a failed page", {{1}, true, false, true}, FeedBelow::failed},
        {"nothing at all", {{}, false, false, false}, FeedBelow::empty},
        {"no cards yet, more to come", {{}, true, false, false}, FeedBelow::nothing},
        {"cards, all loaded", {{1, 2}, false, false, false}, FeedBelow::nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(feedBelow(c.feed), c.expected) << c.what;
}

}  // namespace
}  // namespace quill::features
