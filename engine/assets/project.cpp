/*
 * Turns the project's JSON into layer names, a collision matrix and a settings tree, then answers
 * queries on them. Parse fills a temporary Project and moves it over this one only at the end. A
 * layer's position in the name list is also its row and bit in the matrix, which LayersCollide
 * reads and SetLayersCollide writes in both directions. The typed setting readers share one
 * dotted-path walk and return the caller's fallback when it finds nothing of their type.
 */
#include "engine/assets/project.h"

#include <cctype>

namespace eng {

// Every bit starts set, so all pairs collide until cleared, including indices that have no layer
// name.
Project::Project() { collides_.fill(0xFFFFFFFFu); }

namespace {
bool IsSafeId(const std::string& s) {
    // "." and ".." consist of accepted characters, so they need a refusal of their own.
    if (s.empty() || s.size() > 64 || s == "." || s == "..") return false;
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return true;
}
}  // namespace

bool Project::Parse(const nlohmann::json& j, const std::string& file, std::string& error) {
    auto fail = [&](const std::string& path, const std::string& what) {
        error = file + ": $" + path + ": " + what;
        return false;
    };
    if (!j.is_object()) return fail("", "expected object");
    Project p;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        if (k == "appId") {
            if (!v.is_string() || !IsSafeId(v.get<std::string>()))
                return fail(".appId", "expected a name of letters, digits, '-', '_' or '.'");
            p.appId_ = v.get<std::string>();
        } else if (k == "bootScene") {
            if (!v.is_string()) return fail(".bootScene", "expected string");
            p.bootScene_ = v.get<std::string>();
        } else if (k == "layers") {
            if (!v.is_array() || v.empty() || v.size() > size_t(kMaxLayers))
                return fail(".layers", "expected an array of 1 to 32 names");
            // Drops the built-in "Default" first; otherwise a file that lists it would be rejected
            // as having a duplicate.
            p.layers_.clear();
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string()) return fail(".layers[" + std::to_string(i) + "]", "expected string");
                std::string name = v[i].get<std::string>();
                if (p.LayerIndex(name) >= 0)
                    return fail(".layers[" + std::to_string(i) + "]", "duplicate layer '" + name + "'");
                p.layers_.push_back(std::move(name));
            }
        } else if (k == "ignoreCollisions") {
            continue;  // read below, once the layers are known (keys come in sorted order)
        } else if (k == "settings") {
            if (!v.is_object()) return fail(".settings", "expected object");
            p.settings_ = v;
        } else {
            return fail("." + k, "unknown key");
        }
    }
    if (auto it = j.find("ignoreCollisions"); it != j.end()) {
        // Pairs of layer names that never collide; every other pair does.
        const auto& v = *it;
        if (!v.is_array()) return fail(".ignoreCollisions", "expected an array of [layer, layer] pairs");
        for (size_t i = 0; i < v.size(); ++i) {
            std::string at = ".ignoreCollisions[" + std::to_string(i) + "]";
            const auto& pair = v[i];
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail(at, "expected [layer, layer]");
            int a = p.LayerIndex(pair[0].get<std::string>());
            int b = p.LayerIndex(pair[1].get<std::string>());
            if (a < 0 || b < 0) return fail(at, "unknown layer name");
            // A pair that names the same layer twice turns off collisions within that layer.
            p.SetLayersCollide(a, b, false);
        }
    }
    *this = std::move(p);
    return true;
}

int Project::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] == name) return int(i);
    return -1;
}

const std::string& Project::LayerName(int index) const {
    static const std::string empty;
    if (index < 0 || index >= int(layers_.size())) return empty;
    return layers_[size_t(index)];
}

bool Project::LayersCollide(int a, int b) const {
    // Checked before the shift, since shifting a 32-bit value by a negative count or by 32 or more
    // is undefined.
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return false;
    return (collides_[size_t(a)] >> b) & 1u;
}

void Project::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return;
    if (collide) {
        collides_[size_t(a)] |= 1u << b;
        collides_[size_t(b)] |= 1u << a;
    } else {
        // For a = 1 and b = 3, row 1 loses bit 3 (0x8) and row 3 loses bit 1 (0x2), so both
        // argument orders give the same answer.
        collides_[size_t(a)] &= ~(1u << b);
        collides_[size_t(b)] &= ~(1u << a);
    }
}

// For "a.b" the walk looks up "a", then "b", and ends with pos at 4. The result points into
// settings_, so changing the settings or a successful Parse can leave it dangling.
const nlohmann::json* Project::Setting(std::string_view dotted) const {
    const nlohmann::json* node = &settings_;
    size_t pos = 0;
    while (pos <= dotted.size()) {
        size_t end = dotted.find('.', pos);
        if (end == std::string_view::npos) end = dotted.size();
        std::string part(dotted.substr(pos, end - pos));
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        pos = end + 1;
    }
    return node;
}

std::string Project::SettingString(std::string_view dotted, const std::string& fallback) const {
    const auto* v = Setting(dotted);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

double Project::SettingNumber(std::string_view dotted, double fallback) const {
    const auto* v = Setting(dotted);
    // Integers and floats both count; a quoted "5" is a string and gives the fallback.
    return v && v->is_number() ? v->get<double>() : fallback;
}

bool Project::SettingBool(std::string_view dotted, bool fallback) const {
    const auto* v = Setting(dotted);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace eng
