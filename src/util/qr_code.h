#pragma once

#include <QString>

#include <optional>
#include <vector>

// QR codes of link texts (libqrencode, 8-bit mode, error correction level L so
// that the long links of shared presets still fit). Pure: any thread.
namespace quill::util {

// A square of modules, row by row; true is a dark module. No quiet zone.
struct QrMatrix {
    int width = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[static_cast<size_t>(y * width + x)]; }
};

// The code of `text` as UTF-8 bytes, or none when it is empty or too long for
// the largest code (about 2,900 bytes).
std::optional<QrMatrix> qrMatrix(const QString& text);

}  // namespace quill::util
