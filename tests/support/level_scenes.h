// The level scenes the game ships (every scenes/Level*.json of an asset folder), by name in
// name order, so that tests and benchmarks go over whatever levels exist without a list of
// their own. Uses nothing of the test framework: the benchmark build shares it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> LevelScenes(const std::string& assetsDir) {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(assetsDir + "/scenes", error)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        if (name.rfind("Level", 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace test
