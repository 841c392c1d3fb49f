#include "util/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace quill::util {

std::optional<QrMatrix> qrMatrix(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) return std::nullopt;
    QrMatrix matrix;
    matrix.width = code->width;
    const size_t cells = static_cast<size_t>(code->width) * static_cast<size_t>(code->width);
    matrix.dark.resize(cells);
    // The lowest bit of each byte is the module's colour; the others describe its role.
    for (size_t i = 0; i < cells; ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

}  // namespace quill::util
