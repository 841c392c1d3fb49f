#include "engine/expand.h"
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using quill::Json;
using namespace quill::engine;

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The checks of the notation's fuzz targets, for one input: a SeqError, or
// nodes whose printed text is a fixed point and whose expansion gives a
// timeline or a SeqError.
void checkLikeTheFuzzer(const std::string& text) {
    Json nodes;
    try {
        nodes = parseText(text);
    } catch (const SeqError&) {
        return;
    }
    const std::string printed = toText(nodes);
    EXPECT_EQ(toText(parseText(printed)), printed);
    try {
        expandSequence(nodes);
    } catch (const SeqError&) {
    }
}

// Replays the fuzzers' seed texts, so that every input kept there (a crash once
// found included) runs in every test run.
TEST(TextFuzzReplay, SeedTextsParsePrintAndExpand) {
    const std::filesystem::path seeds = std::filesystem::path(QUILL_SOURCE_DIR) / "fuzz" / "seeds";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().string());
        checkLikeTheFuzzer(readFile(entry.path()));
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
