/*
 * Keeps process-wide facts in file-scope variables behind static accessors, and picks and creates
 * the folder for saved data. ResolveDataDir chooses a path and has MakeDirs build it, but only
 * returns the result; DataDir reports it once it has been passed to SetDataDir. Quit reaches the
 * running engine through Engine::Current and does nothing when there is none.
 */
#include "engine/core/app.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "engine/core/engine.h"

namespace eng {

namespace {
bool gAndroid = false;
bool gIPhone = false;
DisplaySize gDisplay{};
std::string gDataDir;
}  // namespace

std::string App::Version() {
#ifdef ARENA_VERSION
    return ARENA_VERSION;
#else
    return "0.0.0";
#endif
}

bool App::IsAndroid() { return gAndroid; }
bool App::IsIPhone() { return gIPhone; }
void App::OverridePlatform(bool android, bool iphone) {
    gAndroid = android;
    gIPhone = iphone;
}

DisplaySize App::Display() { return gDisplay; }
void App::SetDisplay(int width, int height) {
    // A zero or negative size is ignored and the previous one stays, so Display is positive from
    // the start.
    if (width > 0 && height > 0) gDisplay = {width, height};
}

const std::string& App::DataDir() { return gDataDir; }
void App::SetDataDir(std::string dir) { gDataDir = std::move(dir); }

bool App::MakeDirs(const std::string& dir, std::string* failedAt) {
    if (dir.empty()) {
        if (failedAt) failedAt->clear();
        errno = ENOENT;
        return false;
    }
    std::string partial;
    size_t pos = 0;
    // Each pass takes a longer prefix: "/a/b" gives an empty one, which is skipped, then "/a" and
    // "/a/b". Parents thus exist before their children.
    while (pos <= dir.size()) {
        size_t end = dir.find('/', pos);
        if (end == std::string::npos) end = dir.size();
        partial = dir.substr(0, end);
        if (!partial.empty()) {
            struct stat st {};
            if (stat(partial.c_str(), &st) != 0) {
                // EEXIST is accepted because another process may create the folder between stat
                // and mkdir.
                if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                    if (failedAt) *failedAt = partial;
                    return false;
                }
            } else if (!S_ISDIR(st.st_mode)) {
                if (failedAt) *failedAt = partial;
                errno = ENOTDIR;
                return false;
            }
        }
        pos = end + 1;
    }
    return true;
}

std::string App::ResolveDataDir(const std::string& appId, const std::string& flagValue, std::string* unusable) {
    if (unusable) unusable->clear();
    std::string dir;
    if (!flagValue.empty()) {
        dir = flagValue;
    } else if (const char* env = std::getenv("ENGINE_DATA_DIR"); env && *env) {
        dir = env;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        dir = std::string(xdg) + "/" + appId;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::string(home) + "/.local/share/" + appId;
    } else {
        return "";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Only the chosen folder is tried; a failure does not fall through to the next source.
    if (!MakeDirs(dir)) {
        if (unusable) *unusable = dir;
        return "";
    }
    return dir;
}

void App::Quit() {
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

}  // namespace eng
