#include "engine/input/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace eng {

namespace {
using Json = nlohmann::json;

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

bool Number(const Json& j, const char* key, double& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out);
}
}  // namespace

bool InputScript::Parse(const std::string& text, const std::string& file, std::vector<InputSystem::Scripted>& out,
                        std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(lineNo) + ": " + what;
        out.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        double frame = 0;
        if (!Number(j, "frame", frame) || frame < 1 || frame != std::floor(frame) || frame > 1e12)
            return fail("\"frame\" must be a whole number >= 1");
        auto type = j.find("type");
        RawInput e;
        if (type == j.end() || !type->is_string() || !TypeFromName(type->get<std::string>(), e.type))
            return fail("unknown or missing \"type\"");
        bool pointer = e.type == RawInput::Type::MouseDown || e.type == RawInput::Type::MouseUp ||
                       e.type == RawInput::Type::MouseMove || e.type == RawInput::Type::TouchDown ||
                       e.type == RawInput::Type::TouchMove || e.type == RawInput::Type::TouchUp ||
                       e.type == RawInput::Type::TouchCancel;
        if (pointer) {
            double x = 0, y = 0;
            if (!Number(j, "x", x) || !Number(j, "y", y)) return fail("pointer events need numeric \"x\" and \"y\"");
            e.position = {float(x), float(y)};
            double id = 0;
            bool touch = e.type >= RawInput::Type::TouchDown && e.type <= RawInput::Type::TouchCancel;
            if (touch) {
                if (!Number(j, "id", id)) return fail("touch events need a numeric \"id\"");
            } else if (j.contains("button") && !Number(j, "button", id)) {
                return fail("\"button\" must be a number");
            }
            if (id < 0 || id > 1000 || id != std::floor(id)) return fail("\"id\"/\"button\" out of range");
            e.id = int(id);
        } else if (e.type == RawInput::Type::KeyDown) {
            auto k = j.find("key");
            if (k == j.end() || !k->is_string()) return fail("key_down needs a \"key\" name");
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
        out.push_back({int64_t(frame), std::move(e)});
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::vector<InputSystem::Scripted>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, out, error);
}

std::string InputScript::Format(int64_t frame, const RawInput& e) {
    Json j;
    j["frame"] = frame;
    j["type"] = RawInputTypeName(e.type);
    switch (e.type) {
        case RawInput::Type::MouseDown:
        case RawInput::Type::MouseUp:
        case RawInput::Type::MouseMove:
            j["x"] = e.position.x;
            j["y"] = e.position.y;
            if (e.id != 0) j["button"] = e.id;
            break;
        case RawInput::Type::TouchDown:
        case RawInput::Type::TouchMove:
        case RawInput::Type::TouchUp:
        case RawInput::Type::TouchCancel:
            j["id"] = e.id;
            j["x"] = e.position.x;
            j["y"] = e.position.y;
            break;
        case RawInput::Type::KeyDown: j["key"] = KeyName(e.key); break;
        case RawInput::Type::Text: j["text"] = e.text; break;
        case RawInput::Type::MousePresent: j["value"] = e.flag; break;
        case RawInput::Type::FocusLost: break;
    }
    return j.dump();
}

}  // namespace eng
