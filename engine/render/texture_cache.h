// Images by file name below the asset folder (textures/, sprites/), decoded on first use and
// kept for the backend to upload. A name that cannot be decoded is remembered as missing and
// warned about once; names reaching outside the folder ("..") are refused without a read.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace eng {

class TextureCache {
public:
    explicit TextureCache(std::string assetRoot = "") : root_(std::move(assetRoot)) {}
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null when the name is empty, refused, or not a readable PNG. The texture lives as long as
    // the cache.
    const Texture* Get(const std::string& file);

private:
    std::string root_;
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_;  // null: missing
};

}  // namespace eng
