#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace quill::run {

// The SHA-256 digest of a stream of chunks (OpenSSL). Feed the chunks with add,
// then close once for the digest. Any thread; one object per stream.
class Sha256Stream {
public:
    // Throws std::runtime_error when the digest cannot be set up.
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(QByteArrayView chunk);
    // The digest as 64 lower-case hexadecimal characters. Call once.
    QString close();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace quill::run
