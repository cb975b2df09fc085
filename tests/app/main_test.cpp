// The executable as a player starts it: a wrong assets folder or data folder is said once,
// plainly, naming the path, before anything is written where it should not be; the boot goes on
// from the saved profile; the home screen's buttons answer clicks.
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "platform/prefs/pref_store.h"
#include "support/home_clicks.h"
#include "support/temp_dir.h"

namespace {

struct AppRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// The app with `args`, HOME pointed at `home` so its default data folder is known. `env` adds
// variables (NAME=value, blank-separated).
AppRun RunApp(const std::string& args, const std::string& home, const std::string& env = "") {
    const std::string command = "env -u ENGINE_DATA_DIR -u XDG_DATA_HOME -u ENGINE_ASSETS_DIR HOME='" + home + "' " + env +
                                " '" + std::string(ARENA_APP_PATH) + "' " + args + " 2>&1";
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
    const std::string flush = R"("svc":"stats","op":"flush"})";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const AppRun r = RunApp("--headless --frames 300 --log-force --data-dir '" + data + "'", dir / "home");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("last scene 'Level01_ARENA'"), std::string::npos) << r.output;
        std::vector<std::string> lines;
        std::istringstream record(ReadAll(data + "/services.jsonl"));
        for (std::string line; std::getline(record, line);) lines.push_back(line);
        std::vector<size_t> starts;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("level_start") != std::string::npos) starts.push_back(i);
        ASSERT_EQ(starts.size(), size_t(run)) << "one start per run";
        // The second run reads what the first left, here three wins counted in between.
        const std::string start = R"("svc":"stats","op":"event","name":"level_start","params":[["level_number","0"],)"
                                  R"(["level_name","Level01_ARENA"],["level_count",")" +
                                  std::string(run == 1 ? "0" : "3") + R"("]]})";
        const size_t i = starts.back();
        EXPECT_NE(lines[i].find(start), std::string::npos) << lines[i];
        ASSERT_GT(i, 0u);
        EXPECT_NE(lines[i - 1].find(flush), std::string::npos) << "a flush right before the start: " << lines[i - 1];
        // The packaged key of the app's settings reads its store.
        auto store = eng::PrefStore::Open(data, "c3RhY2stYXJlbmEgcHJlZnMgdGFnIGtleSAyMDI2IC0gbm90IGEgc2VjcmV0IQ==");
        EXPECT_EQ(store->GetString("ENV", "?"), "sky");
        if (run == 1) store->SetInt("COMP_LEVELS", 3);
    }
}

// --scene starts a named scene in place of the boot scene, with the script's keys reaching it: D
// then A stand the developer box up, and A logs the angle it turned. A name that is no scene is
// said and the run ends; a missing name is a usage error.
TEST(AppScene, ANamedSceneStartsInPlaceOfTheBootScene) {
    test::TempDir dir;
    dir.Write("box.jsonl", "{\"frame\": 10, \"type\": \"key_down\", \"key\": \"D\"}\n"
                           "{\"frame\": 200, \"type\": \"key_down\", \"key\": \"A\"}\n");
    const AppRun r = RunApp("--headless --frames 220 --log-force --scene PhysicsTest --input-script '" +
                                (dir / "box.jsonl") + "' --data-dir '" + (dir / "data") + "'",
                            dir / "home");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ran 220 frames; last scene 'PhysicsTest'"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Level01_ARENA"), std::string::npos) << "the boot scene did not run: " << r.output;
    std::vector<float> angles;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::string info = "[info] ";
        if (line.rfind(info, 0) != 0) continue;
        char* end = nullptr;
        const float v = std::strtof(line.c_str() + info.size(), &end);
        if (end && *end == '\0' && end != line.c_str() + info.size()) angles.push_back(v);
    }
    ASSERT_EQ(angles.size(), 1u) << r.output;
    EXPECT_NEAR(angles[0], 90.0f, 1.0f) << "A found the box on its back";

    struct Case {
        std::string flags;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"--scene Nope", 1, "the scene 'Nope' could not be loaded"},
        {"--scene ''", 2, "--scene needs a scene name"},
        {"--scene", 2, "--scene needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const AppRun bad = RunApp("--headless --frames 5 --data-dir '" + (dir / "data") + "' " + c.flags, dir / "home");
        EXPECT_EQ(bad.status, c.status) << bad.output;
        EXPECT_NE(bad.output.find(c.said), std::string::npos) << bad.output;
    }
}

// The home screen's buttons clicked by an input script in the app, headless and in a window: the
// colour steps stop at both ends, and Play closes the home screen and starts play.
TEST(AppHome, AScriptClicksTheHomeScreensButtonsHeadlessAndInTheWindow) {
    const test::HomeButtons buttons = test::LayOutHomeButtons(540, 960);
    ASSERT_TRUE(buttons.found);
    test::TempDir dir;
    std::vector<test::HomeClick> clicks;
    dir.Write("home.jsonl", test::HomeClickScript(buttons, 60, 8, &clicks));
    // Past the 3 s count that follows Play, at the app's 60 frames a second.
    const int64_t frames = clicks.back().frame + 240;
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "headless");
        if (window && !std::getenv("DISPLAY")) continue;  // no display to open a window on
        const std::string data = dir / (window ? "data-window" : "data-headless");
        const std::string shot = dir / "after-play.png";
        const AppRun r = RunApp(std::string(window ? "" : "--headless ") + "--display 540x960 --log-force --frames " +
                                    std::to_string(frames) + " --input-script '" + (dir / "home.jsonl") + "' --data-dir '" +
                                    data + "'" + (window ? " --screenshot '" + shot + "'" : ""),
                                dir / "home",
                                // The GL driver and the desktop libraries keep allocations for the
                                // life of a windowed process: no leak check there.
                                window ? "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 LSAN_OPTIONS=detect_leaks=0" : "");
        EXPECT_EQ(r.status, 0) << r.output;
        // Play starts the match once: its start is reported to analytics.
        const std::string record = ReadAll(data + "/services.jsonl");
        EXPECT_EQ(Count(record, R"("svc":"analytics","op":"progression","status":"start")"), 1) << record;
        auto store = eng::PrefStore::Open(data, "c3RhY2stYXJlbmEgcHJlZnMgdGFnIGtleSAyMDI2IC0gbm90IGEgc2VjcmV0IQ==");
        EXPECT_EQ(store->GetInt("COLOR", -1), clicks.back().colourAfter) << "next stopped at the last colour";
        if (!window) continue;
        // The big green Play button is gone from where it stood.
        eng::Image image;
        std::string error;
        ASSERT_TRUE(eng::LoadPng(shot, image, error)) << error;
        ASSERT_EQ(image.width, 540);
        const int x = int(buttons.play.x), y = image.height - 1 - int(buttons.play.y);
        const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        EXPECT_FALSE(p[1] > p[0] + 60 && p[1] > p[2] + 60) << "green at the Play button: " << int(p[0]) << "," << int(p[1])
                                                             << "," << int(p[2]);
    }
}

}  // namespace
