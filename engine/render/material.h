// A material: shader name, main colour (alpha drawn as transparency by the transparent
// shaders), named colours and floats. Assets in assets/materials/; renderers hand out their
// own copies so that changing one never changes the shared asset.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/math.h"

namespace eng {

class Material {
public:
    static constexpr const char* kAssetDir = "materials";

    std::string name;
    std::string shader = "Standard";
    Color color = Color::White();
    std::string texture;  // image file in assets/textures/, empty for none
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;

    static void Describe(Fields<Material>& f);
    static std::shared_ptr<Material> FromJson(const Json& j, ReadContext& c);

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    bool Transparent() const { return shader == "Transparent" || shader == "Unlit/Transparent" || shader == "Sprite"; }

    Color GetColor(const std::string& key) const;
    void SetColor(const std::string& key, Color c);
    float GetFloat(const std::string& key, float fallback = 0) const;
    void SetFloat(const std::string& key, float v) { floats[key] = v; }
    bool HasFloat(const std::string& key) const { return floats.count(key) != 0; }
};

}  // namespace eng
