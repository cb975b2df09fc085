/*
 * Answers lookups from a cache that also holds null entries for names that gave no set, so a
 * remembered name does not go back to the asset database until Add or Clear changes it.
 */
#include "engine/ui/sprite_library.h"

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"

namespace eng {

std::shared_ptr<const SpriteSet> SpriteLibrary::Find(std::string_view name) {
    if (auto it = sets_.find(name); it != sets_.end()) return it->second;
    std::shared_ptr<const SpriteSet> found;
    const bool valid = AssetDatabase::ValidName(name);
    if (valid && assets_ && assets_->Exists(SpriteSet::kAssetDir, name)) found = assets_->LoadAsset<SpriteSet>(std::string(name));
    if (!found) {
        // Text can name anything: remember a bounded number of misses, quietly past that.
        if (misses_ >= kMaxRememberedMisses) return nullptr;
        ++misses_;
        if (valid) Log::Warning("rich text: no sprite set '", name, "'");
    }
    sets_.emplace(std::string(name), found);
    return found;
}

void SpriteLibrary::Add(const std::string& name, std::shared_ptr<const SpriteSet> set) {
    auto it = sets_.find(name);
    // Overwriting a remembered miss gives its place under the cap back, so another unknown name
    // can be remembered in its stead.
    if (it != sets_.end() && !it->second && misses_ > 0) --misses_;
    sets_[name] = std::move(set);
    ++generation_;
}

void SpriteLibrary::Clear() {
    sets_.clear();
    misses_ = 0;
    ++generation_;
}

}  // namespace eng
