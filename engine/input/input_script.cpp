/*
 * Converts input events to and from JSON lines. Load reads a whole file and hands its text to
 * Parse, which checks one line at a time and builds a list of events with their frames; the first
 * bad line empties the list and ends the parse with a message. Format writes one event using the
 * same type and key names that Parse looks up, so both sides agree on the spelling. Numbers go
 * through readers that tell a missing member from a wrong type and from a value out of range.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/narrow.h"

namespace eng {

namespace {
using Json = nlohmann::json;

// Walks the enum by value, so the enumerators must stay contiguous with FocusLost last; a type
// added after it would not be found. On failure t is left as it was.
bool TypeFromName(const std::string& n, RawInput::Type& t) {
    for (int i = 0; i <= int(RawInput::Type::FocusLost); ++i) {
        auto candidate = static_cast<RawInput::Type>(i);
        if (n == RawInputTypeName(candidate)) {
            t = candidate;
            return true;
        }
    }
    return false;
}

// What reading one numeric member found.
enum class Found { Absent, NotNumber, Fits, DoesNotFit };

// The value is read as a double and narrowed under a check, so one too large for a float is
// reported instead of stored. out is written only on Fits.
Found ReadFloat(const Json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return Found::Absent;
    if (!it->is_number()) return Found::NotNumber;
    const std::optional<float> f = NarrowToFloat(it->get<double>());
    if (!f) return Found::DoesNotFit;
    out = *f;
    return Found::Fits;
}

// Written as an integer the value is compared exactly (a double would round frame numbers past
// 2^53); written with a point or an exponent it must still be whole.
Found ReadWhole(const Json& j, const char* key, int64_t lo, int64_t hi, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return Found::Absent;
    // The unsigned test has to come first, because the library's is_number_integer is also true
    // for unsigned values, and one above the int64_t maximum would wrap when read as signed.
    if (it->is_number_unsigned()) {
        const auto u = it->get<uint64_t>();
        // Comparing with hi while still unsigned ensures the cast that follows cannot overflow.
        // This needs hi to be non-negative. With hi at 2147483647, the value 2147483648 stops at
        // the first test.
        if (u > uint64_t(hi) || int64_t(u) < lo) return Found::DoesNotFit;
        out = int64_t(u);
        return Found::Fits;
    }
    if (it->is_number_integer()) {
        const auto i = it->get<int64_t>();
        if (i < lo || i > hi) return Found::DoesNotFit;
        out = i;
        return Found::Fits;
    }
    if (it->is_number_float()) return NarrowToWhole(it->get<double>(), lo, hi, out) == WholeFit::Fits ? Found::Fits : Found::DoesNotFit;
    return Found::NotNumber;
}

std::string WholeRange(const char* key, int64_t lo, int64_t hi) {
    return std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// A position no float holds (from code, never from a backend) would be written as null, which no
// script reads; the nearest float keeps the recording loadable.
float Writable(float v) {
    // NaN is handled first because every comparison with it is false, so clamp would return it
    // unchanged. Infinities end up as the largest finite float of the same sign.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}
}  // namespace

bool InputScript::Parse(const std::string& text, const std::string& file, std::vector<InputSystem::Scripted>& out,
                        std::string& error) {
    constexpr int64_t kMaxFrame = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMaxId = std::numeric_limits<int>::max();  // finger ids and buttons are ints
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Returns false so that each check can fail in one statement, and drops events already parsed
    // so a caller does not get half a script.
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(lineNo) + ": " + what;
        out.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        size_t start = line.find_first_not_of(" \t\r");
        // Because \r counts as blank, an empty line with a Windows ending is skipped too. The '#'
        // may be indented, since the first non-blank character is the one tested.
        if (start == std::string::npos || line[start] == '#') continue;
        Json j;
        try {
            // A number too big for a double, such as 1e999, makes the library throw out_of_range.
            // That type derives from std::exception, so its handler has to stand first to give the
            // more exact message.
            j = Json::parse(line);
        } catch (const Json::out_of_range& e) {
            return fail(std::string("number out of range (") + e.what() + ")");
        } catch (const std::exception&) {
            return fail("not a JSON object");
        }
        if (!j.is_object()) return fail("not a JSON object");
        int64_t frame = 0;
        if (ReadWhole(j, "frame", 1, kMaxFrame, frame) != Found::Fits) return fail(WholeRange("frame", 1, kMaxFrame));
        auto type = j.find("type");
        RawInput e;
        // The order of the tests matters: get<std::string>() throws on a non-string, and this line
        // is outside the try block.
        if (type == j.end() || !type->is_string() || !TypeFromName(type->get<std::string>(), e.type))
            return fail("unknown or missing \"type\"");
        bool pointer = e.type == RawInput::Type::MouseDown || e.type == RawInput::Type::MouseUp ||
                       e.type == RawInput::Type::MouseMove || e.type == RawInput::Type::TouchDown ||
                       e.type == RawInput::Type::TouchMove || e.type == RawInput::Type::TouchUp ||
                       e.type == RawInput::Type::TouchCancel;
        if (pointer) {
            const std::pair<const char*, float*> axes[] = {{"x", &e.position.x}, {"y", &e.position.y}};
            for (const auto& [axis, value] : axes) {
                Found f = ReadFloat(j, axis, *value);
                if (f == Found::DoesNotFit) return fail(std::string("\"") + axis + "\" is beyond the range of a float");
                if (f != Found::Fits) return fail("pointer events need numeric \"x\" and \"y\"");
            }
            // Relies on the four touch types being adjacent in the enum, from TouchDown to
            // TouchCancel.
            bool touch = e.type >= RawInput::Type::TouchDown && e.type <= RawInput::Type::TouchCancel;
            const char* key = touch ? "id" : "button";
            int64_t id = 0;
            // A missing button leaves id at 0, the left button, while a missing finger id is an
            // error.
            switch (ReadWhole(j, key, 0, kMaxId, id)) {
                case Found::Absent:
                    if (touch) return fail("touch events need a numeric \"id\"");
                    break;
                case Found::NotNumber:
                    return fail(touch ? "touch events need a numeric \"id\"" : "\"button\" must be a number");
                case Found::DoesNotFit: return fail(WholeRange(key, 0, kMaxId));
                case Found::Fits: break;
            }
            // The range check above means the cast loses nothing. A button such as 7 is accepted
            // here and clamped to 2 when PollInput applies it.
            e.id = int(id);
        } else if (e.type == RawInput::Type::KeyDown) {
            auto k = j.find("key");
            if (k == j.end() || !k->is_string()) return fail("key_down needs a \"key\" name");
            // Key::Unknown doubles as the failure result, so the literal name "Unknown" is refused
            // as well.
            e.key = KeyFromName(k->get<std::string>());
            if (e.key == Key::Unknown) return fail("unknown key '" + k->get<std::string>() + "'");
        } else if (e.type == RawInput::Type::Text) {
            auto t = j.find("text");
            if (t == j.end() || !t->is_string()) return fail("text needs a \"text\" string");
            e.text = t->get<std::string>();
        } else if (e.type == RawInput::Type::MousePresent) {
            auto v = j.find("value");
            if (v == j.end() || !v->is_boolean()) return fail("mouse_present needs a boolean \"value\"");
            e.flag = v->get<bool>();
        }
        // Events stay in file order and frames need not ascend; SetScript does the sorting.
        out.push_back({frame, std::move(e)});
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::vector<InputSystem::Scripted>& out, std::string& error) {
    // If the file cannot be opened, out keeps its old contents, unlike after a parse error, which
    // empties it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, out, error);
}

// The result has no trailing newline, so the caller adds one. Line breaks inside typed text are
// escaped by JSON, which keeps one event on one line.
std::string InputScript::Format(int64_t frame, const RawInput& e) {
    Json j;
    j["frame"] = frame;
    j["type"] = RawInputTypeName(e.type);
    switch (e.type) {
        case RawInput::Type::MouseDown:
        case RawInput::Type::MouseUp:
        case RawInput::Type::MouseMove:
            j["x"] = Writable(e.position.x);
            j["y"] = Writable(e.position.y);
            // Button 0 is left out because Parse assumes it when the member is missing.
            if (e.id != 0) j["button"] = e.id;
            break;
        case RawInput::Type::TouchDown:
        case RawInput::Type::TouchMove:
        case RawInput::Type::TouchUp:
        case RawInput::Type::TouchCancel:
            j["id"] = e.id;
            j["x"] = Writable(e.position.x);
            j["y"] = Writable(e.position.y);
            break;
        case RawInput::Type::KeyDown: j["key"] = KeyName(e.key); break;
        case RawInput::Type::Text: j["text"] = e.text; break;
        case RawInput::Type::MousePresent: j["value"] = e.flag; break;
        case RawInput::Type::FocusLost: break;
    }
    // Floats go out as doubles with 17 digits, which read back to the same float bit for bit.
    // Text that is not UTF-8 (the library would throw on it) is written with U+FFFD in its place.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace eng
