// Sprite sets by name for rich-text labels: loaded from assets/sprites/ on first use, or
// added by code. A name with no set is remembered as missing (warned about once).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/sprite_set.h"

namespace eng {

class AssetDatabase;

using SpriteLookup = std::function<std::shared_ptr<const SpriteSet>(std::string_view name)>;

class SpriteLibrary {
public:
    explicit SpriteLibrary(AssetDatabase* assets = nullptr) : assets_(assets) {}

    // Null when there is no such set, or its file is broken (logged).
    std::shared_ptr<const SpriteSet> Find(std::string_view name);
    // A set made by code; replaces any set of that name.
    void Add(const std::string& name, std::shared_ptr<const SpriteSet> set);
    void Clear();
    // Bumped whenever a set is added or the library is cleared: labels parse their text again.
    uint64_t Generation() const { return generation_; }
    SpriteLookup Lookup() {
        return [this](std::string_view n) { return Find(n); };
    }

private:
    static constexpr size_t kMaxRememberedMisses = 1024;
    AssetDatabase* assets_;
    std::map<std::string, std::shared_ptr<const SpriteSet>, std::less<>> sets_;
    size_t misses_ = 0;
    uint64_t generation_ = 1;
};

}  // namespace eng
