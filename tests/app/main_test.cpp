// The executable's own messages: a wrong assets folder or data folder is said once, plainly,
// naming the path, before anything is written where it should not be.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

struct AppRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// The app with `args`, HOME pointed at `home` so its default data folder is known.
AppRun RunApp(const std::string& args, const std::string& home) {
    const std::string command = "env -u ENGINE_DATA_DIR -u XDG_DATA_HOME -u ENGINE_ASSETS_DIR HOME='" + home + "' '" +
                                std::string(ARENA_APP_PATH) + "' " + args + " 2>&1";
    AppRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), p)) r.output += buffer.data();
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(AppMessages, AFolderWithoutAProjectIsRefusedBeforeAnythingIsMade) {
    test::TempDir dir;
    dir.Write("notassets/readme.txt", "not a game");
    const std::string home = dir / "home";
    const AppRun r = RunApp("--headless --frames 5 --assets '" + (dir / "notassets") + "'", home);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output, "stack-arena: " + (dir / "notassets") + " is not an assets folder (no project.json there)\n");
    EXPECT_FALSE(std::filesystem::exists(home)) << "nothing is made in the default data folder";
}

TEST(AppMessages, AnUnusableDataFolderIsNamedOnce) {
    test::TempDir dir;
    dir.Write("file", "x");
    struct Case {
        std::string flag, named;
    };
    const Case cases[] = {
        {dir / "file", dir / "file"},
        {dir / "file/below", dir / "file"},
    };
    for (const Case& c : cases) {
        const AppRun r = RunApp("--headless --frames 3 --data-dir '" + c.flag + "'", dir / "home");
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Count(r.output, "[error]"), 1) << r.output;
        EXPECT_NE(r.output.find("'" + c.named + "' exists and is not a directory"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("no data directory"), std::string::npos) << r.output;
    }
}

}  // namespace
