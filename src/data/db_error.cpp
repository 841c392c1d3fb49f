#include "data/db_error.h"

#include <utility>

namespace quill::data {

DbError::DbError(Kind kind, std::string message, int sqliteCode)
    : m_kind(kind), m_message(std::move(message)), m_sqliteCode(sqliteCode) {}

}  // namespace quill::data
