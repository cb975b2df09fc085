/*
 * Looks a name up in the map first and reads the disk only for names it has not seen.
 */
#include "engine/render/texture_cache.h"

#include "engine/core/log.h"

namespace eng {

const Texture* TextureCache::Get(const std::string& file) {
    if (file.empty()) return nullptr;
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> texture;
    if (file.find("..") == std::string::npos) {
        texture = std::make_unique<Texture>();
        std::string error;
        if (!LoadPng(root_ + "/" + file, texture->image, error)) {
            Log::Warning("texture: ", error);
            texture.reset();
        }
    }
    // Null is stored too, so a refused or undecodable name is answered by the lookup above next
    // time.
    return (textures_[file] = std::move(texture)).get();
}

}  // namespace eng
