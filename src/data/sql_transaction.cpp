/*
 * Ties a transaction to a scope: m_done turns true only once the connection's commit() has
 * returned without throwing.
 */
#include "data/sql_transaction.h"

namespace quill::data {

SqlTransaction::SqlTransaction(SqlConnection& connection) : m_connection(connection) {
    m_connection.begin();
}

SqlTransaction::~SqlTransaction() {
    if (!m_done) m_connection.rollback();
}

void SqlTransaction::commit() {
    m_connection.commit();
    m_done = true;
}

}  // namespace quill::data
