/*
 * Maps each database operation to one SQL statement on a single connection: a method prepares a
 * local Statement, binds numbered parameters, then steps through rows or runs the change. Two
 * shared readers turn rows into UserRow and BoxRow by column position, so every SELECT must keep
 * their order. The constructor creates the tables and turns on foreign keys, on which the
 * deletions depend. Changes that belong together need a Transaction around them, since otherwise
 * each statement commits by itself.
 */
#include "Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>

#include "Statement.h"

namespace {

// The order is a contract with ReadUser(), which reads by position; a new column must be added in
// both places and in UsersWithContact(), which spells the list out.
const char* const kUserColumns = "id, name, password_hash, auth, permission, remark";
const char* const kBoxColumns = "id, sn, alias, remark, server_ip";

// first is the index of the id column; the other five fields must follow it directly.
UserRow ReadUser(const Statement& st, int first = 0) {
    UserRow row;
    row.id = st.Int(first);
    row.name = st.Text(first + 1);
    row.passwordHash = st.Text(first + 2);
    row.auth = static_cast<int>(st.Int(first + 3));
    row.permission = static_cast<int>(st.Int(first + 4));
    row.remark = st.Text(first + 5);
    return row;
}

BoxRow ReadBox(const Statement& st, int first = 0) {
    BoxRow row;
    row.id = st.Int(first);
    row.sn = st.Text(first + 1);
    row.alias = st.Text(first + 2);
    row.remark = st.Text(first + 3);
    // NULL stays an unset optional, which is distinct from an empty text and lets the caller fall
    // back to its default address.
    if (!st.IsNull(first + 4)) row.serverIp = st.Text(first + 4);
    return row;
}

// The result is a temporary that lives until the end of the full expression, long enough for the
// Statement constructor that gets its c_str().
std::string Sql(const char* head, const char* columns, const char* tail) {
    return std::string(head) + columns + tail;
}

}  // namespace

Database::Database(const std::string& path) {
    // The file holds password hashes: create it readable by its owner only.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Mode 0600 applies only when open() creates the file; an existing file keeps the mode it has.
    // The descriptor is not needed further, because SQLite opens the path itself.
    if (fd < 0) throw std::runtime_error("cannot open database file " + path);
    ::close(fd);

    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite normally hands out a connection even when opening fails, and it carries the error
        // text. The text is copied before the close that frees it; a null handle means the
        // connection could not be allocated.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        // SQLite applies this setting per connection and ignores it inside a transaction, so it is
        // set on each opening, before any BEGIN. Without it the ON DELETE CASCADE clauses below
        // would do nothing.
        Exec("PRAGMA foreign_keys = ON");
        Exec("PRAGMA journal_mode = WAL");
        // INTEGER PRIMARY KEY makes id the rowid itself, which is why AddUser() can return the
        // last inserted rowid. NOCASE folds ASCII letters only: "Anna" and "anna" are one account,
        // both for UNIQUE and for the lookup by name.
        Exec(
            "CREATE TABLE IF NOT EXISTS users ("
            " id INTEGER PRIMARY KEY,"
            " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
            " password_hash TEXT NOT NULL,"
            " auth INTEGER NOT NULL,"
            " permission INTEGER NOT NULL DEFAULT 0,"
            " remark TEXT NOT NULL DEFAULT '')");
        Exec(
            "CREATE TABLE IF NOT EXISTS boxes ("
            " id INTEGER PRIMARY KEY,"
            " sn TEXT NOT NULL UNIQUE,"
            " alias TEXT NOT NULL,"
            " remark TEXT NOT NULL DEFAULT '',"
            " server_ip TEXT)");
        // The pair as primary key allows at most one row per user and box, and SetContact() relies
        // on that to ignore repeats.
        Exec(
            "CREATE TABLE IF NOT EXISTS contacts ("
            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
            " box_id INTEGER NOT NULL REFERENCES boxes(id) ON DELETE CASCADE,"
            " PRIMARY KEY (user_id, box_id))");
        // The primary key index starts with user_id and cannot serve a search by box_id alone,
        // which the cascade needs when a box is deleted.
        Exec("CREATE INDEX IF NOT EXISTS contacts_by_box ON contacts(box_id)");
        Exec("PRAGMA user_version = 1");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Database::~Database() {
    sqlite3_close(m_db);
}

void Database::Exec(const char* sql) {
    Statement(m_db, sql).Run();
}

// The comparison takes the NOCASE collation of the column, so the returned name may differ in case
// from the one asked for.
std::optional<UserRow> Database::FindUser(const std::string& name) {
    Statement st(m_db, Sql("SELECT ", kUserColumns, " FROM users WHERE name = ?1").c_str());
    st.Bind(1, name);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::optional<UserRow> Database::FindUser(int64_t id) {
    Statement st(m_db, Sql("SELECT ", kUserColumns, " FROM users WHERE id = ?1").c_str());
    st.Bind(1, id);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::vector<UserRow> Database::Users(int auth) {
    Statement st(m_db, Sql("SELECT ", kUserColumns, " FROM users WHERE auth = ?1 ORDER BY id").c_str());
    st.Bind(1, static_cast<int64_t>(auth));
    std::vector<UserRow> rows;
    while (st.Step()) rows.push_back(ReadUser(st));
    return rows;
}

int64_t Database::CountUsers(int auth) {
    Statement st(m_db, "SELECT COUNT(*) FROM users WHERE auth = ?1");
    st.Bind(1, static_cast<int64_t>(auth));
    // COUNT(*) without GROUP BY yields one row even when no user matches.
    return st.Step() ? st.Int(0) : 0;
}

int64_t Database::AddUser(const std::string& name, const std::string& passwordHash, int auth, int permission,
                          const std::string& remark) {
    Statement st(m_db, "INSERT INTO users (name, password_hash, auth, permission, remark) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.Bind(1, name).Bind(2, passwordHash).Bind(3, static_cast<int64_t>(auth));
    st.Bind(4, static_cast<int64_t>(permission)).Bind(5, remark);
    st.Run();
    // The value belongs to the connection and changes with the next insert, so it is read straight
    // after the statement.
    return sqlite3_last_insert_rowid(m_db);
}

// Leaves name, auth and password hash alone. An unknown id matches no row and changes nothing.
void Database::SetUserInfo(int64_t id, const std::string& remark, int permission) {
    Statement st(m_db, "UPDATE users SET remark = ?2, permission = ?3 WHERE id = ?1");
    st.Bind(1, id).Bind(2, remark).Bind(3, static_cast<int64_t>(permission));
    st.Run();
}

void Database::SetPasswordHash(int64_t id, const std::string& passwordHash) {
    Statement st(m_db, "UPDATE users SET password_hash = ?2 WHERE id = ?1");
    st.Bind(1, id).Bind(2, passwordHash);
    st.Run();
}

// The user's rows in contacts go too, through the cascade.
void Database::RemoveUser(int64_t id) {
    Statement st(m_db, "DELETE FROM users WHERE id = ?1");
    st.Bind(1, id);
    st.Run();
}

// Serial numbers compare byte by byte, unlike user names: "ab1" and "AB1" are two boxes.
std::optional<BoxRow> Database::FindBox(const std::string& sn) {
    Statement st(m_db, Sql("SELECT ", kBoxColumns, " FROM boxes WHERE sn = ?1").c_str());
    st.Bind(1, sn);
    if (!st.Step()) return std::nullopt;
    return ReadBox(st);
}

std::vector<BoxRow> Database::Boxes() {
    Statement st(m_db, Sql("SELECT ", kBoxColumns, " FROM boxes ORDER BY id").c_str());
    std::vector<BoxRow> rows;
    while (st.Step()) rows.push_back(ReadBox(st));
    return rows;
}

std::vector<BoxRow> Database::BoxesOf(int64_t userId) {
    Statement st(m_db,
                 "SELECT b.id, b.sn, b.alias, b.remark, b.server_ip FROM boxes b"
                 " JOIN contacts c ON c.box_id = b.id WHERE c.user_id = ?1 ORDER BY b.id");
    st.Bind(1, userId);
    std::vector<BoxRow> rows;
    while (st.Step()) rows.push_back(ReadBox(st));
    return rows;
}

int64_t Database::AddBox(const std::string& sn, const std::string& alias, const std::string& remark) {
    Statement st(m_db, "INSERT INTO boxes (sn, alias, remark) VALUES (?1, ?2, ?3)");
    st.Bind(1, sn).Bind(2, alias).Bind(3, remark);
    st.Run();
    return sqlite3_last_insert_rowid(m_db);
}

// Overwrites all three columns, so a caller that changes one must pass the current values of the
// others. An unset serverIp clears the column to NULL.
void Database::SetBox(int64_t id, const std::string& alias, const std::string& remark,
                      const std::optional<std::string>& serverIp) {
    Statement st(m_db, "UPDATE boxes SET alias = ?2, remark = ?3, server_ip = ?4 WHERE id = ?1");
    st.Bind(1, id).Bind(2, alias).Bind(3, remark);
    if (serverIp) {
        st.Bind(4, *serverIp);
    } else {
        st.BindNull(4);
    }
    st.Run();
}

void Database::RemoveBox(int64_t id) {
    Statement st(m_db, "DELETE FROM boxes WHERE id = ?1");
    st.Bind(1, id);
    st.Run();
}

bool Database::IsContact(int64_t userId, int64_t boxId) {
    Statement st(m_db, "SELECT 1 FROM contacts WHERE user_id = ?1 AND box_id = ?2");
    st.Bind(1, userId).Bind(2, boxId);
    return st.Step();
}

// Both directions may be repeated: adding an existing pair is ignored and deleting a missing one
// matches nothing. OR IGNORE does not cover foreign keys, so both ids must exist when adding.
void Database::SetContact(int64_t userId, int64_t boxId, bool contact) {
    Statement st(m_db, contact ? "INSERT OR IGNORE INTO contacts (user_id, box_id) VALUES (?1, ?2)"
                               : "DELETE FROM contacts WHERE user_id = ?1 AND box_id = ?2");
    st.Bind(1, userId).Bind(2, boxId);
    st.Run();
}

std::vector<std::pair<BoxRow, bool>> Database::BoxesWithContact(int64_t userId) {
    Statement st(m_db,
                 "SELECT b.id, b.sn, b.alias, b.remark, b.server_ip,"
                 " EXISTS (SELECT 1 FROM contacts c WHERE c.box_id = b.id AND c.user_id = ?1)"
                 " FROM boxes b ORDER BY b.id");
    st.Bind(1, userId);
    std::vector<std::pair<BoxRow, bool>> rows;
    while (st.Step()) rows.emplace_back(ReadBox(st), st.Int(5) != 0);
    // ReadBox() takes columns 0 to 4, which leaves the EXISTS result in column 5.
    return rows;
}

std::vector<std::pair<UserRow, bool>> Database::UsersWithContact(int64_t boxId) {
    Statement st(m_db,
                 "SELECT u.id, u.name, u.password_hash, u.auth, u.permission, u.remark,"
                 " EXISTS (SELECT 1 FROM contacts c WHERE c.user_id = u.id AND c.box_id = ?1)"
                 " FROM users u WHERE u.auth = 1 ORDER BY u.id");
    st.Bind(1, boxId);
    std::vector<std::pair<UserRow, bool>> rows;
    while (st.Step()) rows.emplace_back(ReadUser(st), st.Int(6) != 0);
    // The six user columns fill 0 to 5, so the EXISTS flag is column 6.
    return rows;
}

// IMMEDIATE takes the write lock at once, so the group cannot fail halfway on an upgrade from
// reading to writing. SQLite does not nest BEGIN, so only one Transaction may be open per
// Database.
Database::Transaction::Transaction(Database& db) : m_db(db) {
    m_db.Exec("BEGIN IMMEDIATE");
}

// An exception leaving a destructor would end the program, so a failed ROLLBACK is swallowed.
Database::Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Database::Transaction::Commit() {
    m_db.Exec("COMMIT");
    // Set only after COMMIT has returned; if it throws, the destructor still rolls back.
    m_done = true;
}
