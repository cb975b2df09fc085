// Preference store: round trips, crash safety, tamper detection and every fallback path.
#include "platform/prefs/pref_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

// Bytes 0..31: the key every test opens the store with unless it says otherwise.
const std::string kTestKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// Bytes 100..131: a different, equally valid key.
const std::string kOtherKey = "ZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+f4CBgoM=";

// Reads in binary mode, so NUL bytes and line ends come back unchanged. A path that cannot be
// opened yields an empty string, the same as an empty file, so tests that need the file to exist
// check that separately.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole file, or creates it, but does not create its directory: a test that calls
// this before any store has been opened must make dir_ first. Stream errors are not reported.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A second, independent connection to the store's file, for looking at and meddling with it.
class RawDb {
public:
    // SQLITE_OPEN_CREATE lets the damage cases delete the store's file and build a new one through
    // this class. The result of opening is not checked here; a connection that cannot be used
    // shows up as an error code from Exec or "<error>" from Query.
    explicit RawDb(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Waits up to two seconds for a lock held by the store's connection instead of failing at
        // once with a busy error.
        sqlite3_busy_timeout(db_, 2000);
    }
    // Closing matters to the tests: when this is the last connection to a database in write-ahead
    // mode, SQLite folds the log into the main file and deletes it. That is why raw connections
    // sit in their own scopes, or are temporaries, before the file's bytes are read.
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons, stops at the first that fails and returns
    // its code. Rows are discarded.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // First column of the first row as text; "<none>" when there is no row.
    std::string Query(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        // Stays in place when the statement does not compile or the step ends in anything but a
        // row or a normal finish, so an error can't be mistaken for an empty table.
        std::string result = "<error>";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                // The text is copied before the statement is finalized, since SQLite's pointer
                // dies with it. The length comes from sqlite3_column_bytes, called after
                // sqlite3_column_text so that it measures the converted text; a NULL column
                // becomes an empty string.
                result.assign(text ? reinterpret_cast<const char*>(text) : "",
                              size_t(sqlite3_column_bytes(stmt, 0)));
            } else if (rc == SQLITE_DONE) {
                result = "<none>";
            }
        }
        // Also reached when preparing failed; finalizing a null statement does nothing.
        sqlite3_finalize(stmt);
        return result;
    }
    sqlite3* Get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own temporary directory, an environment without a key override and a record
// of what was logged. OpenStore, DbPath and BrokenFiles read dir_ when called, so a test switches
// to another store just by assigning dir_.
class PrefsFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "prefs-test-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the buffer must be writable and pattern holds
        // the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The directory is only named here, not created: creating it is the job of
        // PrefStore::Open, and FileLayout checks the mode it gets.
        dir_ = root_ + "/data";
        // The variable takes precedence over the key passed to Open, so a value left in the
        // developer's shell would change the outcome of these tests. It is remembered here, then
        // removed, and TearDown puts it back.
        if (const char* key = std::getenv("ENGINE_PREFS_KEY")) savedEnvKey_ = key;
        unsetenv("ENGINE_PREFS_KEY");
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
        // It is installed before a store is opened, so messages from opening are recorded too.
        Log::SetSink([this](LogLevel level, const std::string& text, bool) { logged_.push_back({level, text}); });
    }

    void TearDown() override {
        // Stores local to the test body are already gone by now, so whatever they logged while
        // closing has been recorded.
        Log::SetSink({});
        // Prefs is given a raw pointer to a store owned by the test body, which has ended.
        // Clearing it keeps a dead pointer from reaching the next test.
        Prefs::Install(nullptr);
        if (savedEnvKey_) {
            setenv("ENGINE_PREFS_KEY", savedEnvKey_->c_str(), 1);
        } else {
            unsetenv("ENGINE_PREFS_KEY");
        }
        std::error_code ec;
        // DirectoryIsReadOnly takes away write permission and may stop early on a failure; without
        // giving it back, the entries inside could not be deleted. The error_code forms keep
        // cleanup from throwing when dir_ does not exist or is an empty path.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // A null result is reported but does not stop the test, because the assertion has to work in a
    // function that returns a value. Callers dereference the result directly, so a null store
    // would crash right after the reported failure.
    std::unique_ptr<PrefStore> OpenStore(const std::string& key = kTestKey) {
        auto store = PrefStore::Open(dir_, key);
        EXPECT_NE(store, nullptr);
        return store;
    }
    std::string DbPath() const { return dir_ + "/prefs.sqlite3"; }

    int Count(LogLevel level) const {
        int n = 0;
        // Parsed as n += (l == level), adding one for each matching entry.
        for (const auto& [l, text] : logged_) n += l == level;
        return n;
    }
    // Keeps the order of logging, which lets tests say which warning came first.
    std::vector<std::string> Texts(LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& [l, text] : logged_) {
            if (l == level) out.push_back(text);
        }
        return out;
    }
    // Searches every level, not just warnings, so a key or stored value that leaks into a
    // low-level message is found as well.
    bool AnyLogContains(const std::string& needle) const {
        for (const auto& [l, text] : logged_) {
            if (text.find(needle) != std::string::npos) return true;
        }
        return false;
    }
    void ClearLog() { logged_.clear(); }

    // Files moved aside, without their -wal/-shm companions.
    std::vector<std::string> BrokenFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error_code form, a directory that does not exist gives an empty list instead of
        // an exception.
        for (const auto& entry : fs::directory_iterator(dir_, ec)) {
            std::string name = entry.path().filename().string();
            // Companions carry the moved file's full name plus a suffix, so they match the prefix
            // below as well. Without this filter one moved store with its log and index would
            // count as three.
            bool companion = name.size() > 4 && (name.ends_with("-wal") || name.ends_with("-shm"));
            if (name.starts_with("prefs.sqlite3.broken-") && !companion) out.push_back(entry.path().string());
        }
        // Directory order is unspecified; sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root_;
    std::string dir_;
    // Empty means the variable was not set at all, which differs from being set to an empty
    // string: TearDown unsets it in the first case and restores it in the second.
    std::optional<std::string> savedEnvKey_;
    std::vector<std::pair<LogLevel, std::string>> logged_;
};

// Each group of cases gets its own suite name; they share the fixture.
using PrefsRoundTrip = PrefsFixture;
using PrefsStorage = PrefsFixture;
using PrefsTamper = PrefsFixture;
using PrefsDamagedFile = PrefsFixture;
using PrefsKey = PrefsFixture;
using PrefsFallback = PrefsFixture;
using PrefsWriteFailure = PrefsFixture;
using PrefsCrash = PrefsFixture;
using PrefsFacade = PrefsFixture;

// ---------------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
    // Must be unique within the table, because the Table test compares the number of rows on disk
    // with the number of cases. Keys that differ only in case count as different.
    std::string key;
    std::optional<int32_t> intValue;
    std::string text;  // used when intValue is empty
};

// Covers the ends of the int range, keys that differ only in case, an empty key and an empty text,
// and text holding separators, quotes, SQL or format directives that must come back byte for byte.
// The "bytes" case passes its length of 8 explicitly, since its first and last bytes are NUL and a
// plain C string would end at once.
std::vector<RoundTripCase> RoundTripCases() {
    return {
        {"volume", 80, {}},
        {"int.min", INT32_MIN, {}},
        {"int.max", INT32_MAX, {}},
        {"int.zero", 0, {}},
        {"int.minus.one", -1, {}},
        {"name", std::nullopt, "lower"},
        {"NAME", std::nullopt, "UPPER"},
        {"Name", 7, {}},
        {"empty", std::nullopt, ""},
        {"commas", std::nullopt, "a,b,,c,"},
        {"lines", std::nullopt, "one\ntwo\r\nthree\n"},
        {"unicode", std::nullopt, "Zo\xc3\xab \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xae"},
        {"bytes", std::nullopt, std::string("\0\xff\x01 raw\0", 8)},
        {"quote", std::nullopt, "it's \"quoted\" \\ and %s %n"},
        {"'); DROP TABLE prefs; --", 13, {}},
        {"cl\xc3\xa9.\xc3\xbc", std::nullopt, "accented key"},
        {"", 42, {}},
        {"long", std::nullopt, [] {
             std::string s;
             // Cycles through the alphabet, ending on 'f' because 19999 % 26 is 5. At 20000 bytes
             // the value does not fit in a single 4096-byte page, so SQLite has to spread it over
             // several.
             for (int i = 0; i < 20000; ++i) s += char('a' + i % 26);
             return s;
         }()},
    };
}

// Checks the value and also that reading it as the other type gives the caller's default, never a
// conversion. The defaults 12345 and "default" do not occur in the table, so a lost value can't
// pass by coincidence.
void ExpectRoundTrip(PrefStore& store, const RoundTripCase& c) {
    SCOPED_TRACE("key '" + c.key + "'");
    EXPECT_TRUE(store.HasKey(c.key));
    if (c.intValue) {
        EXPECT_EQ(store.GetInt(c.key, 12345), *c.intValue);
        EXPECT_EQ(store.GetString(c.key, "default"), "default") << "an int read as text";
    } else {
        EXPECT_EQ(store.GetString(c.key, "default"), c.text);
        EXPECT_EQ(store.GetInt(c.key, 12345), 12345) << "text read as an int";
    }
}

TEST_F(PrefsRoundTrip, Table) {
    const auto cases = RoundTripCases();
    {
        auto store = OpenStore();
        // A store that had fallen back to memory would still pass the first loop, so this stops
        // the test before that can mislead.
        ASSERT_FALSE(store->InMemoryOnly());
        for (const auto& c : cases) {
            if (c.intValue) {
                store->SetInt(c.key, *c.intValue);
            } else {
                store->SetString(c.key, c.text);
            }
        }
        // The first pass reads from the store that did the writing; the pass after reopening shows
        // that the same values reached the disk.
        for (const auto& c : cases) ExpectRoundTrip(*store, c);
    }
    auto reopened = OpenStore();
    ASSERT_FALSE(reopened->InMemoryOnly());
    for (const auto& c : cases) ExpectRoundTrip(*reopened, c);
    // One row per key: overwritten, duplicated or case-folded keys would change the count.
    EXPECT_EQ(RawDb(DbPath()).Query("SELECT count(*) FROM prefs"), std::to_string(cases.size()));
    EXPECT_EQ(Count(LogLevel::Warning), 0);
    EXPECT_EQ(Count(LogLevel::Error), 0);
}

TEST_F(PrefsRoundTrip, LastWriteWinsAcrossTypes) {
    {
        auto store = OpenStore();
        store->SetInt("k", 1);
        store->SetInt("k", 2);
        EXPECT_EQ(store->GetInt("k", 0), 2);
        store->SetString("k", "now text");
        // The key now holds text, so the int written before must be gone, not merely hidden behind
        // the newer type. The -5 default tells that apart from the old values 1 and 2.
        EXPECT_EQ(store->GetInt("k", -5), -5);
        EXPECT_EQ(store->GetString("k", ""), "now text");
        store->SetString("t", "first");
        store->SetInt("t", 9);
        // The same switch in the other direction, from text to int.
        EXPECT_EQ(store->GetString("t", "d"), "d");
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("k", -5), -5);
    EXPECT_EQ(store->GetString("k", ""), "now text");
    EXPECT_EQ(store->GetInt("t", 0), 9);
    EXPECT_EQ(Count(LogLevel::Warning), 0);
}

TEST_F(PrefsRoundTrip, UnwrittenKeyReadsDefaultAndWritesNothing) {
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("missing", 7), 7);
        EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
        EXPECT_FALSE(store->HasKey("missing"));
        // Gives a write queued by mistake the chance to land before the rows are counted below.
        store->Checkpoint();
    }
    EXPECT_EQ(RawDb(DbPath()).Query("SELECT count(*) FROM prefs"), "0");
    auto store = OpenStore();
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
}

// ---------------------------------------------------------------------------------------------
// What lands on disk

TEST_F(PrefsStorage, FileLayout) {
    {
        auto store = OpenStore();
        store->SetInt("volume", 3);
        EXPECT_EQ(store->Path(), DbPath());
        // Write-ahead logging: the write sits in the log until a checkpoint or close.
        EXPECT_TRUE(fs::exists(DbPath() + "-wal"));
        // Folding the log in while the store is open must not disturb it; the read after it shows
        // the store still works.
        store->Checkpoint();
        EXPECT_EQ(store->GetInt("volume", 0), 3);
    }
    EXPECT_FALSE(fs::exists(DbPath() + "-wal")) << "closing folds the log into the file";

    struct stat st {};
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RawDb raw(DbPath());
    // Read after the store has closed, through a connection of its own, so this is what the file
    // itself says. Write-ahead mode is recorded in the file, which is why a fresh connection
    // reports "wal" as well.
    EXPECT_EQ(raw.Query("PRAGMA user_version"), "1");
    EXPECT_EQ(raw.Query("PRAGMA journal_mode"), "wal");
    // Joins name, declared type and primary key position for each column. "key TEXT 1" means the
    // first and only key column; 0 marks columns outside the key.
    EXPECT_EQ(raw.Query("SELECT group_concat(name || ' ' || type || ' ' || pk, ', ')"
                        " FROM pragma_table_info('prefs')"),
              "key TEXT 1, kind INTEGER 0, ival INTEGER 0, sval TEXT 0, tag BLOB 0");
    // The wr column is 1 for a table declared WITHOUT ROWID.
    EXPECT_EQ(raw.Query("SELECT wr FROM pragma_table_list WHERE name = 'prefs'"), "1");
    // Kind 1 is an int, 3 is the value written above, and 32 is the length in bytes of an
    // HMAC-SHA256 tag.
    EXPECT_EQ(raw.Query("SELECT kind || ',' || ival || ',' || length(tag) FROM prefs WHERE key = 'volume'"),
              "1,3,32");
}

TEST_F(PrefsStorage, CreatesMissingParentDirectories) {
    // None of the three levels exists yet, so opening has to create the whole chain.
    dir_ = root_ + "/a/b/c";
    auto store = OpenStore();
    ASSERT_FALSE(store->InMemoryOnly());
    store->SetInt("x", 1);
    EXPECT_TRUE(fs::exists(dir_ + "/prefs.sqlite3"));
}

TEST_F(PrefsStorage, LoosePermissionsAreTightened) {
    fs::create_directories(dir_);
    WriteBytes(DbPath(), "");
    // Set explicitly, because the mode the file was created with depends on the umask of whoever
    // runs the tests.
    chmod(DbPath().c_str(), 0644);
    auto store = OpenStore();
    ASSERT_FALSE(store->InMemoryOnly());
    struct stat st {};
    ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(BrokenFiles().empty()) << "an empty file is a new store, not a broken one";
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
}

// The tag layout is part of the file format: tools and later versions must compute the same bytes.
TEST_F(PrefsStorage, TagFollowsFileFormat) {
    {
        auto store = OpenStore();
        store->SetInt("gold", -2);
        store->SetString("name", "Ann");
    }
    // Returns 0 on first use and 1 when the library is already initialised, for example by the
    // store above; only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    unsigned char key[32];
    // These are the bytes that kTestKey encodes, spelled out so that the expected tag does not
    // depend on the store's own base64 decoding.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
    // Computes the tag with libsodium directly and returns it as hex. Going through the store's
    // code instead would let a change of format pass unnoticed.
    auto hmac = [&](const std::string& message) {
        unsigned char out[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init(&state, key, sizeof key);
        crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                      message.size());
        crypto_auth_hmacsha256_final(&state, out);
        // Upper case, to match what SQLite's hex() returns.
        static const char* kHex = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char b : out) {
            // High half first: the byte 0xfe gives 15 and then 14, so "FE".
            hex += kHex[b >> 4];
            hex += kHex[b & 15];
        }
        return hex;
    };
    using namespace std::string_literals;
    // The signed message is a fixed prefix, the key length as four little-endian bytes, the key,
    // one kind byte and the value as four little-endian bytes; -2 becomes fe ff ff ff, and the
    // total is 8 + 4 + 4 + 1 + 4 = 21 bytes. Pieces holding NUL bytes need the s suffix, or they
    // would end at the first one.
    const std::string intMessage = "prefs-v1"s + "\x04\0\0\0"s + "gold" + "\x01"s + "\xfe\xff\xff\xff"s;
    // Text uses kind 2 and puts its own length before its bytes: 3 for "Ann", 24 bytes in total.
    // With both lengths signed, characters can't be moved between key and value without changing
    // the message.
    const std::string textMessage = "prefs-v1"s + "\x04\0\0\0"s + "name" + "\x02"s + "\x03\0\0\0"s + "Ann";
    RawDb raw(DbPath());
    EXPECT_EQ(raw.Query("SELECT hex(tag) FROM prefs WHERE key = 'gold'"), hmac(intMessage));
    EXPECT_EQ(raw.Query("SELECT hex(tag) FROM prefs WHERE key = 'name'"), hmac(textMessage));
}

// ---------------------------------------------------------------------------------------------
// Tampering

struct TamperCase {
    const char* what;
    // Run through a second connection while the store is closed; it must succeed, or the case
    // would test nothing.
    const char* sql;
    const char* key;  // the key whose row no longer verifies
};

TEST_F(PrefsTamper, EditedRowReadsAsDefault) {
    // Adding 4294967296 to 73519 gives 4295040815, whose low 32 bits are again 73519. The tag
    // covers only four value bytes, so code that narrowed the column before checking its range
    // would accept the edit. In the copied-tag case 'gems' really does hold 5, so value and tag
    // agree, and only the key inside the signed message gives the copy away.
    const TamperCase cases[] = {
        {"int value edited", "UPDATE prefs SET ival = 86420 WHERE key = 'gold'", "gold"},
        {"text value edited", "UPDATE prefs SET sval = 'Mallory-Secret' WHERE key = 'name'", "name"},
        {"text grown by a byte", "UPDATE prefs SET sval = sval || ' ' WHERE key = 'name'", "name"},
        {"int wraps to the same low bits", "UPDATE prefs SET ival = ival + 4294967296 WHERE key = 'gold'",
         "gold"},
        {"int turned into text", "UPDATE prefs SET kind = 2, sval = '73519', ival = NULL WHERE key = 'gold'",
         "gold"},
        {"unknown kind", "UPDATE prefs SET kind = 9 WHERE key = 'gold'", "gold"},
        {"kind stored as text", "UPDATE prefs SET kind = 'one' WHERE key = 'gold'", "gold"},
        {"int column holds text", "UPDATE prefs SET ival = 'lots' WHERE key = 'gold'", "gold"},
        {"text column holds a blob", "UPDATE prefs SET sval = CAST(sval AS BLOB) WHERE key = 'name'", "name"},
        {"tag removed", "UPDATE prefs SET tag = NULL WHERE key = 'gold'", "gold"},
        {"tag cut short", "UPDATE prefs SET tag = substr(tag, 1, 16) WHERE key = 'gold'", "gold"},
        {"tag zeroed", "UPDATE prefs SET tag = zeroblob(32) WHERE key = 'gold'", "gold"},
        {"tag stored as text", "UPDATE prefs SET tag = hex(tag) WHERE key = 'gold'", "gold"},
        {"value and tag copied from another key",
         "UPDATE prefs SET ival = 5, tag = (SELECT tag FROM prefs WHERE key = 'gems') WHERE key = 'gold'",
         "gold"},
        {"row renamed to another key", "UPDATE prefs SET key = 'GOLD' WHERE key = 'gold'", "GOLD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The position of the case within the array names a fresh directory, so no case sees rows
        // left by the one before. This needs c to be a reference into the array, not a copy.
        dir_ = root_ + "/" + std::to_string(&c - cases);
        {
            auto store = OpenStore();
            store->SetInt("gold", 73519);
            store->SetString("name", "Alice-Secret");
            store->SetInt("gems", 5);
        }
        {
            RawDb raw(DbPath());
            ASSERT_EQ(raw.Exec(c.sql), SQLITE_OK) << sqlite3_errmsg(raw.Get());
        }
        // Drops whatever was logged while preparing the rows, so the counts below belong to the
        // tampered store alone.
        ClearLog();
        const std::string key = c.key;
        {
            auto store = OpenStore();
            ASSERT_FALSE(store->InMemoryOnly());
            // Nine lookups of the same bad row must give a single warning. Both getters are tried,
            // since an edit may have changed which type the row claims to hold.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(store->GetInt(key, -1), -1);
                EXPECT_EQ(store->GetString(key, "default"), "default");
                EXPECT_FALSE(store->HasKey(key));
            }
            auto warnings = Texts(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("'" + key + "'"), std::string::npos) << warnings[0];
            // Contains both the original values and the ones the edits put in; neither may appear
            // in a message about the row.
            for (const char* secret : {"73519", "86420", "Alice-Secret", "Mallory-Secret"}) {
                EXPECT_FALSE(AnyLogContains(secret)) << "a log line shows a stored value: " << secret;
            }
            // Untouched rows still verify.
            EXPECT_EQ(store->GetInt("gems", 0), 5);
            EXPECT_EQ(Count(LogLevel::Error), 0);

            // The next write replaces the bad row.
            store->SetInt(key, 11);
            EXPECT_EQ(store->GetInt(key, -1), 11);
        }
        ClearLog();
        // A fresh store has no memory of earlier warnings, so silence here shows that the
        // rewritten row now carries a valid tag.
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt(key, -1), 11);
        EXPECT_EQ(store->GetInt("gems", 0), 5);
        EXPECT_EQ(Count(LogLevel::Warning), 0);
    }
}

TEST_F(PrefsTamper, WarnsOncePerKey) {
    {
        auto store = OpenStore();
        store->SetInt("a", 1);
        store->SetInt("b", 2);
    }
    // Without a WHERE clause this changes both rows and leaves their tags stale. The temporary
    // connection closes at the end of the statement, before the store opens.
    RawDb(DbPath()).Exec("UPDATE prefs SET ival = ival + 100");
    auto store = OpenStore();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store->GetInt("a", 0), 0);
        EXPECT_EQ(store->GetInt("b", 0), 0);
    }
    auto warnings = Texts(LogLevel::Warning);
    // Eight bad reads, two keys, two warnings, in the order in which the keys were first read.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'a'"), std::string::npos);
    EXPECT_NE(warnings[1].find("'b'"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Damaged files are moved aside, never deleted

struct DamageCase {
    const char* what;
    // Turns the healthy store at path into a damaged one.
    std::function<void(const std::string& path)> damage;
};

// Each case receives the path of a closed store already filled by FillStore. Cases that build a
// different table set user_version to 1, so the version matches and only the shape can be at
// fault; the unknown version case does the reverse, keeping the table and changing the number.
std::vector<DamageCase> DamageCases() {
    return {
        {"garbage bytes",
         [](const std::string& path) {
             std::string bytes;
             // Fixed arithmetic instead of random bytes, so a failure can be repeated. The
             // sequence starts 11, 48, 85, which is not how a SQLite file begins.
             for (int i = 0; i < 5000; ++i) bytes += char((i * 37 + 11) & 0xff);
             WriteBytes(path, bytes);
         }},
        {"short garbage", [](const std::string& path) { WriteBytes(path, "not a database"); }},
        {"SQLite header over garbage",
         [](const std::string& path) {
             // The length of 16 keeps the NUL that ends SQLite's file signature; without it the
             // header would not match and this would be the plain garbage case again.
             std::string bytes("SQLite format 3\0", 16);
             for (int i = 0; i < 5000; ++i) bytes += char((i * 91 + 7) & 0xff);
             WriteBytes(path, bytes);
         }},
        {"truncated",
         [](const std::string& path) {
             std::string bytes = ReadBytes(path);
             // The file needs at least two 4096-byte pages, so that cutting it in half removes
             // data its header still counts. A failed ASSERT here leaves only this lambda; the
             // caller checks for that.
             ASSERT_GE(bytes.size(), 8192u);
             WriteBytes(path, bytes.substr(0, bytes.size() / 2));
         }},
        {"page scribbled over",
         [](const std::string& path) {
             std::string bytes = ReadBytes(path);
             ASSERT_GE(bytes.size(), 8192u);
             // Overwrites the first 64 bytes of the second 4096-byte page, where that page's own
             // header sits. The first page, with the file signature and schema, stays intact.
             for (size_t i = 4096; i < 4096 + 64; ++i) bytes[i] = char(0xA5);
             WriteBytes(path, bytes);
         }},
        {"unknown format version",
         [](const std::string& path) {
             RawDb raw(path);
             // Leaving write-ahead mode puts the whole state into the one file, with no log beside
             // it.
             ASSERT_EQ(raw.Exec("PRAGMA journal_mode = DELETE; PRAGMA user_version = 7"), SQLITE_OK);
         }},
        {"prefs table of another shape",
         [](const std::string& path) {
             fs::remove(path);
             RawDb raw(path);
             ASSERT_EQ(raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
                                "INSERT INTO prefs VALUES('volume', '3'); PRAGMA user_version = 1"),
                       SQLITE_OK);
         }},
        {"prefs column of another type",
         [](const std::string& path) {
             fs::remove(path);
             RawDb raw(path);
             // Differs from the real layout only in the type of the tag column, TEXT where BLOB is
             // expected.
             ASSERT_EQ(raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, ival INTEGER,"
                                " sval TEXT, tag TEXT) WITHOUT ROWID; PRAGMA user_version = 1"),
                       SQLITE_OK);
         }},
        {"prefs table with rowids",
         [](const std::string& path) {
             fs::remove(path);
             RawDb raw(path);
             // The columns are right, but WITHOUT ROWID is left out.
             ASSERT_EQ(raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, ival INTEGER,"
                                " sval TEXT, tag BLOB); PRAGMA user_version = 1"),
                       SQLITE_OK);
         }},
        {"prefs table missing",
         [](const std::string& path) {
             RawDb raw(path);
             // The version stays 1 and another table takes the place of prefs, so the file is
             // neither a new, empty store nor a usable one.
             ASSERT_EQ(raw.Exec("PRAGMA journal_mode = DELETE; DROP TABLE prefs; CREATE TABLE other(x)"),
                       SQLITE_OK);
         }},
    };
}

// "prefs.sqlite3.broken-YYYYMMDDTHHMMSSZ", with no counter suffix.
bool IsFirstBrokenName(const std::string& name) {
    // Accepts the exact prefix followed by eight digits, 'T', six digits and 'Z', 16 characters in
    // all. A counter suffix makes the stamp longer and fails the length test.
    const std::string prefix = "prefs.sqlite3.broken-";
    if (!name.starts_with(prefix)) return false;
    const std::string stamp = name.substr(prefix.size());
    if (stamp.size() != 16 || stamp[8] != 'T' || stamp[15] != 'Z') return false;
    for (size_t i = 0; i < 15; ++i) {
        // Index 8 is the 'T' tested above, and the loop ends before the 'Z'. The cast is needed
        // because isdigit is undefined for negative char values.
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(stamp[i]))) return false;
    }
    return true;
}

// A store with enough rows to span several pages.
void FillStore(PrefStore& store) {
    // The texts take 200 * 40 = 8000 bytes and the 32-byte tags another 6400, so the file passes
    // the 8192 bytes that the truncating and scribbling cases require, even before keys are
    // counted.
    for (int i = 0; i < 200; ++i) store.SetString("filler." + std::to_string(i), std::string(40, char('a' + i % 26)));
}

TEST_F(PrefsDamagedFile, IsMovedAsideAndReplaced) {
    int index = 0;
    for (const auto& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        dir_ = root_ + "/" + std::to_string(index++);
        {
            auto store = OpenStore();
            FillStore(*store);
        }
        c.damage(DbPath());
        // An ASSERT inside a damage function returns only from that function, so the test has to
        // stop itself here.
        if (testing::Test::HasFatalFailure()) return;
        // With no log beside it, the main file is the complete state, and comparing its bytes is
        // enough to show that nothing was lost.
        ASSERT_FALSE(fs::exists(DbPath() + "-wal"));
        // Taken after the damage: the copy moved aside has to match the file as the store found
        // it, not the healthy one.
        const std::string original = ReadBytes(DbPath());
        ClearLog();
        {
            auto store = OpenStore();
            ASSERT_FALSE(store->InMemoryOnly());
            auto broken = BrokenFiles();
            ASSERT_EQ(broken.size(), 1u);
            EXPECT_TRUE(IsFirstBrokenName(fs::path(broken[0]).filename().string())) << broken[0];
            EXPECT_TRUE(ReadBytes(broken[0]) == original) << "the moved file keeps its bytes";

            auto warnings = Texts(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(DbPath()), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find(broken[0]), std::string::npos) << warnings[0];
            EXPECT_EQ(Count(LogLevel::Error), 0);

            EXPECT_FALSE(store->HasKey("filler.0"));
            // One damage case stores a row named 'volume' in its own table, so this also shows
            // that nothing is carried over from the damaged file.
            EXPECT_FALSE(store->HasKey("volume"));
            store->SetInt("volume", 9);
        }
        ClearLog();
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("volume", 0), 9);
        // Still one: the replacement opens as an ordinary store and is not moved aside in its
        // turn.
        EXPECT_EQ(BrokenFiles().size(), 1u);
        EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
    }
}

TEST_F(PrefsDamagedFile, CompanionsMoveUnderTheSameName) {
    // No store has been opened yet, so the directory has to be made by hand.
    fs::create_directories(dir_);
    WriteBytes(DbPath(), "garbage, not a database at all");
    WriteBytes(DbPath() + "-wal", "stale log bytes");
    WriteBytes(DbPath() + "-shm", "stale index bytes");
    auto store = OpenStore();
    ASSERT_FALSE(store->InMemoryOnly());
    auto broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(ReadBytes(broken[0]), "garbage, not a database at all");
    // SQLite finds a log by adding "-wal" to the database's name. Moving the file without renaming
    // its log to match would separate the two, and a log left behind would sit next to the new
    // store.
    EXPECT_EQ(ReadBytes(broken[0] + "-wal"), "stale log bytes");
    EXPECT_EQ(ReadBytes(broken[0] + "-shm"), "stale index bytes");
    store->SetInt("volume", 4);
    EXPECT_EQ(store->GetInt("volume", 0), 4);
    EXPECT_EQ(Count(LogLevel::Warning), 1);
}

// A store killed before its log was folded in, whose file then turns out unusable: the file
// and its log move aside as they are, so nothing in the log is lost.
TEST_F(PrefsDamagedFile, KeepsItsUnfoldedLog) {
    {
        auto store = OpenStore();
        store->SetInt("volume", 3);
    }
    {
        RawDb raw(DbPath());
        // Stops this connection from folding in and deleting the log when it closes, which leaves
        // the files as a killed process would.
        sqlite3_db_config(raw.Get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Both changes exist only in the log. The version 7 in it is what makes the store
        // unusable, so opening has to take the log into account to notice.
        ASSERT_EQ(raw.Exec("UPDATE prefs SET ival = 4; PRAGMA user_version = 7"), SQLITE_OK);
    }
    ASSERT_TRUE(fs::exists(DbPath() + "-wal"));
    const std::string file = ReadBytes(DbPath());
    const std::string log = ReadBytes(DbPath() + "-wal");
    ASSERT_FALSE(log.empty());
    {
        auto store = OpenStore();
        ASSERT_FALSE(store->InMemoryOnly());
        EXPECT_FALSE(store->HasKey("volume"));
    }
    auto broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_TRUE(ReadBytes(broken[0]) == file);
    // Equal bytes show that the store did not fold the log in while finding out that the file was
    // unusable. This is compared before the connection below opens, because closing that one may
    // change both files.
    EXPECT_TRUE(ReadBytes(broken[0] + "-wal") == log);
    RawDb kept(broken[0]);
    EXPECT_EQ(kept.Query("PRAGMA user_version"), "7");
    // The main file alone still says 3; the 4 comes from the log, so the moved pair still works as
    // one database.
    EXPECT_EQ(kept.Query("SELECT ival FROM prefs WHERE key = 'volume'"), "4");
}

TEST_F(PrefsDamagedFile, TwiceKeepsBothCopies) {
    fs::create_directories(dir_);
    // Both usually happen within the same second, so the second copy needs a counter suffix.
    for (const char* garbage : {"first garbage", "second garbage"}) {
        // On the second round this overwrites the healthy store left by the first, which has
        // closed by then.
        WriteBytes(DbPath(), garbage);
        auto store = OpenStore();
        ASSERT_FALSE(store->InMemoryOnly());
        store->SetInt("volume", 1);
    }
    auto broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 2u);
    // Compared as a set, so the test does not depend on which copy gets the suffix or how the
    // names sort.
    std::set<std::string> contents = {ReadBytes(broken[0]), ReadBytes(broken[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first garbage", "second garbage"}));
    EXPECT_EQ(Count(LogLevel::Warning), 2);
}

// Two rows under one key, each page well formed: a quick look at the file misses it. A lookup
// and a write then find different rows (here the lookup the tampered one, whose tag is for
// another key), so unless the file is set aside a completed write reads back as the default
// once the store is reopened.
TEST_F(PrefsDamagedFile, TwoRowsUnderOneKey) {
    {
        auto store = OpenStore();
        // Five keys in alphabetical order, the order in which the table keeps them, so "gems" sits
        // directly before "gold".
        for (const char* key : {"coin", "gems", "gold", "rank", "wins"}) store->SetInt(key, 5);
        store->SetInt("gold", 73519);
    }
    ASSERT_FALSE(fs::exists(DbPath() + "-wal"));
    std::string bytes = ReadBytes(DbPath());
    const size_t at = bytes.find("gems");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("gems", at + 1), std::string::npos) << "the key is stored once";
    // Both names have four letters, so no length or offset in the page changes. The rows become
    // coin, gold (5, with the tag made for gems), gold (73519), rank, wins.
    bytes.replace(at, 4, "gold");
    WriteBytes(DbPath(), bytes);
    {
        RawDb raw(DbPath());
        ASSERT_EQ(raw.Query("SELECT group_concat(key) FROM prefs"), "coin,gold,gold,rank,wins");
        // Confirms what the case depends on: if the quick check already noticed the duplicate, the
        // test would not show that a deeper check is needed.
        ASSERT_EQ(raw.Query("PRAGMA quick_check"), "ok");
    }
    ClearLog();
    {
        auto store = OpenStore();
        ASSERT_FALSE(store->InMemoryOnly());
        // Even the correctly tagged 'gold' row must be gone, because the whole file is set aside,
        // not just the doubled row.
        EXPECT_FALSE(store->HasKey("gold"));
        store->SetInt("gold", 11);
    }
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("gold", -1), 11) << "a completed write was lost";
    }
    auto broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_TRUE(ReadBytes(broken[0]) == bytes) << "the moved file keeps its bytes";
    auto warnings = Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(DbPath()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(broken[0]), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("integrity check"), std::string::npos) << warnings[0];
    EXPECT_EQ(Count(LogLevel::Error), 0);
}

// A file holding anything the store does not create itself is damaged: SQL that comes with a
// file (a trigger above all) would otherwise run on every write, for good.
struct ForeignSchemaCase {
    const char* what;
    std::string sql;     // run on a healthy store holding gold = 73519
    const char* reason;  // what the warning names
};

// Replaces the prefs table by one made from `definition`, rows and all.
std::string RebuiltPrefs(const std::string& definition) {
    // The copy names its columns, so it also works for a definition with a computed column, which
    // can't be inserted into. The old table has to be dropped before the rename, since its name
    // would still be taken.
    return "CREATE TABLE rebuilt(" + definition + ") WITHOUT ROWID;"
           "INSERT INTO rebuilt(key, kind, ival, sval, tag) SELECT key, kind, ival, sval, tag FROM prefs;"
           "DROP TABLE prefs; ALTER TABLE rebuilt RENAME TO prefs";
}

std::vector<ForeignSchemaCase> ForeignSchemaCases() {
    // Shared by the rebuilt tables, so each differs from the real layout only in the part its case
    // names.
    const std::string columns = "kind INTEGER, ival INTEGER, sval TEXT, tag BLOB";
    // The check (ival > 1000) accepts the stored 73519, so the rebuild succeeds, but it would
    // refuse the 11 written later. Likewise the update trigger adds 1 to ival and leaves the tag
    // alone, so a changed row would no longer verify, while RAISE(IGNORE) drops an insert without
    // an error.
    return {
        {"trigger rewriting every update",
         "CREATE TRIGGER bump AFTER UPDATE ON prefs BEGIN"
         " UPDATE prefs SET ival = ival + 1 WHERE key = new.key; END",
         "trigger 'bump'"},
        {"trigger dropping every insert",
         "CREATE TRIGGER swallow BEFORE INSERT ON prefs BEGIN SELECT RAISE(IGNORE); END",
         "trigger 'swallow'"},
        {"extra table", "CREATE TABLE notes(x); INSERT INTO notes VALUES('hello')", "table 'notes'"},
        {"statistics table", "ANALYZE", "table 'sqlite_stat1'"},
        {"index", "CREATE INDEX prefs_by_kind ON prefs(kind)", "index 'prefs_by_kind'"},
        {"view", "CREATE VIEW everything AS SELECT * FROM prefs", "view 'everything'"},
        {"prefs key compared without case", RebuiltPrefs("key TEXT PRIMARY KEY COLLATE NOCASE, " + columns),
         "unexpected layout"},
        {"prefs with a computed column",
         RebuiltPrefs("key TEXT PRIMARY KEY, " + columns + ", loud TEXT AS (upper(sval))"),
         "unexpected layout"},
        {"prefs with a check refusing small numbers",
         RebuiltPrefs("key TEXT PRIMARY KEY, " + columns + ", CHECK (ival > 1000)"),
         "unexpected layout"},
    };
}

TEST_F(PrefsDamagedFile, ForeignSchemaEntry) {
    // One function call per case, so each case reports its own failure.
    auto check = [this](const ForeignSchemaCase& c) {
        {
            auto store = OpenStore();
            store->SetInt("gold", 73519);
        }
        {
            RawDb raw(DbPath());
            ASSERT_EQ(raw.Exec(c.sql), SQLITE_OK) << sqlite3_errmsg(raw.Get());
            // Shows that the added SQL left the existing row alone, so the schema is the only
            // thing wrong with the file.
            ASSERT_EQ(raw.Query("SELECT ival FROM prefs WHERE key = 'gold'"), "73519");
        }
        ASSERT_FALSE(fs::exists(DbPath() + "-wal"));
        const std::string original = ReadBytes(DbPath());
        ClearLog();
        {
            auto store = OpenStore();
            ASSERT_FALSE(store->InMemoryOnly());
            store->SetInt("gold", 11);
        }
        {
            // Opened again because the loss would only show here: the store that made the write
            // could still answer from memory.
            auto store = OpenStore();
            EXPECT_EQ(store->GetInt("gold", -1), 11) << "a completed write was lost";
        }
        auto broken = BrokenFiles();
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_TRUE(ReadBytes(broken[0]) == original) << "the moved file keeps its bytes";
        EXPECT_EQ(RawDb(broken[0]).Query("SELECT ival FROM prefs WHERE key = 'gold'"), "73519");
        auto warnings = Texts(LogLevel::Warning);
        // One warning for two openings: the first replaces the file and the second finds a normal
        // store.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(DbPath()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(broken[0]), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        EXPECT_EQ(Count(LogLevel::Error), 0);
    };
    int index = 0;
    for (const auto& c : ForeignSchemaCases()) {
        SCOPED_TRACE(c.what);
        dir_ = root_ + "/" + std::to_string(index++);
        check(c);
    }
}

// ---------------------------------------------------------------------------------------------
// The packaged key

TEST_F(PrefsKey, UnusableRunsInMemoryAndLeavesFileAlone) {
    {
        auto store = OpenStore();
        store->SetInt("gold", 73519);
        store->SetString("name", "Alice-Secret");
    }
    // Compared after every bad key: running without a usable key must not write to the file, move
    // it or reset it.
    const std::string before = ReadBytes(DbPath());
    // Covers nothing at all, text that is not base64, too few bytes, and base64 with something
    // extra inside or after it. The 31-byte key marks the limit, since 32 bytes are accepted.
    const std::string badKeys[] = {
        "",
        " \n\t ",
        "not base64!!",
        "AAECAwQFBgcICQoLDA0ODw==",                      // 16 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",  // 31 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=" "AAAA=",  // trailing junk
        "AAEC AwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",  // space inside
    };
    for (const auto& bad : badKeys) {
        SCOPED_TRACE("key '" + bad + "'");
        ClearLog();
        {
            auto store = OpenStore(bad);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(store->InMemoryOnly());
            EXPECT_EQ(store->Path(), DbPath());
            EXPECT_EQ(store->GetInt("gold", -1), -1) << "nothing is read under a wrong key";
            EXPECT_FALSE(store->HasKey("name"));
            store->SetInt("gold", 1);
            store->SetString("name", "in memory");
            EXPECT_EQ(store->GetInt("gold", -1), 1);
            EXPECT_EQ(store->GetString("name", ""), "in memory");
            store->Checkpoint();
        }
        // One error for each opening. The reads, writes and Checkpoint that follow in memory add
        // nothing.
        EXPECT_EQ(Count(LogLevel::Error), 1);
        EXPECT_EQ(Count(LogLevel::Warning), 0);
        // A search for an empty string succeeds in every message, so the shortest entries are left
        // out of this check.
        if (bad.size() > 3) {
            EXPECT_FALSE(AnyLogContains(bad)) << "the key must not be logged";
        }
        EXPECT_EQ(ReadBytes(DbPath()), before);
    }
    ClearLog();
    // With the right key, everything written before the failed openings is still there and
    // verifies.
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("gold", -1), 73519);
    EXPECT_EQ(store->GetString("name", ""), "Alice-Secret");
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
}

TEST_F(PrefsKey, SpellingsOfTheSameBytesAgree) {
    {
        auto store = OpenStore();
        store->SetInt("gold", 5);
    }
    // White space around the key and absent padding are tolerated; the previous test shows that a
    // space inside the key is not.
    const std::string spellings[] = {
        "  " + kTestKey + "\n",
        "\t" + kTestKey + "\r\n",
        kTestKey.substr(0, kTestKey.size() - 1),  // without padding
    };
    for (const auto& spelling : spellings) {
        auto store = OpenStore(spelling);
        ASSERT_FALSE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("gold", -1), 5);
    }
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);
}

TEST_F(PrefsKey, LongerThan32BytesIsUsedWhole) {
    const std::string key64 =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";
    {
        auto store = OpenStore(key64);
        ASSERT_FALSE(store->InMemoryOnly());
        store->SetInt("gold", 5);
    }
    {
        auto store = OpenStore(key64);
        EXPECT_EQ(store->GetInt("gold", -1), 5);
    }
    EXPECT_EQ(Count(LogLevel::Warning), 0);
    // Its first 32 bytes are the test key; the rest must count too.
    auto store = OpenStore(kTestKey);
    // If the key were cut to 32 bytes, both openings would use the same one and this would read 5.
    EXPECT_EQ(store->GetInt("gold", -1), -1);
    EXPECT_EQ(Count(LogLevel::Warning), 1);
}

TEST_F(PrefsKey, EnvironmentOverridesPackagedKey) {
    setenv("ENGINE_PREFS_KEY", kTestKey.c_str(), 1);
    {
        // The packaged key is unusable on its own, so a store on disk can only come from the
        // environment key.
        auto store = OpenStore("packaged key that is not base64");
        ASSERT_FALSE(store->InMemoryOnly());
        store->SetInt("gold", 5);
    }
    {
        auto store = OpenStore(kOtherKey);
        EXPECT_EQ(store->GetInt("gold", -1), 5) << "the environment key wins over a valid packaged key";
    }
    EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0);

    // Eight base64 characters with one padding sign make 5 bytes, well below the 32 required.
    setenv("ENGINE_PREFS_KEY", "c2hvcnQ=", 1);
    {
        auto store = OpenStore(kTestKey);
        EXPECT_TRUE(store->InMemoryOnly()) << "a bad environment key is not replaced by the packaged one";
        EXPECT_EQ(store->GetInt("gold", -1), -1);
    }
    EXPECT_EQ(Count(LogLevel::Error), 1);

    unsetenv("ENGINE_PREFS_KEY");
    ClearLog();
    auto store = OpenStore(kOtherKey);
    // The row was signed with kTestKey, taken from the environment. With the variable gone,
    // kOtherKey finally counts, and the tag no longer matches.
    EXPECT_EQ(store->GetInt("gold", -1), -1) << "written under another key";
    EXPECT_EQ(Count(LogLevel::Warning), 1);
}

// ---------------------------------------------------------------------------------------------
// Storage that cannot be used

TEST_F(PrefsFallback, DirectoryCannotBeCreated) {
    const std::string blocker = root_ + "/blocker";
    WriteBytes(blocker, "a regular file");
    // A directory below a regular file, a regular file where the directory should be, and an empty
    // path: three ways to have nowhere to store the file.
    const std::string dirs[] = {blocker + "/prefs", blocker, ""};
    for (const auto& dir : dirs) {
        SCOPED_TRACE("dir '" + dir + "'");
        ClearLog();
        dir_ = dir;
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->InMemoryOnly());
        EXPECT_EQ(Count(LogLevel::Error), 1);
        EXPECT_EQ(Count(LogLevel::Warning), 0);
        EXPECT_EQ(store->GetInt("volume", 8), 8);
        store->SetInt("volume", 3);
        store->SetString("name", "Ann");
        EXPECT_EQ(store->GetInt("volume", 8), 3);
        EXPECT_EQ(store->GetString("name", ""), "Ann");
        EXPECT_TRUE(store->HasKey("name"));
        store->Checkpoint();
        // Still the one error from opening: Checkpoint on a store in memory has nothing to save
        // and must not complain.
        EXPECT_EQ(Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(ReadBytes(blocker), "a regular file");
    EXPECT_FALSE(fs::exists("prefs.sqlite3")) << "an empty data directory must not mean the working directory";
}

TEST_F(PrefsFallback, DirectoryIsReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    {
        auto store = OpenStore();
        store->SetInt("volume", 3);
    }
    const std::string healthy = ReadBytes(DbPath());
    // The file stays readable and writable, but without write permission on the directory SQLite
    // can't create the log and index files it needs beside it.
    chmod(dir_.c_str(), 0500);
    {
        auto store = OpenStore();
        EXPECT_TRUE(store->InMemoryOnly());
        EXPECT_EQ(Count(LogLevel::Error), 1);
        store->SetInt("volume", 4);
        EXPECT_EQ(store->GetInt("volume", 0), 4);
    }
    EXPECT_TRUE(BrokenFiles().empty()) << "a file we cannot open is not a broken file";
    EXPECT_EQ(ReadBytes(DbPath()), healthy);

    // Damaged and impossible to move aside: left where it is.
    chmod(dir_.c_str(), 0700);
    WriteBytes(DbPath(), "garbage");
    // Renaming needs write permission on the directory, so this time the store can see the damage
    // but can't move the file away.
    chmod(dir_.c_str(), 0500);
    ClearLog();
    {
        auto store = OpenStore();
        EXPECT_TRUE(store->InMemoryOnly());
        EXPECT_EQ(Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(ReadBytes(DbPath()), "garbage");
    chmod(dir_.c_str(), 0700);
}

// ---------------------------------------------------------------------------------------------
// Writes failing while the game runs

// Holds the database's write lock from a second connection, as another process could.
class WriteLock {
public:
    // In write-ahead mode an exclusive transaction blocks other writers but not readers, so the
    // store can still read while its writes fail. Callers must check Ok(), because without the
    // lock the writes would simply succeed.
    explicit WriteLock(const std::string& path) : raw_(path) { ok_ = raw_.Exec("BEGIN EXCLUSIVE") == SQLITE_OK; }
    ~WriteLock() { Release(); }
    bool Ok() const { return ok_; }
    // May be called early and again by the destructor; clearing ok_ turns the second call into a
    // no-op. The destructor's body runs before raw_ is destroyed, so the connection is still open
    // for the rollback.
    void Release() {
        if (ok_) raw_.Exec("ROLLBACK");
        ok_ = false;
    }
    // Lets a test look at the committed rows through the connection that holds the lock.
    RawDb& Raw() { return raw_; }

private:
    RawDb raw_;
    bool ok_ = false;
};

TEST_F(PrefsWriteFailure, KeepsValueAndRetries) {
    // A failed write can be made good by an explicit Checkpoint or by the next write that
    // succeeds; both ways must save everything still waiting.
    for (const bool retryByCheckpoint : {true, false}) {
        SCOPED_TRACE(retryByCheckpoint ? "retried by Checkpoint()" : "retried by the next write");
        dir_ = root_ + (retryByCheckpoint ? "/checkpoint" : "/write");
        ClearLog();
        {
            auto store = OpenStore();
            store->SetInt("gold", 1);
            store->SetString("name", "Ann");
            {
                WriteLock lock(DbPath());
                ASSERT_TRUE(lock.Ok());
                store->SetInt("gold", 2);
                ASSERT_EQ(Count(LogLevel::Warning), 1);
                EXPECT_NE(Texts(LogLevel::Warning)[0].find("'gold'"), std::string::npos);
                store->SetString("name", "Zed");
                store->SetInt("fresh", 3);
                EXPECT_EQ(Count(LogLevel::Warning), 1) << "one warning for the whole outage";
                // Reads during the outage return the newest values although none of them is on
                // disk, as the two queries through the lock's connection show.
                EXPECT_EQ(store->GetInt("gold", 0), 2);
                EXPECT_EQ(store->GetString("name", ""), "Zed");
                EXPECT_EQ(store->GetInt("fresh", 0), 3);
                EXPECT_TRUE(store->HasKey("fresh"));
                store->Checkpoint();  // still locked: nothing more to say
                EXPECT_EQ(Count(LogLevel::Warning), 1);
                EXPECT_EQ(lock.Raw().Query("SELECT ival FROM prefs WHERE key = 'gold'"), "1");
                EXPECT_EQ(lock.Raw().Query("SELECT ival FROM prefs WHERE key = 'fresh'"), "<none>");
            }
            if (retryByCheckpoint) {
                store->Checkpoint();
            } else {
                // Writes a key that had not failed, so saving 'gold', 'name' and 'fresh' as well
                // has to be a side effect of this write.
                store->SetInt("other", 4);
            }
            // On disk now, before the store closes.
            RawDb raw(DbPath());
            EXPECT_EQ(raw.Query("SELECT ival FROM prefs WHERE key = 'gold'"), "2");
            EXPECT_EQ(raw.Query("SELECT sval FROM prefs WHERE key = 'name'"), "Zed");
            EXPECT_EQ(raw.Query("SELECT ival FROM prefs WHERE key = 'fresh'"), "3");
        }
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("gold", 0), 2);
        EXPECT_EQ(store->GetString("name", ""), "Zed");
        EXPECT_EQ(store->GetInt("fresh", 0), 3);
        // The single warning from the outage: recovering, closing and reopening log nothing more
        // at this level.
        EXPECT_EQ(Count(LogLevel::Warning), 1);
        EXPECT_EQ(Count(LogLevel::Error), 0);
    }
}

TEST_F(PrefsWriteFailure, NewOutageWarnsAgain) {
    auto store = OpenStore();
    for (int outage = 1; outage <= 2; ++outage) {
        WriteLock lock(DbPath());
        ASSERT_TRUE(lock.Ok());
        store->SetInt("gold", outage);
        store->SetInt("gold", outage * 10);
        // The lock has to go before Checkpoint, or the retry would fail too and the outage would
        // run on into the next round.
        lock.Release();
        store->Checkpoint();
        // Each round makes two failing writes but adds one warning. The successful Checkpoint ends
        // the outage, so the next failure is announced again.
        EXPECT_EQ(Count(LogLevel::Warning), outage);
    }
    store.reset();
    // The second round wrote 2 and then 20; the last value is the one that has to survive.
    EXPECT_EQ(OpenStore()->GetInt("gold", 0), 20);
}

TEST_F(PrefsWriteFailure, UnsavedAtCloseIsReported) {
    {
        auto store = OpenStore();
        store->SetInt("gold", 1);
        WriteLock lock(DbPath());
        ASSERT_TRUE(lock.Ok());
        store->SetInt("gold", 2);
        // Closed by hand while the lock is held. Left to the end of the scope, the lock would go
        // first, being declared later, and the final attempt to save would succeed.
        store.reset();
        auto warnings = Texts(LogLevel::Warning);
        // The first warning comes from the failed write, the second from closing with the value
        // still unsaved.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_NE(warnings[1].find("'gold'"), std::string::npos) << warnings[1];
    }
    ClearLog();
    auto store = OpenStore();
    // The older value is intact and its tag still valid: a failed write leaves the previous row as
    // it was.
    EXPECT_EQ(store->GetInt("gold", 0), 1);
    EXPECT_EQ(Count(LogLevel::Warning), 0);
}

// ---------------------------------------------------------------------------------------------
// Killed while writing

// The writer child runs through "write numbers": write n sets key (n / 2) % kCrashKeys to
// iteration n / kWritesPerIteration, as an int when n is even and as text when n is odd.
constexpr int kCrashKeys = 20;
// One int and one text write per key, 40 in all. A write's number modulo 40 therefore identifies
// its key and type.
constexpr int32_t kWritesPerIteration = 2 * kCrashKeys;
// Gives each run 4,000,000 numbers, far more than it uses before being killed. Thirty runs reach
// 120,000,000, which fits in int32_t, and no iteration number is shared by two runs, so a stale
// value can't look like a new one.
constexpr int32_t kWritesPerRun = kWritesPerIteration * 100000;

std::string CrashKey(int k, bool text) { return (text ? "crash.text." : "crash.int.") + std::to_string(k); }
// The text can be rebuilt from the iteration and the key, so a reader can tell a complete value
// from a damaged one. For key 3 in iteration 9 the tail is 3 * 23 + 2 * 50 = 169 commas.
std::string CrashText(int32_t iteration, int k) {
    // Lengths differ per key and iteration so rows move around pages as they are rewritten.
    return "iteration," + std::to_string(iteration) + ",key," + std::to_string(k) + "\n" +
           std::string(size_t(k) * 23 + size_t(iteration % 7) * 50, ',');
}

// Child process: performs writes from `first` on, reporting each one once SetInt/SetString
// has returned. Only _exit leaves it; it never returns into the test runner.
[[noreturn]] void RunCrashWriter(const std::string& dir, int reportFd, int32_t first) {
    auto store = PrefStore::Open(dir, kTestKey);
    // Leaves with _exit, as everywhere in the child, so that exit handlers and buffered output
    // copied from the parent do not run twice. The codes 3 and 4 show up in the parent's message
    // about an early exit.
    if (!store || store->InMemoryOnly()) _exit(3);
    for (int32_t n = first; n < first + kWritesPerRun; ++n) {
        // Write 87 has 43 % 20 = 3 and 87 / 40 = 2, and is odd, so it sets crash.text.3 to
        // iteration 2.
        int k = (n / 2) % kCrashKeys;
        int32_t iteration = n / kWritesPerIteration;
        if (n % 2 == 0) {
            store->SetInt(CrashKey(k, false), iteration);
        } else {
            store->SetString(CrashKey(k, true), CrashText(iteration, k));
        }
        // Sent only after the write has returned, so a number in the pipe is a promise that the
        // value is on disk. Four bytes are few enough for the pipe to take them in one piece.
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
    }
    _exit(0);
}

// Collects reported write numbers until `want` have arrived, or with want < 0 until the
// child is gone. False when the child stops reporting for seconds.
bool ReadReports(int fd, int want, std::vector<int32_t>& reports, std::string& partial) {
    // With want 0 this returns at once without touching the pipe. More reports than asked for may
    // be collected, since each read takes whatever is there.
    while (want < 0 || int(reports.size()) < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        // End of file means that no writer has the pipe open any more: the expected end when
        // draining, but a failure when a number of reports was still awaited.
        if (n <= 0) return want < 0;
        partial.append(buf, size_t(n));
        // Rounds down to whole numbers: of 10 bytes, 8 are decoded and 2 stay in partial for the
        // next read. The caller passes the same partial to both of its calls, so a number split
        // between them is not lost.
        size_t whole = partial.size() / sizeof(int32_t) * sizeof(int32_t);
        for (size_t at = 0; at < whole; at += sizeof(int32_t)) {
            int32_t v;
            // Copied because the bytes in the string need not be aligned for an int32_t.
            std::memcpy(&v, partial.data() + at, sizeof v);
            reports.push_back(v);
        }
        partial.erase(0, whole);
    }
    return true;
}

TEST_F(PrefsCrash, KilledWriterLosesNoCompletedWrite) {
    constexpr int kRuns = 30;
    // Slot 2k holds int key k, slot 2k+1 text key k: the iteration each was last seen holding
    // (nullopt: never written).
    std::vector<std::optional<int32_t>> seen(kWritesPerIteration);
    // False after a run whose result was not examined: the write in flight at the kill may or may
    // not have landed, so seen is then only a guess.
    bool seenKnown = true;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // A multiple of 40, so each run starts with int key 0, and run 2 starts at 8,000,000 with
        // iteration 200,000.
        const int32_t first = run * kWritesPerRun;
        // Some writers die while opening the store or on their first writes; the others after
        // a varied number of writes plus a varied delay, so the kill lands anywhere in a write
        // or in one of SQLite's automatic checkpoints.
        const bool early = run % 5 == 3;
        // Now and then the next writer opens the store straight after a kill, with no clean
        // close in between; the run after such a run writes every key at least once, so what
        // it leaves can be judged without knowing the state before it.
        const bool check = run % 5 != 1;
        const bool afterUnchecked = run % 5 == 2;
        // Run 2 waits for 40 + 274 = 314 reports, enough to have written every key, and run 4 for
        // 1 + 548 = 549. An early run waits for none and relies on the delay alone, 1839
        // microseconds for run 3.
        const int wantReports = early ? 0 : (afterUnchecked ? kWritesPerIteration : 1) + (run * 137) % 1500;
        const int delayUs = early ? (run * 613) % 4000 : (run * 211) % 1500;

        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        // The parent has no store open here, because the one from the previous round is destroyed
        // at the end of the loop body. SQLite connections must not be carried across a fork.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunCrashWriter(dir_, fds[1], first);
        }
        // The parent's copy of the writing end has to go, or the pipe would never report end of
        // file and the final drain would run into its timeout.
        close(fds[1]);
        std::vector<int32_t> reports;
        std::string partial;
        bool progressed = ReadReports(fds[0], wantReports, reports, partial);
        if (progressed) usleep(useconds_t(delayUs));
        // SIGKILL can't be caught, so the child gets no chance to close the store or fold in its
        // log.
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, and its file locks with it, before the store is
        // opened again.
        waitpid(pid, &status, 0);
        // Numbers the child sent before it died are still in the pipe. Leaving them out would put
        // done too low, and values that were properly written would look wrong.
        ReadReports(fds[0], -1, reports, partial);
        close(fds[0]);
        // Checked only after the child has been killed and reaped, so a stalled writer is not left
        // running when the test stops here.
        ASSERT_TRUE(progressed) << "the writer stalled";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer exited on its own, status " << status;
        // The numbers must run on without a gap from first, since their count alone is used to
        // work out what should be on disk.
        for (size_t i = 0; i < reports.size(); ++i) ASSERT_EQ(reports[i], first + int32_t(i));

        // Every reported write must be on disk; the one write after the last report may or
        // may not be.
        const int32_t done = first + int32_t(reports.size());  // first write not reported
        std::vector<std::optional<int32_t>> expected = seen;
        // Each slot is rewritten every 40 writes, so only the last 40 matter. With first 8,000,000
        // and done 8,000,100 the loop starts at 8,000,060: slots 20 to 39 get iteration 200,001
        // and slots 0 to 19 get 200,002. Slots not reached in this run keep what was seen before.
        for (int32_t n = std::max(first, done - kWritesPerIteration); n < done; ++n) {
            expected[size_t(n % kWritesPerIteration)] = n / kWritesPerIteration;
        }
        if (!check) {
            seen = expected;
            seenKnown = false;
            continue;
        }
        // Guards the schedule itself: after an unexamined run, the expectation is only valid if
        // this run has rewritten all 40 slots.
        ASSERT_TRUE(seenKnown || done - first >= kWritesPerIteration) << "test schedule";
        // The child writes one value at a time, so at most one write can be finished or under way
        // without having been reported, and it is number done.
        const size_t inFlightSlot = size_t(done % kWritesPerIteration);
        const int32_t inFlightIteration = done / kWritesPerIteration;

        ClearLog();
        auto store = OpenStore();
        ASSERT_FALSE(store->InMemoryOnly());
        EXPECT_TRUE(BrokenFiles().empty()) << "a kill must never leave an unreadable file";
        for (size_t slot = 0; slot < size_t(kWritesPerIteration); ++slot) {
            const int k = int(slot / 2);
            const bool text = slot % 2 == 1;
            SCOPED_TRACE(CrashKey(k, text));
            std::optional<int32_t> found;
            if (store->HasKey(CrashKey(k, text))) {
                if (text) {
                    std::string value = store->GetString(CrashKey(k, text), "");
                    int32_t iteration = -1;
                    // Reads the iteration out of the text and then compares the whole value with
                    // what the writer would have produced for it, so a cut or mixed text is caught
                    // even when its beginning looks right.
                    if (std::sscanf(value.c_str(), "iteration,%d,", &iteration) == 1 &&
                        value == CrashText(iteration, k)) {
                        found = iteration;
                    } else {
                        ADD_FAILURE() << "text value the writer never wrote";
                        found = -1;
                    }
                } else {
                    // The writer never stores INT32_MIN, so a key that is present but can't be
                    // read as an int fails the comparison below.
                    found = store->GetInt(CrashKey(k, text), INT32_MIN);
                }
            }
            const bool asExpected = found == expected[slot];
            // An empty found never equals a number, so a vanished key is accepted only where none
            // was expected.
            const bool inFlight = slot == inFlightSlot && found == inFlightIteration;
            EXPECT_TRUE(asExpected || inFlight)
                << "holds iteration " << found.value_or(-1) << ", expected " << expected[slot].value_or(-1)
                << " (" << reports.size() << " writes reported)";
            // Takes over what is really on disk, including an in-flight write that landed, so the
            // next run is judged from the true state.
            seen[slot] = found;
        }
        seenKnown = true;
        // A tag that does not match its value would be logged as a warning, so this also shows
        // that no kill left a half-updated row.
        EXPECT_EQ(Count(LogLevel::Warning), 0);
        EXPECT_EQ(Count(LogLevel::Error), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Game-wide access

TEST_F(PrefsFacade, NoneInstalledGivesDefaults) {
    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::Current(), nullptr);
    // Without a store these writes are dropped, not kept for a store installed later; the reads
    // below get their defaults.
    Prefs::SetInt("volume", 3);
    Prefs::SetString("name", "Ann");
    EXPECT_EQ(Prefs::GetInt("volume", 8), 8);
    EXPECT_EQ(Prefs::GetString("name", "nobody"), "nobody");
}

TEST_F(PrefsFacade, PassesThroughToInstalledStore) {
    auto store = OpenStore();
    // Hands over a plain pointer while the test keeps ownership, so the store has to outlive its
    // installation.
    Prefs::Install(store.get());
    EXPECT_EQ(Prefs::Current(), store.get());
    Prefs::SetInt("volume", 3);
    Prefs::SetString("name", "Ann");
    EXPECT_EQ(store->GetInt("volume", 0), 3);
    EXPECT_EQ(store->GetString("name", ""), "Ann");
    store->SetInt("volume", 5);
    // The change was made directly on the store, so the facade must ask it each time and not keep
    // a copy of its own.
    EXPECT_EQ(Prefs::GetInt("volume", 0), 5);
    EXPECT_EQ(Prefs::GetString("name", ""), "Ann");
    EXPECT_EQ(Prefs::GetString("missing", "dflt"), "dflt");

    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::GetInt("volume", 8), 8);
    Prefs::SetInt("volume", 100);
    // Removing the store from Prefs neither closes nor changes it: it still holds 5, and the 100
    // written afterwards never reached it.
    EXPECT_EQ(store->GetInt("volume", 0), 5);
}

}  // namespace
}  // namespace eng
