/*
 * Fills in missing period ids in three walks over the sequence. The first collects the text ids
 * already present, the second indexes the previous document's periods by position path, and the
 * third gives each period without an id either the old id from its path or a random one. Both
 * documents are walked by eachPeriod, so their paths are built alike and can be compared.
 */
#include "editing/period_ids.h"

#include "editing/document_access.h"
#include "editing/editor_model.h"

#include <mutex>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quill::editing {
namespace {

constexpr std::string_view kIdCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kCarriedKeys[] = {"color", "sound", "flex", "music"};

bool hasTextId(const Json& period) {
    auto it = period.find("id");
    return it != period.end() && it->is_string();
}

// Calls `visit(period, path)` for every period map of `nodes`, depth first in
// document order; positions count every element, maps or not.
template <typename J, typename Visit>
void eachPeriod(J& nodes, const std::string& prefix, Visit&& visit) {
    if (!nodes.is_array()) return;
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto& node = nodes[i];
        if (!node.is_object()) continue;
        // The second body element of the group at position 2 gets the path "2.1".
        const std::string path =
            prefix.empty() ? std::to_string(i) : prefix + "." + std::to_string(i);
        if (detail::isGroup(node)) {
            auto body = node.find("body");
            if (body != node.end()) eachPeriod(*body, path, visit);
        } else {
            visit(node, path);
        }
    }
}

}  // namespace

std::string freshPeriodId() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, kIdCharacters.size() - 1);
    std::string id = "p";
    // The generator is shared by all callers and changes on every draw, so the draws need the
    // lock.
    const std::lock_guard lock(mutex);
    for (int k = 0; k < 5; ++k) id.push_back(kIdCharacters[pick(generator)]);
    return id;
}

JsonPtr withPeriodIds(const JsonPtr& preset, const JsonPtr& previous) {
    Json copy = clone(*preset);
    // This check comes first because operator[] on a missing key would insert a null "sequence".
    if (!copy.is_object() || !copy.contains("sequence")) return preset;
    Json& sequence = copy["sequence"];

    // Collected before any id is given out, so an early period cannot take an id that a later one
    // already has.
    std::unordered_set<std::string> used;
    eachPeriod(sequence, "", [&used](Json& period, const std::string&) {
        if (hasTextId(period)) used.insert(period["id"].get<std::string>());
    });

    // The pointers lead into *previous and are valid only while that document lives.
    std::unordered_map<std::string, const Json*> byPosition;
    if (previous && previous->is_object()) {
        auto old = previous->find("sequence");
        if (old != previous->end()) {
            eachPeriod(*old, "", [&byPosition](const Json& period, const std::string& path) {
                if (hasTextId(period)) byPosition.emplace(path, &period);
            });
        }
    }

    eachPeriod(sequence, "", [&](Json& period, const std::string& path) {
        if (hasTextId(period)) return;
        auto prev = byPosition.find(path);
        const Json* before = prev == byPosition.end() ? nullptr : prev->second;
        // If a new period is put in front of "a", path 0 leads to the old "a". That id is still in
        // use, so the new period gets a fresh one and carries nothing over.
        if (before && !used.contains((*before)["id"].get<std::string>())) {
            period["id"] = (*before)["id"];
            for (const char* key : kCarriedKeys) {
                auto value = before->find(key);
                if (!period.contains(key) && value != before->end()) period[key] = *value;
            }
        } else {
            std::string id = freshPeriodId();
            while (used.contains(id)) id = freshPeriodId();
            period["id"] = id;
        }
        // Ids given out during this walk count as used too, which keeps them distinct from each
        // other.
        used.insert(period["id"].get<std::string>());
    });
    return detail::sameOrNew(preset, std::move(copy));
}

}  // namespace quill::editing
