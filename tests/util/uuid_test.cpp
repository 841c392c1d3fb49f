/*
 * Checks that 200 new ids are lowercase version 4 UUIDs, with a variant digit from 8 to b, and
 * that none repeats.
 */
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(Uuid, VersionFourTexts) {
    const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = quill::util::newUuid();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}
