/*
 * Lets the user pick an image file and turns its bytes into a new, size-limited PNG or JPEG.
 * pickPhotoFile() waits for a file dialog and returns the raw bytes with the file name.
 * preparePhoto() takes such a value, decodes it and repaints the pixels. Both answer none when a
 * check, a read or a write fails.
 */
#include "features/people/profile_photo.h"

#include "cloud/creator_actions.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace quill::features::people {

std::optional<PreparedPhoto> preparePhoto(const PickedPhoto& picked) {
    if (picked.bytes.isEmpty() || picked.bytes.size() > kPhotoMaxFileBytes) return std::nullopt;
    QBuffer source;
    source.setData(picked.bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kPhotoAllocationLimitMb);
    // Asked before the pixels are decoded; it is invalid when the format cannot tell. 4000 x 3000
    // is then decoded at 1600 x 1200, and turning upright leaves the longer side the same.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kPhotoMaxSide) {
        // Decoding straight to the smaller size keeps a huge picture's memory small.
        reader.setScaledSize(size.scaled(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio));
    }
    QImage decoded = reader.read();
    if (decoded.isNull()) return std::nullopt;
    // Catches a picture whose size was not known before decoding.
    if (std::max(decoded.width(), decoded.height()) > kPhotoMaxSide) {
        decoded = decoded.scaled(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    }
    const bool png = cloud::photoContentType(picked.reportedType, picked.fileName) == "image/png";
    // A new picture painted from the pixels alone: no text, no profile, no marks of
    // the file it came from.
    QImage clean(decoded.size(), png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // JPEG has no transparency, so see-through pixels are laid over white.
    clean.fill(png ? Qt::transparent : Qt::white);
    {
        // The painter must end before the image is written, hence its own scope.
        QPainter painter(&clean);
        painter.drawImage(0, 0, decoded);
    }
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, png ? "png" : "jpeg");
    if (!png) writer.setQuality(kPhotoJpegQuality);
    if (!writer.write(clean)) return std::nullopt;
    return PreparedPhoto{out, png ? QByteArray("image/png") : QByteArray("image/jpeg")};
}

QCoro::Task<std::optional<PickedPhoto>> pickPhotoFile(QPointer<QWidget> context) {
    if (!context) co_return std::nullopt;
    auto* dialog = new QFileDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)"));
    // The dialog deletes itself on closing, so it is checked again after the wait.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    const QString path = dialog->selectedFiles().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kPhotoMaxFileBytes) co_return std::nullopt;
    PickedPhoto picked;
    // Asks for one byte over the limit, so a file that grew after the size check is refused, not
    // cut short.
    picked.bytes = file.read(kPhotoMaxFileBytes + 1);
    if (picked.bytes.size() > kPhotoMaxFileBytes) co_return std::nullopt;
    picked.fileName = QFileInfo(path).fileName();
    co_return picked;
}

}  // namespace quill::features::people
