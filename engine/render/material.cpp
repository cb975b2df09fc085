/*
 * Builds materials from JSON and looks up their named colours and floats. FromJson splits the
 * object in two: the colors and floats maps are read here, and the remaining keys go through the
 * fields registered in Describe.
 */
#include "engine/render/material.h"

#include "engine/assets/asset_name.h"

namespace eng {

namespace {
// Maps of named values: {"_EmissionColor": [1, 0, 0, 1]} and {"_Arc1": 180}.
template <class V>
void ReadMap(const Json& j, std::map<std::string, V>& out, ReadContext& c) {
    if (!j.is_object()) c.Expected("object", j);
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto scope = c.Key(it.key());
        V v{};
        FieldCodec<V>::Read(it.value(), v, c);
        out[it.key()] = v;
    }
}
}  // namespace

void Material::Describe(Fields<Material>& f) {
    f.Field("shader", &Material::shader).Field("color", &Material::color).Field("texture", &Material::texture);
}

std::shared_ptr<Material> Material::FromJson(const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Expected("object", j);
    auto m = std::make_shared<Material>();
    // Gathers the keys that are not maps, so ReadFields never sees colors or floats.
    Json plain = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto scope = c.Key(it.key());
        if (it.key() == "colors") ReadMap(it.value(), m->colors, c);
        else if (it.key() == "floats") ReadMap(it.value(), m->floats, c);
        else plain[it.key()] = it.value();
    }
    TypeInfoOf<Material>().ReadFields(m.get(), plain, c);
    m->name = AssetBaseName(c.File());
    return m;
}

// An empty key or _Color means the main colour member, in SetColor too, so neither touches the
// map. Other keys that are absent give black, not the main colour.
Color Material::GetColor(const std::string& key) const {
    if (key.empty() || key == "_Color") return color;
    auto it = colors.find(key);
    return it == colors.end() ? Color::Black() : it->second;
}

void Material::SetColor(const std::string& key, Color c) {
    if (key.empty() || key == "_Color") color = c;
    else colors[key] = c;
}

}  // namespace eng

namespace eng {

// With _Arc1 stored as 180, a fallback of 360 is ignored; a stored 0 is also returned as 0.
float Material::GetFloat(const std::string& key, float fallback) const {
    auto it = floats.find(key);
    return it == floats.end() ? fallback : it->second;
}

}  // namespace eng
