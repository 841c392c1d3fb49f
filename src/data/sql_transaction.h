#pragma once

#include "data/sql_connection.h"

namespace quill::data {

// A transaction on a connection. It begins in the constructor (taking the write
// lock at once) and rolls back in its destructor unless commit() ran. Worker
// thread only.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection& connection);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Commits; throws DbError when SQLite refuses, and the destructor then rolls back.
    void commit();

private:
    SqlConnection& m_connection;
    bool m_done = false;
};

}  // namespace quill::data
