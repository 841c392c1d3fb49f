#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The profile photo as it leaves this computer: decoded within bounds, scaled to at
// most 1600 px, and written afresh, so that nothing of the picked file's metadata
// (where and when it was taken) is sent. UI thread only.
namespace quill::features::people {

// The longest side of a photo that is sent.
inline constexpr int kPhotoMaxSide = 1600;
// The largest file read at all, and the memory a decoded picture may take.
inline constexpr qint64 kPhotoMaxFileBytes = 40 * 1024 * 1024;
inline constexpr int kPhotoAllocationLimitMb = 256;
inline constexpr int kPhotoJpegQuality = 85;

// A file the user picked: its bytes, the media type the picker reported (none on
// the desktop's file dialog) and its name.
struct PickedPhoto {
    QByteArray bytes;
    std::optional<QByteArray> reportedType;
    QString fileName;
};

// What is sent: the new image bytes and their media type.
struct PreparedPhoto {
    QByteArray bytes;
    QByteArray contentType;
};

// Decodes the picked bytes (turned upright by their orientation mark) within the
// allocation limit, scales them to at most kPhotoMaxSide on the longer side, and
// writes a new image that holds only pixels: PNG when the picked file's type is
// PNG, else JPEG at quality 85. None for bytes that are no picture or too large.
// Pure (any thread).
std::optional<PreparedPhoto> preparePhoto(const PickedPhoto& picked);

// Asks the user for one image; none when cancelled or the file cannot be read
// (or is larger than kPhotoMaxFileBytes). Completes when the dialog closes.
using PhotoPicker = std::function<QCoro::Task<std::optional<PickedPhoto>>(QPointer<QWidget>)>;
QCoro::Task<std::optional<PickedPhoto>> pickPhotoFile(QPointer<QWidget> context);

}  // namespace quill::features::people
