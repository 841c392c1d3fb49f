#pragma once

#include <QString>

#include <optional>

// Room codes: 8 characters of the alphabet "23456789ABCDEFGHJKMNPQRSTUVWXYZ"
// (digits 2 to 9 and capitals without I, L and O). The server issues them; the
// program only checks their form. Pure: any thread.
namespace quill::cloud {

// The code in `text` (typed, or a link: only what follows the first "#" counts),
// without blanks and "-" and in capitals, or none when that is not 8 characters
// of the alphabet.
std::optional<QString> readRoomCode(const QString& text);

}  // namespace quill::cloud
