// UTF-8 helpers for labels and the input field: every text the UI hands on is valid UTF-8,
// whatever bytes the game or the player gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Utf8 {
public:
    static constexpr char32_t kReplacement = 0xFFFD;

    // Decodes one code point at `pos`. On a malformed sequence (stray continuation byte,
    // overlong form, surrogate, beyond U+10FFFF, cut short) returns false and sets `length`
    // to the number of bytes to skip (at least 1).
    static bool Decode(std::string_view s, size_t pos, char32_t& cp, size_t& length);
    static void Append(std::string& out, char32_t cp);

    static bool IsValid(std::string_view s);
    // Each malformed sequence becomes U+FFFD.
    static std::string Sanitize(std::string_view s);
    // Malformed sequences are dropped.
    static std::string DropInvalid(std::string_view s);
    // Code points of a valid string (malformed bytes count one each).
    static size_t CodePointCount(std::string_view s);
    // Removes the last code point of a valid string; false when it was empty.
    static bool PopBack(std::string& s);
    // Keeps at most `count` code points of a valid string.
    static void Truncate(std::string& s, size_t count);
};

}  // namespace eng
