#pragma once

#include <QException>

#include <string>

namespace quill::data {

// The one error type of the local store. It crosses from the worker thread to the
// UI thread inside a failed QFuture (hence QException) and is delivered to the
// listeners of a failing watched query.
class DbError : public QException {
public:
    enum class Kind {
        sqlite,           // SQLite refused a statement or the file; `sqliteCode` says why
        invalidData,      // a companion failed its check before anything was written
        invalidArgument,  // no migration step exists for the stored version
        downgrade,        // the file is newer than this build
        format,           // a stored JSON text is not JSON
        type,             // a stored JSON text does not hold an object
    };

    DbError(Kind kind, std::string message, int sqliteCode = 0);

    Kind kind() const { return m_kind; }
    // The primary SQLite result code for Kind::sqlite, else 0.
    int sqliteCode() const { return m_sqliteCode; }
    const std::string& message() const { return m_message; }
    // Another connection holds the file's lock (SQLite's busy or locked).
    bool isLocked() const;
    // The file or its folder takes no writes (read-only file, folder or mount).
    bool isReadOnly() const;
    const char* what() const noexcept override { return m_message.c_str(); }

    void raise() const override { throw *this; }
    DbError* clone() const override { return new DbError(*this); }

private:
    Kind m_kind;
    std::string m_message;
    int m_sqliteCode;
};

}  // namespace quill::data
