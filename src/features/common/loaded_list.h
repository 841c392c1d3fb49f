#pragma once

#include "platform/async_value.h"

#include <memory>
#include <vector>

namespace quill::features::common {

// The list a provider's value holds once loaded; empty while it loads, after an error
// and for no list at all.
template <typename T>
std::vector<T> loadedList(
    const platform::AsyncValue<std::shared_ptr<const std::vector<T>>>& value) {
    const auto* list = value.valueOrNull();
    return list && *list ? **list : std::vector<T>{};
}

}  // namespace quill::features::common
