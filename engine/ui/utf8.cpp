/*
 * Decodes, encodes and repairs UTF-8, with Decode as the single judge of what is well formed. The
 * scanning helpers step through a string by the length Decode reports, which is at least 1 even on
 * failure, so their loops always advance. Append is the encoding side and supplies the replacement
 * character for Sanitize.
 */
#include "engine/ui/utf8.h"

namespace eng {

namespace {
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

// The lead byte gives the length and top bits, and each continuation byte adds six more. E2 82 AC
// starts as 2, becomes 0x82, then 0x20AC, with length 3. On failure `cp` is left unwritten, so
// callers must not read it.
bool Utf8::Decode(std::string_view s, size_t pos, char32_t& cp, size_t& length) {
    length = 1;
    if (pos >= s.size()) return false;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return true;
    }
    size_t need = 0;
    char32_t value = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;  // continuation byte, C0/C1 overlong lead, or F5..FF
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (pos + i >= s.size()) break;
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!IsContinuation(b)) break;
        value = (value << 6) | (b & 0x3F);
        // Reject overlong and out-of-range forms as soon as the second byte shows them, so
        // the skipped part is the longest valid-looking prefix.
        if (i == 1) {
            // E0 and F0 followed by a low second byte would encode values that fit a shorter form;
            // F4 followed by a high one would pass 0x10FFFF.
            if (b0 == 0xE0 && b < 0xA0) break;
            if (b0 == 0xED && b > 0x9F) break;  // surrogates
            if (b0 == 0xF0 && b < 0x90) break;
            if (b0 == 0xF4 && b > 0x8F) break;
        }
    }
    if (i <= need) {
        // Here i is the number of bytes accepted before the bad or missing one. For E2 82 41 it is
        // 2, so the next call starts at 41 and the letter survives.
        length = i;
        return false;
    }
    if (value < min) return false;
    cp = value;
    length = need + 1;
    return true;
}

void Utf8::Append(std::string& out, char32_t cp) {
    // Surrogates and values beyond the Unicode range are swapped for U+FFFD, so the output stays
    // valid.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool Utf8::IsValid(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        size_t len;
        if (!Decode(s, pos, cp, len)) return false;
        pos += len;
    }
    return true;
}

std::string Utf8::Sanitize(std::string_view s) {
    if (IsValid(s)) return std::string(s);
    std::string out;
    // The spare bytes allow for some growth: one bad byte becomes a three-byte replacement.
    out.reserve(s.size() + 8);
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        size_t len;
        if (Decode(s, pos, cp, len)) out.append(s.substr(pos, len));
        else Append(out, kReplacement);
        pos += len;
    }
    return out;
}

std::string Utf8::DropInvalid(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        size_t len;
        if (Decode(s, pos, cp, len)) out.append(s.substr(pos, len));
        pos += len;
    }
    return out;
}

size_t Utf8::CodePointCount(std::string_view s) {
    size_t n = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        size_t len;
        // The result is ignored on purpose: a skipped malformed sequence counts as one step, just
        // as in Truncate.
        Decode(s, pos, cp, len);
        pos += len;
        ++n;
    }
    return n;
}

bool Utf8::PopBack(std::string& s) {
    if (s.empty()) return false;
    size_t i = s.size() - 1;
    // Step back over continuation bytes, at most three.
    size_t steps = 0;
    // Three steps are enough, since a sequence has at most three continuation bytes.
    while (i > 0 && steps < 3 && IsContinuation(static_cast<unsigned char>(s[i]))) {
        --i;
        ++steps;
    }
    char32_t cp;
    size_t len;
    // The decoded sequence must end exactly at the end of the string. For 61 80 the step back
    // reaches 61, which decodes with length 1 and stops short, so just the stray 80 is removed.
    if (Decode(s, i, cp, len) && i + len == s.size()) s.resize(i);
    else s.pop_back();  // not a whole sequence at the end: drop one byte
    return true;
}

void Utf8::Truncate(std::string& s, size_t count) {
    size_t pos = 0;
    size_t n = 0;
    while (pos < s.size() && n < count) {
        char32_t cp;
        size_t len;
        Decode(s, pos, cp, len);
        pos += len;
        ++n;
    }
    // The cut falls on a boundary between Decode steps, so no character is split. A string with
    // `count` code points or fewer is left alone.
    if (pos < s.size()) s.resize(pos);
}

}  // namespace eng
