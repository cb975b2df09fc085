// A preference store of its own for a test, in a scratch folder, installed as the game's for the
// test's life: what the game saves goes through the real SQLite store, and nothing outlives it.
#pragma once

#include <memory>
#include <string>

#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace test {

inline const std::string kPrefsTestKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

class SavedPrefs {
public:
    SavedPrefs() : store_(eng::PrefStore::Open(dir_.Path(), kPrefsTestKey)) { eng::Prefs::Install(store_.get()); }
    ~SavedPrefs() { eng::Prefs::Install(nullptr); }
    SavedPrefs(const SavedPrefs&) = delete;
    SavedPrefs& operator=(const SavedPrefs&) = delete;

    eng::PrefStore* operator->() const { return store_.get(); }
    eng::PrefStore& store() const { return *store_; }

private:
    TempDir dir_;
    std::unique_ptr<eng::PrefStore> store_;
};

}  // namespace test
