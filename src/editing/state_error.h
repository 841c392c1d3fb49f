#pragma once

#include <exception>
#include <string>

namespace quill::editing {

// A refusal of a document edit that the editor shows to the user as it stands
// ("A preset needs at least one period", "Already in rounds", "Nested groups are
// edited in text mode"), or a place of a document that no longer exists. Thrown
// by the edit operations; the argument document is never left half-changed,
// because every operation works on a copy.
class StateError : public std::exception {
public:
    explicit StateError(std::string message) : m_message(std::move(message)) {}

    const std::string& message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// The fixed messages of the refusals.
inline constexpr const char* kNeedsOnePeriod = "A preset needs at least one period";
inline constexpr const char* kAlreadyInRounds = "Already in rounds";
inline constexpr const char* kNestedGroups = "Nested groups are edited in text mode";
// A reference, position or parameter that names nothing in the document (the
// document changed since the reference was taken, or it does not expand).
inline constexpr const char* kNoSuchPlace = "That part of the preset no longer exists";

}  // namespace quill::editing
