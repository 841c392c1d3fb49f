#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Files the user picked in a file dialog, read in chunks.
namespace quill::platform {

// The bytes of one file, chunk by chunk. next() gives the next chunk, or none at
// the end; a read failure throws std::runtime_error. One reader per read.
class ChunkReader {
public:
    virtual ~ChunkReader() = default;
    virtual std::optional<QByteArray> next() = 0;
};

// A picked file: its base name and a function that opens it for reading (the
// function throws std::runtime_error when the file cannot be opened).
struct PickedFile {
    QString name;
    std::function<std::unique_ptr<ChunkReader>()> read;
};

// A reader of the local file at `path`, in chunks of at most 1 MiB; throws
// std::runtime_error when the file cannot be opened.
std::unique_ptr<ChunkReader> readFileInChunks(const QString& path);

// The picked-file records of local files.
std::vector<PickedFile> pickedFilesOf(const QStringList& paths);

}  // namespace quill::platform
