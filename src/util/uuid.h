#pragma once

#include <string>

namespace quill::util {

// A fresh random UUID (version 4) as 36 lower-case characters with hyphens.
std::string newUuid();

}  // namespace quill::util
