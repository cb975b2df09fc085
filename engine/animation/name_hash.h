// Ids of animator parameter and state names: 32-bit FNV-1a over the UTF-8 bytes, the same on
// every run and platform, so game code can compute them once and keep them in statics.
#pragma once

#include <cstdint>
#include <string_view>

namespace eng {

constexpr uint32_t kNameHashOffset = 2166136261u;
constexpr uint32_t kNameHashPrime = 16777619u;

constexpr uint32_t NameHash(std::string_view text) {
    uint32_t h = kNameHashOffset;
    for (char c : text) {
        h ^= uint32_t(static_cast<unsigned char>(c));
        h *= kNameHashPrime;
    }
    return h;
}

}  // namespace eng
