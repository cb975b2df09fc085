#include "platform/prefs/pref_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/app.h"
#include "engine/core/log.h"

namespace eng {

namespace {

constexpr const char* kFileName = "prefs.sqlite3";
constexpr const char* kKeyVariable = "ENGINE_PREFS_KEY";
constexpr size_t kMinKeyBytes = 32;
constexpr int kFormatVersion = 1;
// Long enough to ride out another process's checkpoint, short enough not to stall a frame
// when something holds the database for real.
constexpr int kBusyTimeoutMs = 50;
constexpr unsigned char kKindInt = 1;
constexpr unsigned char kKindText = 2;

// The store's whole schema. SQLite keeps this text as it is in the file's schema table, where
// it must reappear byte for byte; the table has no rowids, so it has no separate key index.
constexpr const char* kTableName = "prefs";
constexpr const char* kTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, ival INTEGER, sval TEXT, tag BLOB)"
    " WITHOUT ROWID";
constexpr const char* kSelectSql = "SELECT kind, ival, sval, tag FROM prefs WHERE key = ?1";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, kind, ival, sval, tag) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival,"
    " sval = excluded.sval, tag = excluded.tag";

PrefStore* gCurrent = nullptr;

bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Key names go into log lines; keep those lines on one line and readable.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '\'' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '\'';
    return out;
}

// What a schema entry is, for a log line; a file can put anything in the type column.
std::string EntryKind(const std::string& type) {
    for (const char* known : {"table", "index", "view", "trigger"}) {
        if (type == known) return type;
    }
    return Str("schema entry of type ", Printable(type));
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Str(text, " (", rc, ")");
}

// Resets and clears a statement when leaving scope, so every path leaves it reusable.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementUse() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* stmt_;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int PrepareResult() const { return rc_; }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int bytes = sqlite3_column_bytes(stmt, column);
    if (!text || bytes <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), size_t(bytes));
}

// Runs a statement expected to give a single text or integer row. rc receives the result
// of the first failing call, SQLITE_OK otherwise.
bool QueryText(sqlite3* db, const char* sql, std::string& out, int& rc) {
    Statement stmt(db, sql);
    rc = stmt.PrepareResult();
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(stmt.Get());
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        out.clear();
        return rc == SQLITE_OK;
    }
    out = ColumnText(stmt.Get(), 0);
    rc = SQLITE_OK;
    return true;
}

bool QueryInt(sqlite3* db, const char* sql, int64_t& out, int& rc) {
    Statement stmt(db, sql);
    rc = stmt.PrepareResult();
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(stmt.Get());
    if (rc != SQLITE_ROW) return false;
    out = sqlite3_column_int64(stmt.Get(), 0);
    rc = SQLITE_OK;
    return true;
}

// The first finding of an integrity check, without the heading that names the database, so
// the log line stays short whatever else is wrong with the file.
std::string_view FirstProblem(std::string_view report) {
    constexpr size_t kMaxBytes = 200;
    while (report.starts_with("***")) {
        size_t end = report.find('\n');
        if (end == std::string_view::npos) break;
        report.remove_prefix(end + 1);
    }
    return report.substr(0, std::min({report.find('\n'), kMaxBytes, report.size()}));
}

std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// Decodes the HMAC key. Never logs the key itself, only what is wrong with it.
bool DecodeKey(std::string_view base64, std::vector<unsigned char>& out, std::string& reason) {
    std::string_view text = TrimSpace(base64);
    if (text.empty()) {
        reason = "the key is empty";
        return false;
    }
    std::vector<unsigned char> bin(text.size() / 4 * 3 + 3);
    size_t length = 0;
    bool decoded = false;
    for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        if (sodium_base642bin(bin.data(), bin.size(), text.data(), text.size(), nullptr, &length,
                              nullptr, variant) == 0) {
            decoded = true;
            break;
        }
    }
    if (!decoded) {
        sodium_memzero(bin.data(), bin.size());
        reason = "the key is not valid base64";
        return false;
    }
    if (length < kMinKeyBytes) {
        sodium_memzero(bin.data(), bin.size());
        reason = Str("the key has ", length, " bytes, at least ", kMinKeyBytes, " are needed");
        return false;
    }
    out.assign(bin.begin(), bin.begin() + std::ptrdiff_t(length));
    sodium_memzero(bin.data(), bin.size());
    return true;
}

void PutLe32(unsigned char out[4], uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

// Creates dir and any missing parents with mode 0700; the reason names the part that failed.
bool MakeDirectories(const std::string& dir, std::string& reason) {
    std::string failed;
    if (App::MakeDirs(dir, &failed)) return true;
    if (errno == ENOTDIR && !failed.empty()) reason = Str(Printable(failed), " exists and is not a directory");
    else reason = Str("cannot create ", Printable(failed.empty() ? dir : failed), ": ", std::strerror(errno));
    return false;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Renames without ever replacing an existing file, so nothing set aside earlier is lost.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    char buf[32] = "00000000T000000Z";
    if (gmtime_r(&now, &tm)) std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& dataDir, const std::string& keyBase64) {
    std::unique_ptr<PrefStore> store;
    try {
        store.reset(new PrefStore());
        store->path_ = (std::filesystem::path(dataDir) / kFileName).string();
        store->Start(dataDir, keyBase64);
    } catch (...) {
        // Only allocation can fail here; whatever was built is still usable in memory.
        if (store) store->CloseDatabase();
        try {
            Log::Error("Prefs: out of memory while opening the preference store");
        } catch (...) {
        }
    }
    return store;
}

void PrefStore::Start(const std::string& dataDir, const std::string& keyBase64) {
    static const bool sodiumReady = sodium_init() >= 0;
    if (!sodiumReady) {
        Log::Error("Prefs: libsodium failed to initialise; preferences are kept in memory for this run");
        return;
    }

    const char* fromEnv = std::getenv(kKeyVariable);
    std::string reason;
    if (!DecodeKey(fromEnv ? std::string_view(fromEnv) : std::string_view(keyBase64), key_, reason)) {
        Log::Error("Prefs: the preference key", fromEnv ? Str(" from ", kKeyVariable) : std::string(),
                   " is unusable (", reason, "); preferences are kept in memory for this run and ",
                   Printable(path_), " is left untouched");
        return;
    }
    if (dataDir.empty()) {
        Log::Error("Prefs: no data directory was given; preferences are kept in memory for this run");
        return;
    }
    if (!MakeDirectories(dataDir, reason)) {
        Log::Error("Prefs: ", reason, "; preferences are kept in memory for this run");
        return;
    }

    OpenResult result = OpenDatabase(reason);
    if (result == OpenResult::Broken) {
        CloseDatabase();
        std::string brokenPath;
        std::string moveReason;
        if (!MoveAside(brokenPath, moveReason)) {
            Log::Error("Prefs: ", Printable(path_), " cannot be read (", reason,
                       ") and cannot be moved aside (", moveReason,
                       "); preferences are kept in memory for this run");
            return;
        }
        Log::Warning("Prefs: ", Printable(path_), " cannot be read (", reason, "); moved it to ",
                     Printable(brokenPath), " and started a fresh preference store");
        result = OpenDatabase(reason);
    }
    if (result != OpenResult::Ok) {
        CloseDatabase();
        Log::Error("Prefs: cannot open ", Printable(path_), " (", reason,
                   "); preferences are kept in memory for this run");
    }
}

PrefStore::OpenResult PrefStore::OpenDatabase(std::string& reason) {
    // Create the file ourselves so it is private to the player from the start; SQLite gives
    // its -wal and -shm companions the same mode.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return OpenResult::Failed;
    }
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    // Anything that is not an SQLite file is set aside before SQLite gets to touch it or
    // its companions. (An empty file is a store that never got its first table.)
    static constexpr char kMagic[] = "SQLite format 3";
    char header[sizeof kMagic] = {};
    bool foreign = regular && st.st_size > 0 &&
                   (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header) ||
                    std::memcmp(header, kMagic, sizeof kMagic) != 0);
    ::close(fd);
    if (!regular) {
        reason = "not a regular file";
        return OpenResult::Failed;
    }
    if (foreign) {
        reason = "not an SQLite database";
        return OpenResult::Broken;
    }

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        reason = ErrorText(db_, rc);
        return IsCorruption(rc) ? OpenResult::Broken : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Harden();
    if (sqlite3_db_readonly(db_, "main") == 1) {
        reason = "the file is read-only";
        return OpenResult::Failed;
    }

    // While the file is still under suspicion, closing must not fold its log into it: a file
    // that gets moved aside keeps the bytes it had.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool fresh = false;
    OpenResult examined = Examine(fresh, reason);
    if (examined != OpenResult::Ok) return examined;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    std::string mode;
    if (!QueryText(db_, "PRAGMA journal_mode = WAL", mode, rc)) {
        reason = ErrorText(db_, rc);
        return OpenResult::Failed;
    }
    if (sqlite3_stricmp(mode.c_str(), "wal") != 0) {
        Log::Warning("Prefs: the write-ahead log is not available for ", Printable(path_),
                     "; using journal mode ", Printable(mode));
    }
    rc = sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reason = ErrorText(db_, rc);
        return OpenResult::Failed;
    }
    if (fresh) {
        const std::string create =
            Str("BEGIN IMMEDIATE;", kTableSql, ";PRAGMA user_version = ", kFormatVersion, ";COMMIT;");
        rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            reason = ErrorText(db_, rc);
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return OpenResult::Failed;
        }
    }
    return PrepareStatements(reason) ? OpenResult::Ok : OpenResult::Failed;
}

// Nothing a file brings with it may run. The schema check in Examine() refuses any file holding
// a trigger, a view or anything else the store does not create; these settings keep whatever
// might get past it inert, and stop SQL on this connection from damaging the file.
void PrefStore::Harden() {
    struct Setting {
        int op;
        int value;
        const char* name;
    };
    static constexpr Setting kSettings[] = {
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers off"},
#ifdef SQLITE_DBCONFIG_DEFENSIVE  // SQLite 3.26
        {SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive mode"},
#endif
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA  // SQLite 3.31
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "untrusted schema"},
#endif
#ifdef SQLITE_DBCONFIG_ENABLE_VIEW  // SQLite 3.35
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views off"},
#endif
    };
    for (const Setting& setting : kSettings) {
        int now = -1;
        int rc = sqlite3_db_config(db_, setting.op, setting.value, &now);
        // A library older than its header lacks the newer settings; the schema check still
        // keeps foreign SQL out, so the store runs on without them.
        if (rc != SQLITE_OK || now != setting.value) {
            Log::Warning("Prefs: SQLite refused the setting '", setting.name, "' for ", Printable(path_), ": ",
                         ErrorText(db_, rc));
        }
    }
}

PrefStore::OpenResult PrefStore::Examine(bool& fresh, std::string& reason) {
    int rc = SQLITE_OK;
    auto failure = [&](int code) {
        reason = ErrorText(db_, code);
        return IsCorruption(code) ? OpenResult::Broken : OpenResult::Failed;
    };

    std::string encoding;
    if (!QueryText(db_, "PRAGMA encoding", encoding, rc)) return failure(rc);
    int64_t version = 0;
    if (!QueryInt(db_, "PRAGMA user_version", version, rc)) return failure(rc);

    // The store's own table, exactly as it creates it, and nothing else: SQL in a file (a
    // trigger above all) would otherwise run with every write, and a table of another layout
    // would store and find rows by other rules.
    Statement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
    if (schema.PrepareResult() != SQLITE_OK) return failure(schema.PrepareResult());
    bool anyEntry = false;
    bool sawTable = false;
    bool ownTable = false;
    std::string foreign;
    while ((rc = sqlite3_step(schema.Get())) == SQLITE_ROW) {
        anyEntry = true;
        const std::string type = ColumnText(schema.Get(), 0);
        const std::string name = ColumnText(schema.Get(), 1);
        if (type == "table" && name == kTableName) {
            ownTable = !sawTable && ColumnText(schema.Get(), 2) == kTableName &&
                       ColumnText(schema.Get(), 3) == kTableSql;
            sawTable = true;
        } else if (foreign.empty()) {
            foreign = Str("unexpected ", EntryKind(type), " ", Printable(name), " in the file");
        }
    }
    if (rc != SQLITE_DONE) return failure(rc);

    if (version == 0 && !anyEntry) {
        fresh = true;
    } else if (version != kFormatVersion) {
        reason = Str("unknown format version ", version);
        return OpenResult::Broken;
    } else if (sqlite3_stricmp(encoding.c_str(), "UTF-8") != 0) {
        reason = Str("unexpected text encoding ", Printable(encoding));
        return OpenResult::Broken;
    } else if (!ownTable) {
        reason = sawTable ? "the prefs table has an unexpected layout" : "the prefs table is missing";
        return OpenResult::Broken;
    } else if (!foreign.empty()) {
        reason = foreign;
        return OpenResult::Broken;
    }

    // Only now, with the schema known to be the store's own: the check reads every row. The
    // full check, not the quick one: only it finds rows out of key order (two rows under one
    // key, say), where a lookup and a write reach different rows and writes get lost. On a
    // store this small it adds a fraction of a millisecond to the open (bench/prefs_bench.cpp).
    std::string check;
    if (!QueryText(db_, "PRAGMA integrity_check", check, rc)) return failure(rc);
    if (check != "ok") {
        reason = Str("the integrity check failed: ", Printable(FirstProblem(check)));
        return OpenResult::Broken;
    }
    return OpenResult::Ok;
}

bool PrefStore::PrepareStatements(std::string& reason) {
    int rc = sqlite3_prepare_v3(db_, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT, &selectStmt_, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db_, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsertStmt_, nullptr);
    }
    if (rc != SQLITE_OK) {
        reason = ErrorText(db_, rc);
        return false;
    }
    return true;
}

bool PrefStore::MoveAside(std::string& brokenPath, std::string& reason) {
    const std::string stamp = UtcStamp();
    std::string base;
    for (int n = 0;; ++n) {
        if (n == 1000) {
            reason = "no free name to move it to";
            return false;
        }
        base = path_ + ".broken-" + stamp + (n == 0 ? std::string() : Str("-", n));
        if (!Exists(base) && !Exists(base + "-wal") && !Exists(base + "-shm")) break;
    }
    // The log goes first: a fresh store must never pick up the old file's log.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        std::string from = path_ + suffix;
        if (!Exists(from)) continue;
        if (!RenameNoReplace(from, base + suffix)) {
            reason = Str("renaming ", Printable(from), ": ", std::strerror(errno));
            return false;
        }
    }
    brokenPath = base;
    return true;
}

void PrefStore::CloseDatabase() {
    sqlite3_finalize(selectStmt_);
    sqlite3_finalize(upsertStmt_);
    selectStmt_ = nullptr;
    upsertStmt_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

PrefStore::~PrefStore() {
    try {
        if (db_) {
            Checkpoint();
            if (!pending_.empty()) {
                std::string keys;
                for (const auto& [key, entry] : pending_) keys += (keys.empty() ? "" : ", ") + Printable(key);
                Log::Warning("Prefs: ", pending_.size(), " change(s) could not be saved to ",
                             Printable(path_), " before closing: ", keys);
            }
        }
    } catch (...) {
    }
    CloseDatabase();
    if (!key_.empty()) sodium_memzero(key_.data(), key_.size());
}

// ---------------------------------------------------------------------------------------------
// Reading

const PrefStore::Entry* PrefStore::Find(const std::string& key) {
    if (key.size() > INT32_MAX) return nullptr;
    auto it = cache_.find(key);
    if (it != cache_.end()) return &it->second;
    if (!db_) return nullptr;
    Entry entry;
    if (!ReadRow(key, entry)) return nullptr;
    return &cache_.emplace(key, std::move(entry)).first->second;
}

bool PrefStore::ReadRow(const std::string& key, Entry& entry) {
    StatementUse use(selectStmt_);
    int rc = sqlite3_bind_text(selectStmt_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(selectStmt_);
    if (rc == SQLITE_DONE) {
        entry.state = State::Absent;
        readFailing_ = false;
        return true;
    }
    if (rc != SQLITE_ROW) {
        if (!readFailing_) {
            Log::Warning("Prefs: cannot read ", Printable(key), " from ", Printable(path_), ": ",
                         ErrorText(db_, rc), "; using the default for now");
            readFailing_ = true;
        }
        return false;
    }
    readFailing_ = false;

    bool wellFormed = sqlite3_column_type(selectStmt_, 0) == SQLITE_INTEGER &&
                      sqlite3_column_type(selectStmt_, 3) == SQLITE_BLOB &&
                      sqlite3_column_bytes(selectStmt_, 3) == crypto_auth_hmacsha256_BYTES;
    int64_t kind = sqlite3_column_int64(selectStmt_, 0);
    if (wellFormed && kind == kKindInt) {
        int64_t value = sqlite3_column_int64(selectStmt_, 1);
        wellFormed = sqlite3_column_type(selectStmt_, 1) == SQLITE_INTEGER && value >= INT32_MIN &&
                     value <= INT32_MAX;
        entry.state = State::Int;
        entry.intValue = int32_t(value);
    } else if (wellFormed && kind == kKindText) {
        wellFormed = sqlite3_column_type(selectStmt_, 2) == SQLITE_TEXT;
        entry.state = State::Text;
        entry.text = ColumnText(selectStmt_, 2);
    } else {
        wellFormed = false;
    }
    if (wellFormed) {
        unsigned char expected[crypto_auth_hmacsha256_BYTES];
        Tag(key, entry, expected);
        wellFormed = crypto_verify_32(expected, static_cast<const unsigned char*>(
                                                    sqlite3_column_blob(selectStmt_, 3))) == 0;
    }
    if (!wellFormed) {
        // Cached as invalid, so this warns once per key until the game writes the key again.
        entry = Entry{State::Invalid, 0, {}};
        Log::Warning("Prefs: the stored value of ", Printable(key), " in ", Printable(path_),
                     " failed its integrity check; using the default");
    }
    return true;
}

int32_t PrefStore::GetInt(const std::string& key, int32_t defaultValue) {
    try {
        const Entry* entry = Find(key);
        return entry && entry->state == State::Int ? entry->intValue : defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

std::string PrefStore::GetString(const std::string& key, const std::string& defaultValue) {
    try {
        const Entry* entry = Find(key);
        return entry && entry->state == State::Text ? entry->text : defaultValue;
    } catch (...) {
        try {
            return defaultValue;
        } catch (...) {
            return {};
        }
    }
}

bool PrefStore::HasKey(const std::string& key) {
    try {
        const Entry* entry = Find(key);
        return entry && (entry->state == State::Int || entry->state == State::Text);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

void PrefStore::SetInt(const std::string& key, int32_t value) {
    try {
        Store(key, Entry{State::Int, value, {}});
    } catch (...) {
    }
}

void PrefStore::SetString(const std::string& key, const std::string& value) {
    try {
        Store(key, Entry{State::Text, 0, value});
    } catch (...) {
    }
}

void PrefStore::Store(const std::string& key, Entry entry) {
    if (key.size() > INT32_MAX || entry.text.size() > INT32_MAX) {
        Log::Warning("Prefs: ", key.size() > INT32_MAX ? "key" : "value", " too long; not stored");
        return;
    }
    // The cache is updated first so reads see the value whatever happens on disk.
    cache_[key] = entry;
    if (!db_) return;
    pending_[key] = std::move(entry);
    Flush();
}

bool PrefStore::Flush() {
    while (!pending_.empty()) {
        auto it = pending_.begin();
        int rc = SQLITE_OK;
        if (!WriteRow(it->first, it->second, rc)) {
            if (!writeFailing_) {
                Log::Warning("Prefs: cannot save ", Printable(it->first), " to ", Printable(path_), ": ",
                             ErrorText(db_, rc), "; keeping it in memory and retrying later");
                writeFailing_ = true;
            }
            return false;
        }
        pending_.erase(it);
    }
    if (writeFailing_) {
        Log::Info("Prefs: saving to ", Printable(path_), " works again; all changes are saved");
        writeFailing_ = false;
    }
    return true;
}

bool PrefStore::WriteRow(const std::string& key, const Entry& entry, int& rc) {
    unsigned char tag[crypto_auth_hmacsha256_BYTES];
    Tag(key, entry, tag);
    StatementUse use(upsertStmt_);
    sqlite3_stmt* s = upsertStmt_;
    bool isInt = entry.state == State::Int;
    rc = sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, isInt ? kKindInt : kKindText);
    if (rc == SQLITE_OK) rc = isInt ? sqlite3_bind_int(s, 3, entry.intValue) : sqlite3_bind_null(s, 3);
    if (rc == SQLITE_OK) {
        rc = isInt ? sqlite3_bind_null(s, 4)
                   : sqlite3_bind_text(s, 4, entry.text.data(), int(entry.text.size()), SQLITE_STATIC);
    }
    if (rc == SQLITE_OK) rc = sqlite3_bind_blob(s, 5, tag, sizeof tag, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
        return true;
    }
    return false;
}

// HMAC-SHA256 over "prefs-v1" | key length (LE32) | key | kind | value, where an int value is
// LE32 and a text value is its length (LE32) followed by its bytes.
void PrefStore::Tag(const std::string& key, const Entry& entry, unsigned char out[32]) const {
    static constexpr unsigned char kDomain[] = {'p', 'r', 'e', 'f', 's', '-', 'v', '1'};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key_.data(), key_.size());
    crypto_auth_hmacsha256_update(&state, kDomain, sizeof kDomain);
    unsigned char word[4];
    PutLe32(word, uint32_t(key.size()));
    crypto_auth_hmacsha256_update(&state, word, 4);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    unsigned char kind = entry.state == State::Int ? kKindInt : kKindText;
    crypto_auth_hmacsha256_update(&state, &kind, 1);
    if (entry.state == State::Int) {
        PutLe32(word, uint32_t(entry.intValue));
        crypto_auth_hmacsha256_update(&state, word, 4);
    } else {
        PutLe32(word, uint32_t(entry.text.size()));
        crypto_auth_hmacsha256_update(&state, word, 4);
        crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(entry.text.data()),
                                      entry.text.size());
    }
    crypto_auth_hmacsha256_final(&state, out);
    sodium_memzero(&state, sizeof state);
}

void PrefStore::Checkpoint() {
    try {
        if (!db_) return;
        if (!Flush()) return;
        int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // Busy only means another connection is using the log; the next checkpoint catches up.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
            Log::Warning("Prefs: checkpoint of ", Printable(path_), " failed: ", ErrorText(db_, rc));
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Process-wide access

void Prefs::Install(PrefStore* store) { gCurrent = store; }
PrefStore* Prefs::Current() { return gCurrent; }

int32_t Prefs::GetInt(const std::string& key, int32_t defaultValue) {
    return gCurrent ? gCurrent->GetInt(key, defaultValue) : defaultValue;
}

void Prefs::SetInt(const std::string& key, int32_t value) {
    if (gCurrent) gCurrent->SetInt(key, value);
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    if (gCurrent) return gCurrent->GetString(key, defaultValue);
    try {
        return defaultValue;
    } catch (...) {
        return {};
    }
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    if (gCurrent) gCurrent->SetString(key, value);
}

}  // namespace eng
