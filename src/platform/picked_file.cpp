#include "platform/picked_file.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace quill::platform {
namespace {

constexpr qint64 kChunk = 1 << 20;

class FileChunkReader final : public ChunkReader {
public:
    explicit FileChunkReader(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("Cannot open " + path.toStdString());
        }
    }
    std::optional<QByteArray> next() override {
        QByteArray chunk = m_file.read(kChunk);
        if (chunk.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError) {
                throw std::runtime_error("Cannot read " + m_file.fileName().toStdString());
            }
            if (m_file.atEnd()) return std::nullopt;
        }
        return chunk;
    }

private:
    QFile m_file;
};

}  // namespace

std::unique_ptr<ChunkReader> readFileInChunks(const QString& path) {
    return std::make_unique<FileChunkReader>(path);
}

std::vector<PickedFile> pickedFilesOf(const QStringList& paths) {
    std::vector<PickedFile> files;
    for (const QString& path : paths) {
        files.push_back(
            PickedFile{QFileInfo(path).fileName(), [path] { return readFileInChunks(path); }});
    }
    return files;
}

QCoro::Task<std::vector<PickedFile>> pickAudioFiles(QString title) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral(
        "Audio (*.mp3 *.m4a *.aac *.wav *.ogg *.oga *.opus *.flac *.wma *.aiff *.aif)"));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<PickedFile> files;
    if (dialog) {
        if (result == QDialog::Accepted) files = pickedFilesOf(dialog->selectedFiles());
        dialog->deleteLater();
    }
    co_return files;
}

}  // namespace quill::platform
