#include "platform/services/ad_mediation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "unknown";
}

const char* BannerPositionName(BannerPosition position) {
    switch (position) {
        case BannerPosition::BottomCenter: return "bottomCenter";
        case BannerPosition::TopCenter: return "topCenter";
    }
    return "unknown";
}

const char* AdNoticeName(AdNotice notice) {
    switch (notice) {
        case AdNotice::Displayed: return "displayed";
        case AdNotice::Clicked: return "clicked";
        case AdNotice::Hidden: return "hidden";
        case AdNotice::DisplayFailed: return "displayFailed";
        case AdNotice::RewardReceived: return "rewardReceived";
    }
    return "unknown";
}

// ---------------------------------------------------------------- presets

ShowScript ShowPresets::DisplayedHidden(double seconds) {
    return {{AdNotice::Displayed, 0}, {AdNotice::Hidden, seconds}};
}
ShowScript ShowPresets::DisplayedClickedHidden(double seconds) {
    return {{AdNotice::Displayed, 0}, {AdNotice::Clicked, seconds / 2}, {AdNotice::Hidden, seconds / 2}};
}
ShowScript ShowPresets::DisplayedOnly() { return {{AdNotice::Displayed, 0}}; }
ShowScript ShowPresets::DisplayedRewardHidden(double seconds) {
    return {{AdNotice::Displayed, 0}, {AdNotice::RewardReceived, seconds}, {AdNotice::Hidden, 0}};
}
ShowScript ShowPresets::DisplayedHiddenNoReward(double seconds) {
    return {{AdNotice::Displayed, 0}, {AdNotice::Hidden, seconds}};
}
ShowScript ShowPresets::DisplayedHiddenReward(double seconds) {
    return {{AdNotice::Displayed, 0}, {AdNotice::Hidden, seconds}, {AdNotice::RewardReceived, 0}};
}
ShowScript ShowPresets::DisplayFailed() { return {{AdNotice::DisplayFailed, 0}}; }
ShowScript ShowPresets::DisplayFailedHidden() { return {{AdNotice::DisplayFailed, 0}, {AdNotice::Hidden, 0}}; }
ShowScript ShowPresets::HeadlessDefault(AdFormat format) {
    return format == AdFormat::Rewarded ? DisplayedRewardHidden(1.0) : DisplayedHidden(1.0);
}

// ---------------------------------------------------------------- options

SimMediationOptions SimMediationOptions::FromProject() {
    SimMediationOptions o;
    o.desktop = Services::DesktopPlaceholders();
    const Project* settings = Services::Settings();
    if (!settings) return o;
    const Project& p = *settings;
    double frames = p.SettingNumber("mediation.readyDelayFrames", o.readyDelayFrames);
    if (frames >= 0 && frames <= 1e6) o.readyDelayFrames = int(frames);
    double latency = p.SettingNumber("mediation.loadLatencySeconds", o.loadLatency);
    if (latency >= 0 && latency <= 3600) o.loadLatency = latency;
    double countdown = p.SettingNumber("mediation.rewardedCountdownSeconds", o.rewardedCountdown);
    if (countdown >= 0 && countdown <= 3600) o.rewardedCountdown = countdown;
    return o;
}

// ---------------------------------------------------------------- the stand-in

namespace {

int64_t Micros(double seconds) { return SecondsToMicros(std::max(0.0, seconds)); }

std::string ColorText(const Color& c) {
    auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[16];
    std::snprintf(buf, sizeof(buf), "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

RecordFields UnitFields(AdFormat format, const std::string& unit) {
    RecordFields f = RecordFields::object();
    f["format"] = AdFormatName(format);
    f["unit"] = ServiceRecorder::Secret(unit);
    return f;
}

}  // namespace

SimMediation::SimMediation(SimMediationOptions options, ServiceRecorder* recorder)
    : options_(std::move(options)), recorder_(recorder) {
    defaultScripts_[int(AdFormat::Interstitial)] = ShowPresets::HeadlessDefault(AdFormat::Interstitial);
    defaultScripts_[int(AdFormat::Rewarded)] = ShowPresets::HeadlessDefault(AdFormat::Rewarded);
}

SimMediation::~SimMediation() {
    life_.reset();
    BlockPointer(false);
}

ServiceRecorder& SimMediation::Out() const { return recorder_ ? *recorder_ : Services::Recorder(); }

void SimMediation::SetSdkKey(const std::string& key) {
    RecordFields f = RecordFields::object();
    f["key"] = ServiceRecorder::Secret(key);
    Out().Record("mediation", "setSdkKey", f);
}

void SimMediation::SetUserId(const std::string& userId) {
    RecordFields f = RecordFields::object();
    f["userId"] = ServiceRecorder::Secret(userId);
    Out().Record("mediation", "setUserId", f);
}

void SimMediation::Initialize() {
    Out().Record("mediation", "initialize");
    if (shutDown_ || initializeCalled_) return;
    initializeCalled_ = true;
    if (options_.synchronous) {
        Emit(Notice{Kind::Ready});
        return;
    }
    // A notification posted now reaches game code in the next frame's drain.
    readyPostFrame_ = Time::Frame() + std::max(1, options_.readyDelayFrames) - 1;
    if (Time::Frame() >= readyPostFrame_) Deliver(Notice{Kind::Ready});
    else readyPending_ = true;
}

void SimMediation::Load(AdFormat format, const std::string& unit) {
    Out().Record("mediation", "load", UnitFields(format, unit));
    if (shutDown_) return;
    Unit& u = units_[{format, unit}];
    if (u.phase == Phase::Loading || u.phase == Phase::Loaded) return;
    LoadOutcome outcome;
    if (auto it = loadScripts_.find(unit); it != loadScripts_.end() && !it->second.empty()) {
        outcome = it->second.front();
        it->second.pop_front();
    }
    const double latency = outcome.latency >= 0 ? outcome.latency : options_.loadLatency;
    u.phase = Phase::Loading;
    u.outcome = std::move(outcome);
    u.loadDueMicros = Time::NowMicros() + Micros(latency);
    if (u.loadDueMicros <= Time::NowMicros()) CompleteLoad(format, unit, u);
}

void SimMediation::CompleteLoad(AdFormat format, const std::string& unit, Unit& u) {
    if (u.outcome.succeeds) {
        u.phase = Phase::Loaded;
        Deliver(Notice{Kind::Loaded, format, unit});
    } else {
        u.phase = Phase::Idle;  // no retry: it stays unloaded until the next Load
        Deliver(Notice{Kind::LoadFailed, format, unit, u.outcome.error});
    }
}

bool SimMediation::IsReady(AdFormat format, const std::string& unit) {
    bool ready = false;
    if (!shutDown_)
        if (auto it = units_.find({format, unit}); it != units_.end()) ready = it->second.phase == Phase::Loaded;
    RecordFields f = UnitFields(format, unit);
    f["ready"] = ready;
    Out().Record("mediation", "isReady", f);
    return ready;
}

void SimMediation::Show(AdFormat format, const std::string& unit) {
    Out().Record("mediation", "show", UnitFields(format, unit));
    if (shutDown_) return;
    auto it = units_.find({format, unit});
    if (it == units_.end() || it->second.phase != Phase::Loaded) {
        Deliver(Notice{Kind::DisplayFailed, format, unit, AdError{kErrorNotReady, "no ad is ready"}});
        return;
    }
    if (options_.desktop && overlay_.visible) {
        Deliver(Notice{Kind::DisplayFailed, format, unit, AdError{kErrorAlreadyShowing, "another ad is showing"}});
        return;
    }
    it->second.phase = Phase::Idle;  // a shown ad is used up
    const int64_t now = Time::NowMicros();

    if (options_.desktop) {
        overlay_ = AdOverlay{};
        overlay_.visible = true;
        overlay_.format = format;
        overlay_.unit = unit;
        overlay_.secondsLeft = format == AdFormat::Rewarded ? options_.rewardedCountdown : 0;
        overlay_.closeEnabled = format == AdFormat::Interstitial;
        overlayShownMicros_ = now;
        BlockPointer(true);
        Deliver(Notice{Kind::Displayed, format, unit});
        TickOverlay(now);
        return;
    }

    auto& queue = queuedScripts_[int(format)];
    Run run;
    run.format = format;
    run.unit = unit;
    if (!queue.empty()) {
        run.steps = std::move(queue.front());
        queue.pop_front();
    } else {
        run.steps = defaultScripts_[int(format)];
    }
    if (run.steps.empty()) return;
    run.nextDueMicros = now + Micros(run.steps.front().delay);
    Advance(run, now);
    if (!shutDown_ && run.next < run.steps.size()) runs_.push_back(std::move(run));
}

void SimMediation::Advance(Run& run, int64_t now) {
    while (run.next < run.steps.size() && run.nextDueMicros <= now && !shutDown_) {
        const ShowStep step = run.steps[run.next++];
        if (run.next < run.steps.size()) run.nextDueMicros += Micros(run.steps[run.next].delay);
        Step(run, step);
    }
}

void SimMediation::Step(const Run& run, const ShowStep& step) {
    switch (step.notice) {
        case AdNotice::Displayed: Deliver(Notice{Kind::Displayed, run.format, run.unit}); break;
        case AdNotice::Clicked: Deliver(Notice{Kind::Clicked, run.format, run.unit}); break;
        case AdNotice::Hidden: Deliver(Notice{Kind::Hidden, run.format, run.unit}); break;
        case AdNotice::DisplayFailed:
            Deliver(Notice{Kind::DisplayFailed, run.format, run.unit, AdError{kErrorScripted, "display failed"}});
            break;
        case AdNotice::RewardReceived:
            Deliver(Notice{Kind::RewardReceived, run.format, run.unit, {}, options_.reward});
            break;
    }
}

void SimMediation::TickOverlay(int64_t now) {
    if (!overlay_.visible || overlay_.format != AdFormat::Rewarded || overlay_.rewardGranted) return;
    const int64_t end = overlayShownMicros_ + Micros(options_.rewardedCountdown);
    overlay_.secondsLeft = MicrosToSeconds(std::max<int64_t>(0, end - now));
    if (now < end) return;
    overlay_.secondsLeft = 0;
    overlay_.rewardGranted = true;
    overlay_.closeEnabled = true;
    Deliver(Notice{Kind::RewardReceived, AdFormat::Rewarded, overlay_.unit, {}, options_.reward});
}

bool SimMediation::PressClose() {
    if (!overlay_.visible) return false;
    const bool early = overlay_.format == AdFormat::Rewarded && !overlay_.rewardGranted;
    RecordFields f = UnitFields(overlay_.format, overlay_.unit);
    f["early"] = early;
    Out().Record("mediation", "close", f);
    const AdFormat format = overlay_.format;
    const std::string unit = overlay_.unit;
    overlay_ = AdOverlay{};
    BlockPointer(false);
    Deliver(Notice{Kind::Hidden, format, unit});
    return true;
}

void SimMediation::Pump() {
    if (shutDown_) return;
    const int64_t now = Time::NowMicros();
    if (readyPending_ && Time::Frame() >= readyPostFrame_) {
        readyPending_ = false;
        Deliver(Notice{Kind::Ready});
    }
    // With synchronous delivery a receiver may load, show or shut down in the middle of this,
    // so the due work is picked first and checked again as it runs.
    std::vector<std::pair<AdFormat, std::string>> dueLoads;
    for (const auto& [key, u] : units_)
        if (u.phase == Phase::Loading && now >= u.loadDueMicros) dueLoads.push_back(key);
    for (const auto& key : dueLoads) {
        if (shutDown_) return;
        auto it = units_.find(key);
        if (it != units_.end() && it->second.phase == Phase::Loading && now >= it->second.loadDueMicros)
            CompleteLoad(key.first, key.second, it->second);
    }
    std::vector<Run> active;
    active.swap(runs_);
    for (auto& run : active) {
        if (shutDown_) return;
        Advance(run, now);
    }
    std::erase_if(active, [](const Run& r) { return r.next >= r.steps.size(); });
    // Runs started by receivers meanwhile come after the older ones.
    active.insert(active.end(), std::make_move_iterator(runs_.begin()), std::make_move_iterator(runs_.end()));
    runs_ = std::move(active);
    TickOverlay(now);
}

void SimMediation::CreateBanner(const std::string& unit, BannerPosition position) {
    RecordFields f = RecordFields::object();
    f["unit"] = ServiceRecorder::Secret(unit);
    f["position"] = BannerPositionName(position);
    Out().Record("mediation", "bannerCreate", f);
    if (shutDown_) return;
    BannerPlaceholder& b = banners_[unit];  // a Show or colour given before now is kept
    b.created = true;
    b.position = position;
}

void SimMediation::SetBannerBackgroundColor(const std::string& unit, const Color& color) {
    RecordFields f = RecordFields::object();
    f["unit"] = ServiceRecorder::Secret(unit);
    f["color"] = ColorText(color);
    Out().Record("mediation", "bannerColor", f);
    if (shutDown_) return;
    banners_[unit].background = color;
}

void SimMediation::ShowBanner(const std::string& unit) {
    RecordFields f = RecordFields::object();
    f["unit"] = ServiceRecorder::Secret(unit);
    Out().Record("mediation", "bannerShow", f);
    if (shutDown_) return;
    banners_[unit].visible = true;
}

void SimMediation::HideBanner(const std::string& unit) {
    RecordFields f = RecordFields::object();
    f["unit"] = ServiceRecorder::Secret(unit);
    Out().Record("mediation", "bannerHide", f);
    if (shutDown_) return;
    banners_[unit].visible = false;
}

const BannerPlaceholder* SimMediation::Banner(const std::string& unit) const {
    auto it = banners_.find(unit);
    return it != banners_.end() && it->second.created ? &it->second : nullptr;
}

const BannerPlaceholder* SimMediation::ShownBanner() const {
    for (const auto& [unit, b] : banners_)
        if (b.created && b.visible) return &b;
    return nullptr;
}

void SimMediation::SetLoadScript(const std::string& unit, std::vector<LoadOutcome> outcomes) {
    auto& q = loadScripts_[unit];
    q.assign(outcomes.begin(), outcomes.end());
}

namespace {
ShowScript ForFormat(AdFormat format, ShowScript script) {
    if (format == AdFormat::Interstitial) {
        auto reward = [](const ShowStep& s) { return s.notice == AdNotice::RewardReceived; };
        if (std::any_of(script.begin(), script.end(), reward)) {
            Log::Warning("mediation: an interstitial has no reward; the step is left out of its show script");
            // The steps after it keep their time.
            ShowScript kept;
            double carried = 0;
            for (const ShowStep& step : script) {
                if (reward(step)) {
                    carried += std::max(0.0, step.delay);
                    continue;
                }
                kept.push_back({step.notice, std::max(0.0, step.delay) + carried});
                carried = 0;
            }
            script = std::move(kept);
        }
    }
    return script;
}
}  // namespace

void SimMediation::QueueShowScript(AdFormat format, ShowScript script) {
    queuedScripts_[int(format)].push_back(ForFormat(format, std::move(script)));
}

void SimMediation::SetDefaultShowScript(AdFormat format, ShowScript script) {
    defaultScripts_[int(format)] = ForFormat(format, std::move(script));
}

void SimMediation::Expire(const std::string& unit) {
    RecordFields f = RecordFields::object();
    f["unit"] = ServiceRecorder::Secret(unit);
    Out().Record("mediation", "expire", f);
    for (auto& [key, u] : units_)
        if (key.second == unit && u.phase == Phase::Loaded) u.phase = Phase::Expired;
}

void SimMediation::Shutdown() {
    Out().Record("mediation", "shutdown");
    shutDown_ = true;
    readyPending_ = false;
    runs_.clear();
    units_.clear();
    overlay_ = AdOverlay{};
    BlockPointer(false);  // what is already in the queue sees shutDown_ and is dropped
}

void SimMediation::BlockPointer(bool blocked) {
    if (blocked == pointerBlockedByUs_) return;
    pointerBlockedByUs_ = blocked;
    if (InputSystem* input = InputSystem::Current()) input->SetPointerBlocked(blocked);
}

void SimMediation::Deliver(Notice notice) {
    if (shutDown_) return;
    if (options_.synchronous) {
        Emit(notice);
        return;
    }
    std::weak_ptr<int> life = life_;
    MainThreadQueue::Post([this, life, notice = std::move(notice)] {
        if (life.expired() || shutDown_) return;
        Emit(notice);
    });
}

void SimMediation::Emit(const Notice& n) {
    RecordFields f = RecordFields::object();
    switch (n.kind) {
        case Kind::Ready: f["event"] = "ready"; break;
        case Kind::Loaded: f["event"] = "loaded"; break;
        case Kind::LoadFailed: f["event"] = "loadFailed"; break;
        case Kind::Displayed: f["event"] = "displayed"; break;
        case Kind::Clicked: f["event"] = "clicked"; break;
        case Kind::Hidden: f["event"] = "hidden"; break;
        case Kind::DisplayFailed: f["event"] = "displayFailed"; break;
        case Kind::RewardReceived: f["event"] = "rewardReceived"; break;
    }
    if (n.kind != Kind::Ready) {
        f["format"] = AdFormatName(n.format);
        f["unit"] = ServiceRecorder::Secret(n.unit);
    }
    if (n.kind == Kind::LoadFailed || n.kind == Kind::DisplayFailed) {
        f["code"] = n.error.code;
        f["message"] = n.error.message;
    }
    if (n.kind == Kind::RewardReceived) {
        f["label"] = n.reward.label;
        f["amount"] = n.reward.amount;
    }
    Out().Record("mediation", "notify", f);
    if (n.kind == Kind::Ready) initialized_ = true;

    FullscreenAdEvents& events = n.format == AdFormat::Rewarded ? static_cast<FullscreenAdEvents&>(rewarded) : interstitial;
    switch (n.kind) {
        case Kind::Ready: ready.Raise(); break;
        case Kind::Loaded: events.loaded.Raise(n.unit); break;
        case Kind::LoadFailed: events.loadFailed.Raise(n.unit, n.error); break;
        case Kind::Displayed: events.displayed.Raise(n.unit); break;
        case Kind::Clicked: events.clicked.Raise(n.unit); break;
        case Kind::Hidden: events.hidden.Raise(n.unit); break;
        case Kind::DisplayFailed: events.displayFailed.Raise(n.unit, n.error); break;
        case Kind::RewardReceived: rewarded.rewardReceived.Raise(n.unit, n.reward); break;
    }
}

}  // namespace eng
