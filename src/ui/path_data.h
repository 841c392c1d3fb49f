#pragma once

#include <QPainterPath>

#include <cstddef>
#include <string_view>

// A parser of SVG path data (the "d" attribute grammar: M, L, H, V, C, S, Q, T, A
// and Z, absolute and relative, with implicit repeats) into a QPainterPath.
namespace quill::ui {

struct PathDataResult {
    QPainterPath path;  // empty when parsing failed
    bool ok = false;
    size_t errorAt = 0;  // byte offset of the first bad character when !ok
};

// Parses `data`. Malformed data (an unknown command, a missing or bad number, a
// bad arc flag, a path not starting with a move) fails as a whole: no partial path
// is returned. The path uses `fillRule`. Pure; any thread.
PathDataResult parsePathData(std::string_view data, Qt::FillRule fillRule = Qt::WindingFill);

}  // namespace quill::ui
