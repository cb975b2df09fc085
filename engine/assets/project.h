// project.json: app id, boot scene, layers and their collision matrix, settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class Project {
public:
    static constexpr int kMaxLayers = 32;

    Project();

    // Reads the project file; on error the defaults stay and `error` says why.
    bool Parse(const nlohmann::json& j, const std::string& file, std::string& error);

    const std::string& AppId() const { return appId_; }
    const std::string& BootScene() const { return bootScene_; }

    // Layers by name; -1 when unknown.
    int LayerIndex(std::string_view name) const;
    const std::string& LayerName(int index) const;
    int LayerCount() const { return int(layers_.size()); }
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

    // Settings by dotted path ("prefs.hmacKey"); null when missing.
    const nlohmann::json* Setting(std::string_view dotted) const;
    std::string SettingString(std::string_view dotted, const std::string& fallback) const;
    double SettingNumber(std::string_view dotted, double fallback) const;
    bool SettingBool(std::string_view dotted, bool fallback) const;
    nlohmann::json& MutableSettings() { return settings_; }

private:
    std::string appId_ = "stack-arena";
    std::string bootScene_;
    std::vector<std::string> layers_{"Default"};
    std::array<uint32_t, kMaxLayers> collides_{};
    nlohmann::json settings_ = nlohmann::json::object();
};

}  // namespace eng
