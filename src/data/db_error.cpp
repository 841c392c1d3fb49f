#include "data/db_error.h"

#include <sqlite3.h>

#include <utility>

namespace quill::data {

DbError::DbError(Kind kind, std::string message, int sqliteCode)
    : m_kind(kind), m_message(std::move(message)), m_sqliteCode(sqliteCode) {}

bool DbError::isLocked() const {
    return m_kind == Kind::sqlite && (m_sqliteCode == SQLITE_BUSY || m_sqliteCode == SQLITE_LOCKED);
}

bool DbError::isReadOnly() const {
    // A journal that cannot be made beside the file fails as "cannot open".
    return m_kind == Kind::sqlite &&
           (m_sqliteCode == SQLITE_READONLY || m_sqliteCode == SQLITE_CANTOPEN ||
            m_sqliteCode == SQLITE_PERM);
}

}  // namespace quill::data
