#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// The three ways a request to the maker's server fails. Callers tell them apart:
// the sync state counts a TransportError as "offline", screens show the detail of an
// ApiException, and a BadReplyError takes the caller's general failure path.
namespace quill::cloud {

// The server answered with a status of 400 or more (or, with status 401, no access
// token could be had). `detail` is text for the user, shown unchanged as plain text;
// there is no text form of its own beyond what() for diagnostics.
class ApiException : public std::runtime_error {
public:
    ApiException(int status, QString detail)
        : std::runtime_error("HTTP status " + std::to_string(status)),
          m_status(status),
          m_detail(std::move(detail)) {}

    int status() const { return m_status; }
    const QString& detail() const { return m_detail; }

private:
    int m_status;
    QString m_detail;
};

// No whole reply came: the wait for the status and headers timed out, the body
// stalled or outlasted the request's deadline, the network failed (refused,
// unreachable, broken, TLS), or the request could not be made at all (no server
// address in this build, a URL the client refuses).
class TransportError : public std::runtime_error {
public:
    enum class Kind { timeout, network, client };

    TransportError(Kind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A reply came but cannot be used: a success body that is not JSON, a body larger
// than the client reads, or a value without a member the caller requires or with a
// member of another JSON type.
class BadReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quill::cloud
