/*
 * Turns paths into records that open their file only when asked, and reads a file front to back in
 * pieces of up to 1 MiB.
 */
#include "platform/picked_file.h"

#include <QFile>
#include <QFileInfo>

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
            // read() returns an empty array on failure as well as at the end, so the error is
            // checked before the end is reported.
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
        // The lambda holds its own copy of the path, and each call opens a new reader from the
        // start.
        files.push_back(
            PickedFile{QFileInfo(path).fileName(), [path] { return readFileInChunks(path); }});
    }
    return files;
}

}  // namespace quill::platform
