#pragma once

// The stored texts of a realistic profile's rows, shared by the store and sync
// benchmarks: a preset document (about 1.5 kB) and a session log (about 1 kB).
#include <string>

namespace quill::bench {

inline std::string documentText(int i) {
    std::string periods;
    for (int p = 0; p < 12; ++p) {
        periods += (p ? "," : "") + std::string(R"({"id":"p)") + std::to_string(p) +
                   R"(","kind":"focus","label":"Deep work block )" + std::to_string(p) +
                   R"(","duration":1500,"cues":[{"at":600,"label":"stretch"}]})";
    }
    return R"({"format":"seq/1","name":"Preset )" + std::to_string(i) + R"(","periods":[)" +
           periods + "]}";
}

inline std::string logText() {
    std::string log = "[";
    for (int e = 0; e < 16; ++e) {
        log += (e ? "," : "") + std::string(R"({"type":"advance","at":1700000000.5,"run":)") +
               std::to_string(e * 60) + "}";
    }
    return log + "]";
}

}  // namespace quill::bench
