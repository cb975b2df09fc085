// The player's preferences: a small key-value store kept in <dataDir>/prefs.sqlite3.
//
// Every row carries an HMAC tag, so a value edited by hand (or damaged on disk) reads as
// the game's default instead of being trusted. Writes go straight to disk, one autocommitted
// statement each, so a crash or a kill never loses a completed write. Nothing here throws or
// crashes: each failure is logged and the store falls back to something safe, keeping the
// old data on disk (an unreadable file is moved aside, never deleted). A file counts as
// unreadable unless it passes SQLite's full integrity check and holds the store's own table
// and nothing else, so no SQL that comes with a file ever runs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefStore {
public:
    // Opens or creates <dataDir>/prefs.sqlite3 (the directory is created with mode 0700 when
    // missing, the file gets mode 0600). keyBase64 is the packaged HMAC key: standard base64
    // of at least 32 bytes, padding optional, surrounding whitespace ignored. When the
    // environment variable ENGINE_PREFS_KEY is set it replaces keyBase64.
    // Never fails: on trouble it logs and runs on an in-memory store for this run (see
    // InMemoryOnly()). Returns nullptr only if memory cannot be allocated.
    static std::unique_ptr<PrefStore> Open(const std::string& dataDir, const std::string& keyBase64);

    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;
    ~PrefStore();  // flushes, checkpoints and closes

    // A key that was never written, was written with the other type, or whose stored row
    // fails its integrity check reads as defaultValue.
    int32_t GetInt(const std::string& key, int32_t defaultValue);
    void SetInt(const std::string& key, int32_t value);
    std::string GetString(const std::string& key, const std::string& defaultValue);
    void SetString(const std::string& key, const std::string& value);
    // True when the key holds a valid value of either type.
    bool HasKey(const std::string& key);

    // Retries writes that failed earlier, then checkpoints the write-ahead log.
    void Checkpoint();

    bool InMemoryOnly() const { return db_ == nullptr; }
    const std::string& Path() const { return path_; }

private:
    enum class State : uint8_t { Absent, Invalid, Int, Text };
    struct Entry {
        State state = State::Absent;
        int32_t intValue = 0;
        std::string text;
    };
    enum class OpenResult { Ok, Broken, Failed };

    PrefStore() = default;

    void Start(const std::string& dataDir, const std::string& keyBase64);
    OpenResult OpenDatabase(std::string& reason);
    void Harden();
    OpenResult Examine(bool& fresh, std::string& reason);
    bool PrepareStatements(std::string& reason);
    bool MoveAside(std::string& brokenPath, std::string& reason);
    void CloseDatabase();

    // The cached entry for key, loading it from disk on first use. nullptr when the key is
    // unknown in memory and could not be read.
    const Entry* Find(const std::string& key);
    bool ReadRow(const std::string& key, Entry& entry);
    void Store(const std::string& key, Entry entry);
    // Writes every pending entry; stops at the first failure. True when none is left.
    bool Flush();
    bool WriteRow(const std::string& key, const Entry& entry, int& rc);
    void Tag(const std::string& key, const Entry& entry, unsigned char out[32]) const;

    std::string path_;
    std::vector<unsigned char> key_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* selectStmt_ = nullptr;
    sqlite3_stmt* upsertStmt_ = nullptr;
    std::unordered_map<std::string, Entry> cache_;
    std::map<std::string, Entry> pending_;  // written in memory, not yet on disk
    bool writeFailing_ = false;
    bool readFailing_ = false;
};

// Process-wide access for game code: the app installs the store it opened.
class Prefs {
public:
    static void Install(PrefStore* store);  // nullptr uninstalls
    static PrefStore* Current();
    static int32_t GetInt(const std::string& key, int32_t defaultValue);  // default when none installed
    static void SetInt(const std::string& key, int32_t value);            // no-op when none installed
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetString(const std::string& key, const std::string& value);
};

}  // namespace eng
