#pragma once

#include "data/db_g.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"

#include <optional>
#include <string>

// Stored presets and history records built from rows for the surfaces tests.
namespace surfacetest {

// A document that expands into one focus period of 25 minutes.
inline const char* kGoodDoc =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"}]})";
// A document that does not expand.
inline const char* kBadDoc = R"({"format":"seq/1","name":"P","sequence":[]})";

inline quill::state::StoredPreset preset(std::string id, std::string name, int64_t updatedMs,
                                         const char* doc = kGoodDoc, std::string icon = "none") {
    quill::data::PresetRow row{};
    row.id = std::move(id);
    row.name = std::move(name);
    row.definition = doc;
    row.color = "lamp";
    row.icon = std::move(icon);
    row.createdAt = updatedMs;
    row.updatedAt = updatedMs;
    row.dirty = false;
    return quill::state::StoredPreset::fromRow(row);
}

inline quill::state::SessionSummary session(std::string id, std::optional<std::string> presetId,
                                            double startedAt, const char* status = "done",
                                            const char* doc = kGoodDoc) {
    quill::data::SessionRow row{};
    row.id = std::move(id);
    row.presetId = std::move(presetId);
    row.presetName = "P";
    row.preset = doc;
    row.startedAt = startedAt;
    row.log = "[]";
    row.status = status;
    row.updatedAt = 0;
    row.dirty = false;
    return quill::state::SessionSummary::fromRow(row);
}

}  // namespace surfacetest
