/*
 * Wraps one prepared SQLite statement from preparation to finalizing. Callers bind values, call
 * Step for each row and read its columns, or call Run when no rows matter. Bind indexes start at
 * 1, column indexes at 0.
 */
#include "Statement.h"

#include <sqlite3.h>

#include <stdexcept>

Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
    // If this throws, the destructor does not run, but SQLite leaves m_stmt null on failure, so
    // nothing leaks.
    Check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be bound.
    Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::BindNull(int index) {
    Check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Check(rc);
    return false;
}

void Statement::Run() {
    while (Step()) {
    }
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // NULL reads as empty text; IsNull tells them apart.
    if (!text) return std::string();
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void Statement::Check(int rc) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(m_db));
}
