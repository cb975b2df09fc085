/*
 * Turns label text into runs of plain text and inline sprites, and back. Parse scans once,
 * collecting plain stretches and cutting them at entities and sprite tags; anything that is not
 * exactly one of these stays as text. Text runs are filled through AppendText, which keeps them
 * valid UTF-8 and merges neighbours.
 */
#include "engine/ui/rich_text.h"

#include <cstdint>
#include <limits>

#include "engine/ui/utf8.h"

namespace eng {

namespace {
constexpr std::string_view kTagOpen = "<sprite=\"";
constexpr std::string_view kTagIndex = "\" index=";

// Matches <sprite="NAME" index=N> at `pos`. On success sets the name, the index (clamped to
// int64 max when it has more digits than fit) and the tag's length.
bool MatchSpriteTag(std::string_view s, size_t pos, std::string_view& name, int64_t& index, size_t& length) {
    if (s.compare(pos, kTagOpen.size(), kTagOpen) != 0) return false;
    const size_t nameStart = pos + kTagOpen.size();
    const size_t quote = s.find('"', nameStart);
    if (quote == std::string_view::npos || quote == nameStart) return false;
    // A '<' or '>' inside the quotes means this is not one tag: keep reading it as text.
    for (size_t i = nameStart; i < quote; ++i)
        if (s[i] == '<' || s[i] == '>') return false;
    if (s.compare(quote, kTagIndex.size(), kTagIndex) != 0) return false;
    size_t i = quote + kTagIndex.size();
    const size_t digitsStart = i;
    int64_t value = 0;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        const int digit = s[i] - '0';
        // Tests before multiplying, so value cannot overflow. At 922337203685477580 a further 7
        // still fits and gives exactly the maximum, while an 8 sets the flag. The loop goes on
        // over the remaining digits so that the closing '>' can be found.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) overflow = true;
        else value = value * 10 + digit;
        ++i;
    }
    // At least one digit and an immediate '>' are required; a sign, a space or the end of the text
    // makes it no tag.
    if (i == digitsStart || i >= s.size() || s[i] != '>') return false;
    name = s.substr(nameStart, quote - nameStart);
    index = overflow ? std::numeric_limits<int64_t>::max() : value;
    length = i + 1 - pos;
    return true;
}

// Each stretch of text is made valid on its own, so bytes on either side of a removed tag never join
// into a character that was not there.
void AppendText(TextRuns& runs, std::string_view text) {
    if (text.empty()) return;
    // Text after text joins the last run, so decoding an entity does not split it: "a&lt;b" gives
    // the single run "a<b".
    if (runs.empty() || runs.back().kind != TextRun::Kind::Text) runs.push_back(TextRun::Text({}));
    if (Utf8::IsValid(text)) runs.back().text.append(text);
    else runs.back().text += Utf8::Sanitize(text);
}
}  // namespace

TextRuns RichText::Parse(std::string_view s, const SpriteLookup& lookup) {
    TextRuns runs;
    // Start of the text not yet emitted; flush writes from here up to the given end.
    size_t plainStart = 0;
    size_t pos = 0;
    auto flush = [&](size_t end) {
        AppendText(runs, s.substr(plainStart, end - plainStart));
    };
    while (pos < s.size()) {
        const char ch = s[pos];
        if (ch == '&') {
            const char* decoded = nullptr;
            size_t len = 0;
            if (s.compare(pos, 4, "&lt;") == 0) decoded = "<", len = 4;
            else if (s.compare(pos, 4, "&gt;") == 0) decoded = ">", len = 4;
            else if (s.compare(pos, 5, "&amp;") == 0) decoded = "&", len = 5;
            if (decoded) {
                flush(pos);
                AppendText(runs, decoded);
                // Skips the whole entity, so its result is not decoded again: "&amp;lt;" gives the
                // text "&lt;", not "<".
                pos += len;
                plainStart = pos;
                continue;
            }
        } else if (ch == '<') {
            std::string_view name;
            int64_t index = 0;
            size_t len = 0;
            if (MatchSpriteTag(s, pos, name, index, len)) {
                flush(pos);
                std::shared_ptr<const SpriteSet> set = lookup ? lookup(name) : nullptr;
                // A tag with an unknown sprite name or cell is still removed from the text, but
                // adds no run.
                if (set && set->Cell(index)) runs.push_back(TextRun::Sprite(std::string(name), int(index), set));
                pos += len;
                plainStart = pos;
                continue;
            }
        }
        ++pos;
    }
    flush(s.size());
    return runs;
}

TextRuns RichText::Plain(std::string_view source) {
    TextRuns runs;
    AppendText(runs, source);
    return runs;
}

// Makes text show literally in a rich label: Parse turns these entities back into the same
// characters. '&' must be escaped too, or typed "&lt;" would show as "<".
std::string RichText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += ch;
        }
    }
    return out;
}

// Each sprite becomes one U+FFFC, the object replacement character, so it still holds a place in
// the string.
std::string RichText::Flatten(const TextRuns& runs) {
    std::string out;
    for (const auto& r : runs) {
        if (r.kind == TextRun::Kind::Text) out += r.text;
        else Utf8::Append(out, 0xFFFC);
    }
    return out;
}

}  // namespace eng
