// Facts about the running application.
#pragma once

#include <string>

namespace eng {

struct DisplaySize {
    int width = 1080;
    int height = 1920;
};

class App {
public:
    // The build's version text.
    static std::string Version();
    static bool IsAndroid();
    static bool IsIPhone();
    static void OverridePlatform(bool android, bool iphone);  // tests

    // Drawable size in pixels (headless: --display).
    static DisplaySize Display();
    static void SetDisplay(int width, int height);

    // Where saves and records go; created (mode 0700) by ResolveDataDir.
    static const std::string& DataDir();
    static void SetDataDir(std::string dir);
    // --data-dir wins, then ENGINE_DATA_DIR, then $XDG_DATA_HOME/<appId> when that is an
    // absolute path, else $HOME/.local/share/<appId>. Empty when none can be made; *unusable
    // then names the folder that was chosen but could not be made (empty when none was named).
    static std::string ResolveDataDir(const std::string& appId, const std::string& flagValue,
                                      std::string* unusable = nullptr);
    // Creates a directory and its parents with mode 0700; true when it exists as a directory.
    // On failure *failedAt names the part that could not be made and errno says why (ENOTDIR
    // when something other than a directory is in the way).
    static bool MakeDirs(const std::string& dir, std::string* failedAt = nullptr);

    // Ends the frame loop after the current frame.
    static void Quit();
};

}  // namespace eng
