// The name an asset is known by: its file name without folders or the ".json" ending, so
// "materials/Red.json" is the material "Red" wherever it is referenced or logged.
#pragma once

#include <string>
#include <string_view>

namespace eng {

inline std::string AssetBaseName(std::string_view file) {
    const size_t slash = file.rfind('/');
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (base.size() > 5 && base.substr(base.size() - 5) == ".json") base.remove_suffix(5);
    return std::string(base);
}

}  // namespace eng
