// What opening the preference store costs, on a store of a game's size (30 keys) and on a
// large one (1,000 keys), each measured against a bare SQLite open of the same file in the same
// run. Times are per open.
//
//   BM_PrefsOpen/<keys>                   PrefStore::Open and close, as the game's start-up
//                                         and shut-down run them
//   BM_SqliteOpenQuickCheck/<keys>        baseline: sqlite3_open_v2, PRAGMA quick_check, close
//   BM_SqliteOpenIntegrityCheck/<keys>    the same with the full PRAGMA integrity_check, to
//                                         show what the full check adds over the quick one
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "engine/core/log.h"
#include "platform/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// A store with `keys` keys, half ints and half short texts like the game's settings, made once
// per size and removed at exit.
class StoreOnDisk {
public:
    explicit StoreOnDisk(int keys) {
        std::string pattern = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        auto store = eng::PrefStore::Open(dir_, kKey);
        if (!store || store->InMemoryOnly()) std::abort();
        for (int i = 0; i < keys; ++i) {
            std::string key = "setting." + std::to_string(i);
            if (i % 2 == 0) {
                store->SetInt(key, i * 7);
            } else {
                store->SetString(key, "value of " + key);
            }
        }
    }
    ~StoreOnDisk() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    StoreOnDisk(const StoreOnDisk&) = delete;
    StoreOnDisk& operator=(const StoreOnDisk&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string File() const { return (fs::path(dir_) / "prefs.sqlite3").string(); }

private:
    std::string dir_;
};

const StoreOnDisk& Store(int keys) {
    eng::Log::SetEnabled(false);
    static StoreOnDisk small(30);
    static StoreOnDisk large(1000);
    return keys <= 30 ? small : large;
}

void BM_PrefsOpen(benchmark::State& state) {
    const StoreOnDisk& disk = Store(int(state.range(0)));
    for (auto _ : state) {
        auto store = eng::PrefStore::Open(disk.Dir(), kKey);
        if (!store || store->InMemoryOnly()) {
            state.SkipWithError("the store did not open its file");
            break;
        }
        benchmark::DoNotOptimize(store->GetInt("setting.0", 0));
    }
}
BENCHMARK(BM_PrefsOpen)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BareOpenAndCheck(benchmark::State& state, const char* check) {
    const std::string file = Store(int(state.range(0))).File();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db, check, -1, &stmt, nullptr) == SQLITE_OK &&
                  sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        if (!ok) {
            state.SkipWithError("SQLite could not check the file");
            break;
        }
    }
}

void BM_SqliteOpenQuickCheck(benchmark::State& state) { BareOpenAndCheck(state, "PRAGMA quick_check"); }
BENCHMARK(BM_SqliteOpenQuickCheck)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SqliteOpenIntegrityCheck(benchmark::State& state) { BareOpenAndCheck(state, "PRAGMA integrity_check"); }
BENCHMARK(BM_SqliteOpenIntegrityCheck)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
