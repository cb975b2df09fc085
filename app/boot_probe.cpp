// Sits in the boot scene until the game's own start-up takes its place: proves that the
// scene loaded and the frame loop runs.
#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

class BootProbe : public eng::Component {
public:
    std::string message = "boot scene running";

    static void Describe(eng::Fields<BootProbe>& f) { f.Field("message", &BootProbe::message); }

    void OnStart() override {
        startFrame_ = eng::Time::Frame();
        eng::Log::Info(message, " (started at frame ", startFrame_, ")");
    }
    void OnFrame() override { ++frames_; }
    void OnQuit() override { eng::Log::Info("boot probe saw ", frames_, " frames"); }

private:
    int64_t startFrame_ = 0;
    int64_t frames_ = 0;
};

ENG_COMPONENT(BootProbe);

}  // namespace
