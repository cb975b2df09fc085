// The executable's own messages: a wrong assets folder or data folder is said once, plainly,
// naming the path, before anything is written where it should not be.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/prefs/pref_store.h"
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The boot scene hands over to the first level, reporting its start after a flush, and leaves
// the sky stored; a second run over the same data starts from what the first stored.
TEST(AppBoot, TheBootSceneLoadsTheFirstLevelAndASecondRunGoesOnFromTheSavedProfile) {
    test::TempDir dir;
    const std::string data = dir / "data";
    const std::string start =
        R"({"svc":"stats","op":"event","name":"level_start","params":[["level_number","0"],)"
        R"(["level_name","Level01_ARENA"],["level_count","0"]]})";
    const std::string flush = R"({"svc":"stats","op":"flush"})";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const AppRun r = RunApp("--headless --frames 300 --log-force --data-dir '" + data + "'", dir / "home");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("last scene 'Level01_ARENA'"), std::string::npos) << r.output;
        const std::string record = ReadAll(data + "/services.jsonl");
        EXPECT_EQ(Count(record, start), run) << record;
        const size_t at = record.rfind(start);
        ASSERT_NE(at, std::string::npos);
        const size_t flushed = record.rfind(flush, at);
        ASSERT_NE(flushed, std::string::npos) << "a flush comes before the start";
        EXPECT_EQ(record.substr(flushed + flush.size(), at - flushed - flush.size()), "\n") << "right before it";
        // The packaged key of the app's settings reads its store.
        auto store = eng::PrefStore::Open(data, "c3RhY2stYXJlbmEgcHJlZnMgdGFnIGtleSAyMDI2IC0gbm90IGEgc2VjcmV0IQ==");
        EXPECT_EQ(store->GetString("ENV", "?"), "sky");
        EXPECT_EQ(store->GetInt("CUR_LEVEL", -1), 0);
        if (run == 1) store->SetString("NAME", "Saved Between Runs");
        else EXPECT_EQ(store->GetString("NAME", "?"), "Saved Between Runs");
    }
}

}  // namespace
