#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace enginetest {

// Parses JSON text written in a test; a typo in a test fails loudly.
inline quill::Json parse(const std::string& text) {
    auto value = quill::json::parse(text);
    if (!value) ADD_FAILURE() << "test JSON does not parse: " << text;
    return value ? std::move(*value) : quill::Json();
}

// A "seq/1" document around a sequence given as JSON text.
inline quill::Json docOf(const std::string& sequence) {
    return parse(R"({"format":"seq/1","name":"Test","sequence":)" + sequence + "}");
}

// The SeqError that `call` throws, as "path|message"; "no error" when it returns.
inline std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const quill::engine::SeqError& e) {
        return e.path() + "|" + e.message();
    }
    return "no error";
}

}  // namespace enginetest
