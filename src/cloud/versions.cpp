#include "cloud/versions.h"

namespace quill::cloud {

bool sameDefinition(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        for (const auto& [key, value] : a.items()) {
            if (key == "id") continue;
            const auto other = b.find(key);
            if (other == b.end() || !sameDefinition(value, *other)) return false;
        }
        // Every member of `a` is in `b`; what `b` has beyond them makes them differ.
        for (const auto& [key, value] : b.items()) {
            if (key != "id" && !a.contains(key)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!sameDefinition(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

QCoro::Task<> restoreVersion(state::PresetActions actions, std::string presetId,
                             PresetVersion version) {
    state::PresetActions::SaveOptions options{.id = std::move(presetId)};
    auto saving = actions.save(std::move(version.definition), std::move(version.name),
                               std::move(options));
    co_await std::move(saving);
}

}  // namespace quill::cloud
