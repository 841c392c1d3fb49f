#pragma once

#include "editing/source_ref.h"
#include "editing/state_error.h"
#include "engine/json.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace plan_test {

// Two top-level places, and a focus period and a break to build documents from.
inline const quill::editing::SourceRef kTop0{0, std::nullopt, std::nullopt};
inline const quill::editing::SourceRef kTop1{1, std::nullopt, std::nullopt};
inline const std::string kFocus = R"({"kind":"focus","duration":"PT25M"})";
inline const std::string kBreak = R"({"kind":"short-break","duration":"PT5M"})";

// A preset of the given "sequence" (JSON text), with nothing else but its format.
inline std::string preset(const std::string& sequence) {
    return R"({"format":"seq/1","sequence":)" + sequence + "}";
}

inline quill::JsonPtr doc(const std::string& text) {
    return quill::makeJson(quill::Json::parse(text));
}

// What an edit threw: "StateError: <message>", "SeqError: <text>", or "none".
inline std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const quill::editing::StateError& e) {
        return "StateError: " + e.message();
    } catch (const quill::engine::SeqError& e) {
        return "SeqError: " + e.text();
    }
    return "none";
}

// One edit of a document: `after` is the JSON text of the expected result, or
// empty when the very same document must come back.
struct EditCase {
    std::string name;
    std::string before;
    std::function<quill::JsonPtr(const quill::JsonPtr&)> edit;
    std::string after;
};

inline void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string caseName(const testing::TestParamInfo<EditCase>& info) {
    return info.param.name;
}

// Runs an edit and checks that the argument stays as it was and that the result
// is the expected document (or the argument itself).
inline void expectEdit(const EditCase& c) {
    const quill::JsonPtr before = doc(c.before);
    const quill::Json untouched = *before;
    const quill::JsonPtr result = c.edit(before);
    ASSERT_TRUE(result);
    EXPECT_EQ(*before, untouched) << "the argument was changed";
    if (c.after.empty()) {
        EXPECT_EQ(result.get(), before.get())
            << "expected the same document, got " << result->dump();
    } else {
        EXPECT_NE(result.get(), before.get());
        EXPECT_EQ(result->dump(), quill::Json::parse(c.after).dump());
    }
}

// An edit that must fail: `failure` as failureOf writes it.
struct FailCase {
    std::string name;
    std::string before;
    std::function<quill::JsonPtr(const quill::JsonPtr&)> edit;
    std::string failure;
};

inline void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string failName(const testing::TestParamInfo<FailCase>& info) {
    return info.param.name;
}

inline void expectFailure(const FailCase& c) {
    const quill::JsonPtr before = doc(c.before);
    const quill::Json untouched = *before;
    EXPECT_EQ(failureOf([&] { c.edit(before); }), c.failure);
    EXPECT_EQ(*before, untouched) << "the argument was changed";
}

}  // namespace plan_test
