// The preference store's file: the bytes are prefs.sqlite3 in an empty data folder. The store
// opens it as the game does at start-up (with the game's packaged key), reads and writes a key
// of each type, closes, and opens the folder again as the next run of the game would.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz_workspace.h"
#include "platform/prefs/pref_store.h"

namespace {
// The key assets/project.json packages (prefs.hmacKey).
constexpr const char* kKey = "c3RhY2stYXJlbmEgcHJlZnMgdGFnIGtleSAyMDI2IC0gbm90IGEgc2VjcmV0IQ==";

void ReadBoth(eng::PrefStore& store) {
    (void)store.GetInt("coins", 7);
    (void)store.GetString("name", "Player");
    (void)store.HasKey("coins");
    (void)store.HasKey("");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Workspace* dir = [] {
        fuzz::Quiet();
        // The key under test is the packaged one, whatever the shell running the fuzzer has set.
        unsetenv("ENGINE_PREFS_KEY");
        return new fuzz::Workspace("prefs");
    }();
    const std::string dataDir = *dir / "data";
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    dir->Write("data/prefs.sqlite3", data, size);

    std::unique_ptr<eng::PrefStore> store = eng::PrefStore::Open(dataDir, kKey);
    fuzz::Require(store != nullptr, "the store opens, on disk or in memory");
    ReadBoth(*store);
    store->SetInt("coins", 42);
    store->SetString("name", "Ada");
    fuzz::Require(store->GetInt("coins", 0) == 42, "a value written reads back in the same run");
    fuzz::Require(store->GetString("name", "") == "Ada", "a text written reads back in the same run");
    store->SetString("coins", "now a text");
    store->Checkpoint();
    store.reset();

    store = eng::PrefStore::Open(dataDir, kKey);
    fuzz::Require(store != nullptr, "the store opens again");
    ReadBoth(*store);
    return 0;
}
