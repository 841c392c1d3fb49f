#pragma once

#include "engine/json.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace enginetest {

// Parses JSON text written in a test; a typo in a test fails loudly. Unlike the
// program's parser this one takes any depth, so tests can build the deeply nested
// values that the engine must refuse on its own.
inline quill::Json parse(const std::string& text) {
    quill::Json value = quill::Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        ADD_FAILURE() << "test JSON does not parse: " << text.substr(0, 200);
        return quill::Json();
    }
    return value;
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
