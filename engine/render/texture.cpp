/*
 * Gives each new texture the next number from one atomic counter, starting at 1.
 */
#include "engine/render/texture.h"

#include <atomic>

namespace eng {

namespace {
std::atomic<uint64_t> gNextTextureId{1};
}

Texture::Texture() : id_(gNextTextureId++) {}

}  // namespace eng
