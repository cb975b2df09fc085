// The game's executable: flags, start-up, the frame loop, quit.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "app/runtime.h"
#include "engine/assets/asset_database.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/gl/gl_ui_pass.h"
#include "engine/render/render_system.h"
#include "engine/window/sdl_window.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/services.h"

namespace {

// Written from a signal handler, so it must be atomic. The handler only sets it, and the frame
// loop reads it once per frame after the frame has run.
std::atomic<bool> gSignalled{false};
void OnSignal(int) { gSignalled = true; }

// Checkpoints the preference store when the game pauses or quits.
class PrefsFlusher : public eng::EngineSystem {
public:
    // The store is borrowed, not owned, and may be null, in which case both hooks do nothing. It
    // must outlive this object or the object must leave the engine first.
    explicit PrefsFlusher(eng::PrefStore* store) : store_(store) {}
    void Pause() override { if (store_) store_->Checkpoint(); }
    void Quit() override { if (store_) store_->Checkpoint(); }

private:
    eng::PrefStore* store_;
};

// The parsed command line. Each default here is what a run gets when the flag is left out.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool logForce = false;
    // Optional so that a missing flag differs from zero: without it the run has no frame limit,
    // while --frames 0 runs no frame at all.
    std::optional<long long> frames;
    // Steps headless runs and also screenshot runs in a window. Other windowed runs use measured
    // time.
    double fixedDt = 1.0 / 60.0;
    std::optional<unsigned long long> seed;
    std::string dataDir;
    std::string assetsDir;
    std::string inputScript;
    std::string screenshot;
    std::optional<double> seconds;
    std::string recordInput;
    std::string scene;  // started instead of the project's boot scene when set
    int displayW = 1080, displayH = 1920;
    // Kept apart from the size because displayW and displayH hold usable defaults. They go to
    // App::SetDisplay in any case, but the window opens at this size only when the flag was given,
    // else at 540x960.
    bool displayGiven = false;
};

// Goes to stdout for --help and to stderr after a bad option. The defaults in the text are typed
// by hand, so a changed default in Options or main must be changed here too.
const char* kUsage =
    "Usage: stack-arena [options]\n"
    "\n"
    "  --help            show this text and exit\n"
    "  --version         print the version and exit\n"
    "  --headless        run without a window (input only from an input script)\n"
    "  --frames N        quit after N frames\n"
    "  --fixed-dt S      frame time step of headless runs in seconds (default 1/60)\n"
    "  --seed N          seed of the random source (default: from the clock)\n"
    "  --data-dir DIR    where saves and records go\n"
    "  --display WxH     display size in pixels (default 1080x1920 headless, a 540x960 window)\n"
    "  --assets DIR      folder of the game's assets\n"
    "  --input-script F  replay the pointer, touch and key events of a script (JSON lines)\n"
    "  --record-input F  write the live input events to a script\n"
    "  --screenshot F    write the last drawn frame to a PNG file and quit (with --frames or --seconds)\n"
    "  --seconds S       quit after S seconds of game time\n"
    "  --log-force       write log lines even after the game switches its log off\n"
    "  --scene NAME      start with the scene NAME instead of the boot scene (e.g. PhysicsTest)\n";

// Accepts a decimal number only if the whole text is used up: "120" passes, while "12x" and ""
// fail. On failure out keeps its old value.
bool ParseNumber(const char* text, long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number look out of range.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Reads the arguments left to right and stops at the first bad one with error filled in. By then o
// may be partly filled, so callers must not use it after false. A repeated option overwrites the
// earlier value.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Returns the argument after the current one and moves i onto it, so the loop does not
        // read the value as an option of its own. The value is taken as it stands, even if it
        // starts with dashes. At the end of the list it fills in error and returns null, so
        // callers just return false.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--log-force") o.logForce = true;
        else if (a == "--frames") {
            const char* v = value("--frames");
            long long n = 0;
            if (!v) return false;
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames needs a whole number >= 0";
                return false;
            }
            o.frames = n;
        } else if (a == "--fixed-dt") {
            const char* v = value("--fixed-dt");
            if (!v) return false;
            char* end = nullptr;
            double d = std::strtod(v, &end);
            // The negated comparison also refuses NaN, which fails every comparison. Text with no
            // number in it gives 0 and is refused by the same test.
            if (*end != '\0' || !(d > 0.0) || d > 1.0) {
                error = "--fixed-dt needs seconds in (0, 1]";
                return false;
            }
            o.fixedDt = d;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            long long n = 0;
            if (!v) return false;
            // Negative numbers are refused before the cast below, where they would wrap to huge
            // unsigned values.
            if (!ParseNumber(v, n) || n < 0) {
                error = "--seed needs a whole number >= 0";
                return false;
            }
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            o.dataDir = v;
        } else if (a == "--assets") {
            const char* v = value("--assets");
            if (!v) return false;
            o.assetsDir = v;
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return false;
            o.screenshot = v;
        } else if (a == "--seconds") {
            const char* v = value("--seconds");
            if (!v) return false;
            char* end = nullptr;
            double d = std::strtod(v, &end);
            // Zero is allowed here. NaN fails the first comparison, and the upper bound keeps
            // infinity and huge values out of the later conversion to integer microseconds.
            if (*end != '\0' || !(d >= 0.0) || d > 1e6) {
                error = "--seconds needs a number of seconds >= 0";
                return false;
            }
            o.seconds = d;
        } else if (a == "--input-script") {
            const char* v = value("--input-script");
            if (!v) return false;
            o.inputScript = v;
        } else if (a == "--scene") {
            const char* v = value("--scene");
            if (!v) return false;
            // An empty scene name means "use the boot scene" further on, so an empty value is
            // refused instead of being silently ignored.
            if (!*v) {
                error = "--scene needs a scene name";
                return false;
            }
            o.scene = v;
        } else if (a == "--record-input") {
            const char* v = value("--record-input");
            if (!v) return false;
            o.recordInput = v;
        } else if (a == "--display") {
            const char* v = value("--display");
            if (!v) return false;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The trailing %c catches leftovers by its count: "1080x1920" fills three fields and
            // passes, "1080x1920p" fills four and "1080x" only two, so both fail. Each side must
            // lie in 1 to 16384.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0 ||
                w > 16384 || h > 16384) {
                error = "--display needs WIDTHxHEIGHT, e.g. 1080x1920";
                return false;
            }
            o.displayW = w;
            o.displayH = h;
            o.displayGiven = true;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    return true;
}

// False for a missing path as well as for a plain file. stat follows symbolic links, so a link to
// a folder counts as one.
bool IsDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Picks the first source that applies: the flag, ENGINE_ASSETS_DIR, an assets folder beside the
// executable, then the path set at compile time. Only the third is checked here; main tests
// whichever comes back for project.json.
std::string FindAssets(const std::string& flag) {
    if (!flag.empty()) return flag;
    if (const char* env = std::getenv("ENGINE_ASSETS_DIR"); env && *env) return env;
    char exe[4096];
    // readlink does not terminate the string, so one byte is held back for the terminator written
    // below. For /opt/game/stack-arena the folder tried is /opt/game/assets.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        if (IsDir(dir + "/assets")) return dir + "/assets";
    }
    return ARENA_SOURCE_ASSETS;
}

}  // namespace

// Exit code 2 means the options or the set-up were refused before any frame ran, 1 that the scene
// did not load or the screenshot failed, and 0 a normal end. --help and --version are answered
// before the display and assets checks, so they work without either.
int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!ParseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "stack-arena: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("stack-arena %s\n", eng::App::Version().c_str());
        return 0;
    }
    if (!opt.headless) {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        // Either variable is enough, and one that is set but empty counts as unset. Checking here
        // gives advice about --headless before a window is attempted.
        if ((!x || !*x) && (!w || !*w)) {
            std::fprintf(stderr,
                         "stack-arena: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                         "Run with --headless to play without a window, e.g.\n"
                         "  stack-arena --headless --frames 120\n");
            return 2;
        }
    }

    if (opt.logForce) eng::Log::SetForce(true);
    // Tests whether the option is present, not its value, so --seed 0 is a real seed. Seeding
    // comes before the scene loads, so start-up code already draws from this sequence.
    eng::Random::Seed(opt.seed ? *opt.seed
                               : static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()));
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!opt.screenshot.empty() && opt.headless) {
        std::fprintf(stderr, "stack-arena: --screenshot draws a frame and needs a window (drop --headless; Xvfb works)\n");
        return 2;
    }
    // The picture is taken on the last frame, which is known in advance only when the run has a
    // limit.
    if (!opt.screenshot.empty() && !opt.frames && !opt.seconds) {
        std::fprintf(stderr, "stack-arena: --screenshot needs --frames N or --seconds S\n");
        return 2;
    }

    // A folder without project.json is no game: refuse it before anything is opened or made.
    const std::string assetsDir = FindAssets(opt.assetsDir);
    struct stat projectStat {};
    if (stat((assetsDir + "/project.json").c_str(), &projectStat) != 0 || !S_ISREG(projectStat.st_mode)) {
        std::fprintf(stderr, "stack-arena: %s is not an assets folder (no project.json there)\n", assetsDir.c_str());
        return 2;
    }
    // Declared before the window, the preference store and the recording file, so it is destroyed
    // after them. Pointers to those objects handed to the engine must therefore be taken back
    // before main returns, which the end of main does.
    app::Runtime runtime(assetsDir);
    eng::Engine& engine = runtime.engine();
    eng::Services::UseDesktopPlaceholders(!opt.headless);
    const eng::Project& project = runtime.assets().project();
    eng::App::SetDisplay(opt.displayW, opt.displayH);

    // Destruction runs in reverse order: the UI pass goes before the backend it was created from,
    // and the backend before the window.
    std::unique_ptr<eng::SdlWindow> window;
    std::unique_ptr<eng::GlBackend> gpu;
    std::unique_ptr<eng::GlUiPass> uiPass;
    if (!opt.headless) {
        std::string windowError;
        // A phone-sized window unless a size is asked for (screenshots at a device's size).
        window = opt.displayGiven ? eng::SdlWindow::Open(opt.displayW, opt.displayH, "Stack Arena", windowError)
                                  : eng::SdlWindow::Open(540, 960, "Stack Arena", windowError);
        // Each step runs only if the one before it succeeded, so windowError still holds the first
        // failure when it is printed.
        if (window) gpu = eng::GlBackend::Create(&eng::SdlWindow::GetProcAddress, windowError);
        if (gpu) uiPass = eng::GlUiPass::Create(*gpu, windowError);
        if (!window || !gpu || !uiPass) {
            std::fprintf(stderr, "stack-arena: %s\nRun with --headless to play without a window.\n", windowError.c_str());
            return 2;
        }
        engine.System<eng::RenderSystem>()->SetBackend(gpu.get());
    }

    // Three outcomes follow: a usable folder in dataDir, an empty dataDir with the rejected path
    // here, or both empty because no source named a folder.
    std::string unusableDir;
    std::string dataDir = eng::App::ResolveDataDir(project.AppId(), opt.dataDir, &unusableDir);
    eng::App::SetDataDir(dataDir);
    // An unusable folder goes to the store as it is: it says once which path is wrong and why,
    // and keeps the progress of this run in memory.
    if (dataDir.empty() && unusableDir.empty())
        eng::Log::Error("no data directory: neither --data-dir, ENGINE_DATA_DIR, XDG_DATA_HOME nor HOME is set");
    auto prefs = eng::PrefStore::Open(dataDir.empty() ? unusableDir : dataDir, project.SettingString("prefs.hmacKey", ""));
    eng::Prefs::Install(prefs.get());
    PrefsFlusher flusher(prefs.get());
    // Registered by plain pointer, so the engine does not own it; it has to be removed while both
    // still exist.
    engine.AddSystem(&flusher);

    auto* input = engine.System<eng::InputSystem>();
    if (!opt.inputScript.empty()) {
        std::vector<eng::InputSystem::Scripted> script;
        std::string scriptError;
        if (!eng::InputScript::Load(opt.inputScript, script, scriptError)) {
            std::fprintf(stderr, "stack-arena: %s\n", scriptError.c_str());
            return 2;
        }
        input->SetScript(std::move(script));
    }
    std::ofstream recording;
    if (!opt.recordInput.empty()) {
        // An existing recording of that name is overwritten.
        recording.open(opt.recordInput, std::ios::trunc);
        if (!recording) {
            std::fprintf(stderr, "stack-arena: cannot write %s\n", opt.recordInput.c_str());
            return 2;
        }
        // The callback holds a reference to the local stream, so it is cleared after the quit
        // sequence, before the stream goes out of scope.
        input->SetRecorder([&recording](int64_t frame, const eng::RawInput& e) {
            recording << eng::InputScript::Format(frame, e) << '\n';
        });
    }

    const std::string& boot = opt.scene.empty() ? project.BootScene() : opt.scene;
    if (boot.empty() || !engine.LoadSceneNow(boot)) {
        eng::Log::Error(opt.scene.empty() ? "the boot scene '" : "the scene '", boot, "' could not be loaded");
        // The loop and the quit sequence are skipped here, so the borrowed pointers are withdrawn
        // by hand before the store and the flusher are destroyed.
        engine.RemoveSystem(&flusher);
        eng::Prefs::Install(nullptr);
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const int64_t fixedDtMicros = eng::SecondsToMicros(opt.fixedDt);
    const auto frameBudget = std::chrono::microseconds(16667);  // 60 fps cap without vsync
    // Headless runs have no window and are never slowed down. With vsync on, Swap already paces
    // the loop.
    const bool capFrames = window && !window->VSync();
    auto last = Clock::now();
    long long frames = 0;
    // -1 stands for no limit, which is why the tests below check for >= 0 first.
    const int64_t stopAtMicros = opt.seconds ? eng::SecondsToMicros(*opt.seconds) : -1;
    int exitCode = 0;
    while (!(opt.frames && frames >= *opt.frames)) {
        if (stopAtMicros >= 0 && eng::Time::NowMicros() >= stopAtMicros) break;
        if (window && !window->PumpEvents(engine)) break;
        int64_t dt = fixedDtMicros;
        if (window) {
            auto now = Clock::now();
            dt = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
            // Caps the step after a long stall, such as a slow load, so the game does not jump
            // ahead by the whole gap.
            dt = std::min<int64_t>(dt, eng::kMaxFrameMicros);
            last = now;
            // A screenshot run steps like a headless one, so its pictures are repeatable.
            if (!opt.screenshot.empty()) dt = fixedDtMicros;
        }
        auto frameStart = Clock::now();
        engine.RunFrame(dt);
        ++frames;
        // Repeats the loop's own end conditions after the frame is counted: with --frames 3 it
        // turns true in the third pass, and the loop then ends at its head. A run ended by Escape
        // or a signal before its limit writes no picture.
        bool lastFrame = (opt.frames && frames >= *opt.frames) || (stopAtMicros >= 0 && eng::Time::NowMicros() >= stopAtMicros);
        if (lastFrame && !opt.screenshot.empty() && gpu) {
            if (!gpu->Screenshot(opt.screenshot)) exitCode = 1;
        }
        // Comes after the screenshot, because the contents of the back buffer are undefined once
        // it has been swapped.
        if (window) window->Swap();
        if (engine.QuitRequested() || gSignalled || eng::Input::KeyDown(eng::Key::Escape)) break;
        if (capFrames) {
            auto spent = Clock::now() - frameStart;
            // Sleeps for what is left of the budget: a frame that took 5000 microseconds waits
            // about 11667 more. A frame over budget does not wait.
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    eng::Log::Info("ran ", frames, " frames; last scene '", engine.ActiveSceneName(), "'");
    // Must run while the flusher is still registered and the preferences installed, so that
    // progress made in the last frames is checkpointed.
    engine.RunQuitSequence();
    eng::Services::Reset();
    input->SetRecorder({});
    engine.RemoveSystem(&flusher);
    eng::Prefs::Install(nullptr);
    if (gpu) {
        if (int errors = gpu->GlErrors()) eng::Log::Error(errors, " GL errors during the run");
        // Detaches the renderer from the backend, which is destroyed before the runtime.
        engine.System<eng::RenderSystem>()->SetBackend(nullptr);
        uiPass.reset();
    }
    return exitCode;
}
