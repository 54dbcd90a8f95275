#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

struct UserRow {
    int64_t id = 0;
    std::string name;
    std::string passwordHash;
    int auth = 1;  // 0 administrator, 1 ordinary user
    int permission = 0;
    std::string remark;
};

struct BoxRow {
    int64_t id = 0;
    std::string sn;
    std::string alias;
    std::string remark;
    std::optional<std::string> serverIp;  // unset: the server's default VPN server address
};

// The lasting state: accounts, boxes and the associations between them, in one SQLite file.
// Not thread-safe; the service serialises all calls.
class Database {
public:
    // Opens or creates the file (mode 0600) and its tables. Throws std::runtime_error.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::optional<UserRow> FindUser(const std::string& name);
    std::optional<UserRow> FindUser(int64_t id);
    std::vector<UserRow> Users(int auth);
    int64_t CountUsers(int auth);
    int64_t AddUser(const std::string& name, const std::string& passwordHash, int auth, int permission,
                    const std::string& remark);
    void SetUserInfo(int64_t id, const std::string& remark, int permission);
    void SetPasswordHash(int64_t id, const std::string& passwordHash);
    void RemoveUser(int64_t id);

    std::optional<BoxRow> FindBox(const std::string& sn);
    std::vector<BoxRow> Boxes();
    std::vector<BoxRow> BoxesOf(int64_t userId);
    int64_t AddBox(const std::string& sn, const std::string& alias, const std::string& remark);
    void SetBox(int64_t id, const std::string& alias, const std::string& remark,
                const std::optional<std::string>& serverIp);
    void RemoveBox(int64_t id);

    bool IsContact(int64_t userId, int64_t boxId);
    void SetContact(int64_t userId, int64_t boxId, bool contact);
    // Every box, with whether it is associated with the user.
    std::vector<std::pair<BoxRow, bool>> BoxesWithContact(int64_t userId);
    // Every ordinary user, with whether it is associated with the box.
    std::vector<std::pair<UserRow, bool>> UsersWithContact(int64_t boxId);

    // All-or-nothing group of changes; rolls back unless Commit() was called.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        void Commit();

    private:
        Database& m_db;
        bool m_done = false;
    };

private:
    void Exec(const char* sql);

    sqlite3* m_db = nullptr;
};
