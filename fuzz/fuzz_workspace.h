// What the fuzz targets share: a scratch folder of their own to write each input into as the
// file the game would read, optionally holding a copy of the game's assets around it.
//
// A target keeps one workspace (and usually one engine) for the whole run, because building
// them for every input would leave little time for the inputs themselves; each input rewrites
// only the file under test and clears whatever caches would hide the change.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace fuzz {

class Workspace {
public:
    // A fresh folder below the temp folder (TMPDIR), named after the target.
    explicit Workspace(const std::string& tag) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("arena-fuzz-" + tag + "-XXXXXX")).string();
        char* made = mkdtemp(pattern.data());
        path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / ("arena-fuzz-" + tag);
        std::filesystem::create_directories(path_);
        RemoveAtExit(path_);
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

    // The game's own assets folder, copied in whole: inputs then meet the real prefabs,
    // materials, clips and project settings the game itself loads them with.
    void CopyGameAssets() {
        std::filesystem::copy(ARENA_SOURCE_ASSETS, path_,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    void Write(const std::string& relative, std::string_view bytes) const {
        const std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Write(const std::string& relative, const uint8_t* data, size_t size) const {
        Write(relative, std::string_view(reinterpret_cast<const char*>(data), size));
    }

private:
    // Targets keep their workspace to the end of the process and never destroy it (tearing an
    // engine down inside exit() would run into statics already gone), so the folder goes from an
    // exit handler. After a crash it stays for a look; tools/fuzz.sh runs the targets below a
    // TMPDIR of its own and removes that.
    static void RemoveAtExit(const std::filesystem::path& path) {
        static std::vector<std::filesystem::path>* folders = [] {
            std::atexit([] {
                std::error_code ec;
                for (const auto& f : *folders) std::filesystem::remove_all(f, ec);
            });
            return new std::vector<std::filesystem::path>;
        }();
        folders->push_back(path);
    }

    std::filesystem::path path_;
};

// Damaged inputs log by the thousand; formatting and printing them would take most of the time.
// ARENA_FUZZ_LOG=1 keeps the log, to see what the engine made of one input.
inline void Quiet() {
    eng::Log::SetSink({});
    const char* keep = std::getenv("ARENA_FUZZ_LOG");
    eng::Log::SetEnabled(keep && *keep && *keep != '0');
}

// A broken promise of the reader counts as a finding, the same as a crash.
inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
