/*
 * Reads a text of key and value lines into a copy of the base settings. ParseAdsConfig splits the
 * text, looks each trimmed line up in the key table and passes the line after a key to the parser
 * for its kind. A bad value abandons the copy, so the caller gets a complete result or none, never
 * a half-applied one. Keys that do not occur keep their base values.
 */
#include "game/services/ads_config.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/app.h"

namespace game::Ads {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Also removes the "\r" that splitting at "\n" leaves on lines ending in "\r\n".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<int32_t> ParseInteger(std::string_view s) {
    // from_chars does not accept a leading plus, so it is taken off first: "+1" reads as 1, and a
    // lone "+" becomes empty and is refused below.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Plain decimal only: from_chars also reads "inf", "nan" and hex floats, which no setting
// text means.
std::optional<float> ParseSeconds(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != '-' && c != 'e' && c != 'E') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The character check above lets "1-2" through, but parsing stops at the minus and the
    // leftover refuses it here.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    // The range is checked on the double, before narrowing to float. "1e3" gives 1000 seconds,
    // while "1e5" exceeds 86400 and is refused.
    if (!std::isfinite(v) || v < 0.0 || v > double(kMaxAdsTime)) return std::nullopt;
    return float(v);
}

enum class Key { AdsEnabled, AdsTime, Interstitial, Banner, Rewarded };

struct KeyLine {
    std::string_view text;
    Key key;
    AdsPlatform platform;  // Other: applied everywhere
};

// Matching is exact, including case and inner blanks. Each ad kind has one row per platform, and
// both rows lead to the same setting.
constexpr KeyLine kKeys[] = {
    {"Ads enabled", Key::AdsEnabled, AdsPlatform::Other},
    {"AdsTime", Key::AdsTime, AdsPlatform::Other},
    {"Interstitial", Key::Interstitial, AdsPlatform::Android},
    {"Banner", Key::Banner, AdsPlatform::Android},
    {"Rewarded Video", Key::Rewarded, AdsPlatform::Android},
    {"Interstitial (iOS)", Key::Interstitial, AdsPlatform::IPhone},
    {"Banner (iOS)", Key::Banner, AdsPlatform::IPhone},
    {"Rewarded Video (iOS)", Key::Rewarded, AdsPlatform::IPhone},
};

const KeyLine* FindKey(std::string_view line) {
    for (const auto& k : kKeys)
        if (k.text == line) return &k;
    return nullptr;
}

}  // namespace

AdsPlatform CurrentAdsPlatform() {
    if (eng::App::IsAndroid()) return AdsPlatform::Android;
    if (eng::App::IsIPhone()) return AdsPlatform::IPhone;
    return AdsPlatform::Other;
}

bool IsAdUnitId(std::string_view id) {
    if (id.size() != kAdUnitIdLength || !id.starts_with(kAdUnitPrefix)) return false;
    const std::string_view rest = id.substr(kAdUnitPrefix.size());
    // The prefix has 11 characters, so a length of 38 leaves 27: 16 digits, the slash at index 16
    // and 10 digits. The length check above is what makes indexing rest[16] valid.
    return rest.size() == 27 && AllDigits(rest.substr(0, 16)) && rest[16] == '/' && AllDigits(rest.substr(17));
}

std::optional<AdsConfig> ParseAdsConfig(std::string_view text, const AdsConfig& base, AdsPlatform platform) {
    if (text.size() >= kMaxAdsConfigBytes) return std::nullopt;
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // The piece after the last newline counts as a line even when empty. "Ads enabled"
            // followed by a newline therefore has an empty value and refuses the text, whereas
            // without the newline it has no value line and is skipped.
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    AdsConfig out = base;
    for (size_t i = 0; i < lines.size();) {
        const KeyLine* key = FindKey(Trim(lines[i]));
        if (!key || i + 1 >= lines.size()) {
            ++i;
            continue;
        }
        const std::string_view value = Trim(lines[i + 1]);
        // Stepping over both lines keeps a value from being looked up as a key. When a key occurs
        // twice, the later value wins.
        i += 2;
        switch (key->key) {
            case Key::AdsEnabled: {
                const auto v = ParseInteger(value);
                if (!v) return std::nullopt;
                // Any integer other than 1 turns ads off, so 0 and 2 act alike; "yes" is no
                // integer and refuses the whole text.
                out.adsEnabled = *v == 1;
                break;
            }
            case Key::AdsTime: {
                const auto v = ParseSeconds(value);
                if (!v) return std::nullopt;
                out.adsTime = *v;
                break;
            }
            default: {
                // A platform key for another platform still uses up its value line.
                if (key->platform != platform) break;
                // Reached for the requested platform's ids alone, so a malformed id for another
                // platform does not refuse the text. With AdsPlatform::Other no id row matches and
                // all three ids stay as in base.
                if (!IsAdUnitId(value)) return std::nullopt;
                std::string& field = key->key == Key::Interstitial ? out.interstitialId
                                     : key->key == Key::Banner     ? out.bannerId
                                                                   : out.rewardedId;
                field = std::string(value);
                break;
            }
        }
    }
    return out;
}

}  // namespace game::Ads
