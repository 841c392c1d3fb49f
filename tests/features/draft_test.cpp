/*
 * Checks that a draft is a value: copyWith returns a new one with just the given fields replaced,
 * while the original and its document stay as they were. The update has no way shown here to alter
 * the id, which is carried over.
 */
#include "features/common/draft.h"

#include <gtest/gtest.h>

using namespace quill;
using features::common::Draft;

TEST(DraftTest, CopyWithKeepsWhatIsNotGivenAndNeverTheId) {
    const JsonPtr doc = makeJson(Json{{"format", "seq/1"}, {"name", "A"}});
    const Draft draft("p1", "A", doc, "sea", "book");
    const Draft renamed = draft.copyWith({.name = "B"});
    EXPECT_EQ(renamed.id(), std::optional<std::string>("p1"));
    EXPECT_EQ(renamed.name(), "B");
    // Compares pointers, so a copy that keeps its definition must share the same document and not
    // an equal duplicate.
    EXPECT_EQ(renamed.definitionPtr(), doc);
    EXPECT_EQ(renamed.color(), "sea");
    EXPECT_EQ(renamed.icon(), "book");

    const JsonPtr other = makeJson(Json{{"format", "seq/1"}, {"name", "C"}});
    const Draft changed = draft.copyWith({.definition = other, .color = "leaf", .icon = "none"});
    EXPECT_EQ(changed.id(), draft.id());
    EXPECT_EQ(changed.name(), "A");
    EXPECT_EQ(changed.definitionPtr(), other);
    EXPECT_EQ(changed.color(), "leaf");
    EXPECT_EQ(changed.icon(), "none");
    EXPECT_EQ(*doc, (Json{{"format", "seq/1"}, {"name", "A"}}));  // never changed in place
}

TEST(DraftTest, ANewDraftHasNoIdAndTheStoreDefaults) {
    const Draft draft(std::nullopt, "My rhythm", makeJson(Json::object()));
    EXPECT_FALSE(draft.id().has_value());
    EXPECT_EQ(draft.color(), "lamp");
    EXPECT_EQ(draft.icon(), "none");
    // An empty update must give an equal draft, defaults and missing id included.
    EXPECT_EQ(draft, draft.copyWith({}));
}
