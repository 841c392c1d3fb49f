#pragma once

#include <QString>

#include <exception>
#include <optional>

// Room codes: 8 characters of the alphabet "23456789ABCDEFGHJKMNPQRSTUVWXYZ"
// (digits 2 to 9 and capitals without I, L and O). The server issues them; the
// program only checks their form. Also the one error text of the rooms screens.
namespace quill::cloud {

// The code in `text` (typed, or a link: only what follows the first "#" counts),
// without blanks (any Unicode white space, the no-break spaces and the byte-order
// mark included) and "-" and in capitals, or none when that is not 8 characters
// of the alphabet. Pure: any thread.
std::optional<QString> readRoomCode(const QString& text);

// A code as people read it: the first 4 characters, a blank, then the rest
// ("ABCD2345" shows as "ABCD 2345"); a code of 4 characters or fewer unchanged.
QString showCode(const QString& code);

// The error text of the rooms screens for a failure: an ApiException's detail,
// else "Could not reach Quillmere. Check the connection." from the current
// catalogue. UI thread.
QString roomsErrorText(const std::exception_ptr& error);

}  // namespace quill::cloud
