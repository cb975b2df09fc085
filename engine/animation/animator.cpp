/*
 * Plays an AnimatorController on a scene object: it keeps the parameter values, moves between
 * states, fires clip events and writes sampled poses to the bound objects. Setters and Play only
 * record values or requests; Update acts on them through Step, which enters or changes state,
 * advances the playhead, dispatches events and then samples. Behaviours and event handlers run in
 * the middle of this and may swap the controller, disable the animator or destroy it, so Stopped
 * is tested after such calls. active_ is the controller that the per-state arrays were built for,
 * and EnsureController rebuilds them when controller differs.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/animation/animator_system.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace eng {

namespace {

// Playhead comparisons (events, exit times) allow this much slack, in seconds and in
// normalised time, so that keys at frame boundaries are reached in that frame.
constexpr double kTimeSlack = 1e-6;
// Nested updates of one animator queued from inside its own update, run one after another.
constexpr int kMaxChainedUpdates = 64;
// More wraps than this in one advance is bad data (a huge speed); events are skipped then.
constexpr double kMaxLoopsPerAdvance = 10000;

bool SameVec(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameQuat(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Converts only between int and float; anything else passes through unchanged. lround rounds
// halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
MethodArg ConvertArg(const MethodArg& arg, MethodInfo::Arg want) {
    if (want == MethodInfo::Arg::Float)
        if (const int* i = std::get_if<int>(&arg)) return float(*i);
    if (want == MethodInfo::Arg::Int)
        if (const float* f = std::get_if<float>(&arg)) return int(std::lround(*f));
    return arg;
}

}  // namespace

void Animator::Describe(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
}

ENG_COMPONENT(Animator);

Animator::~Animator() {
    if (system_) system_->Remove(this);
}

// ---------------------------------------------------------------- lifecycle

void Animator::OnEnable() {
    Engine* e = object().World();
    AnimatorSystem* s = e ? e->System<AnimatorSystem>() : nullptr;
    if (!s) return;
    s->Add(this);
    system_ = s;
}

void Animator::OnDisable() {
    if (system_) system_->Remove(this);
    system_ = nullptr;
    // Resets the run state and raises epoch_, so a Step that is still on the stack stops, and
    // re-enabling starts again at the entry state.
    Forget();
}

void Animator::OnDestroy() {
    if (system_) system_->Remove(this);
    system_ = nullptr;
}

void Animator::EnsureController() {
    // controller can be assigned directly, without a call into this class, so the change is
    // noticed here on next use.
    if (controller != active_) Prepare();
}

// Rebuilds everything sized or indexed by the controller. Raising epoch_ makes a Step in progress
// stop at its next Stopped test instead of using indices from the old controller.
void Animator::Prepare() {
    ++epoch_;
    // A behaviour may be running right now (it swapped the controller): keep the old
    // instances alive until the update returns.
    if (updating_) retired_.push_back(std::move(behaviours_));
    behaviours_.clear();
    active_ = controller;
    values_.clear();
    mismatchWarned_.clear();
    bindings_.clear();
    current_ = -1;
    playhead_ = 0;
    justEntered_ = false;
    needsEntry_ = true;
    bound_ = false;
    warnedBind_ = false;
    pendingPlay_ = -1;
    deferred_.clear();
    if (!active_) return;
    ResetValues();
    mismatchWarned_.assign(active_->parameters.size(), 0);
    behaviours_.resize(active_->states.size());
    for (size_t s = 0; s < active_->states.size(); ++s) {
        for (const StateBehaviourEntry& entry : active_->states[s].behaviours) {
            std::unique_ptr<StateBehaviour> b = entry.type->create();
            // Each animator gets its own copy of the prototype, so fields a behaviour changes at
            // run time are not shared through the controller.
            entry.type->copy(*entry.prototype, *b);
            behaviours_[s].push_back(std::move(b));
        }
    }
}

// Lighter than Prepare: behaviour instances and the warning flags survive, so a behaviour keeps
// its fields across a disable and the same warning is not logged again. The bindings are resolved
// anew because bound_ is cleared.
void Animator::Forget() {
    if (controller != active_) {
        Prepare();
        return;
    }
    ++epoch_;
    ResetValues();
    current_ = -1;
    playhead_ = 0;
    justEntered_ = false;
    needsEntry_ = true;
    bound_ = false;
    pendingPlay_ = -1;
    deferred_.clear();
}

void Animator::ResetValues() {
    values_.clear();
    if (!active_) return;
    values_.reserve(active_->parameters.size());
    // One entry per parameter in controller order, so an index from FindParameter works for both
    // lists.
    for (const AnimParameter& p : active_->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
}

// ---------------------------------------------------------------- parameters

Animator::ParamValue* Animator::Slot(uint32_t id, AnimParamType type, const char* setter) {
    // Done first so that a value set right after assigning a controller lands in the new
    // controller's slots and is not wiped by a later Prepare.
    EnsureController();
    if (!active_) return nullptr;
    int i = active_->FindParameter(id);
    if (i < 0) return nullptr;
    const AnimParameter& p = active_->parameters[size_t(i)];
    if (p.type != type) {
        if (!mismatchWarned_[size_t(i)]) {
            mismatchWarned_[size_t(i)] = 1;
            Log::Warning("animator on '", object().Name(), "': ", setter, " on ", AnimParamTypeName(p.type),
                         " parameter '", p.name, "' of controller '", active_->name, "' ignored");
        }
        return nullptr;
    }
    return &values_[size_t(i)];
}

// Being const, it cannot rebuild for a newly assigned controller, so until that happens it answers
// with the defaults. These are written to fallback, which the caller owns and must keep alive
// while using the result.
const Animator::ParamValue* Animator::ReadSlot(uint32_t id, AnimParamType type, bool triggerToo,
                                               ParamValue& fallback) const {
    const AnimatorController* ctrl = controller.get();
    if (!ctrl) return nullptr;
    int i = ctrl->FindParameter(id);
    if (i < 0) return nullptr;
    const AnimParameter& p = ctrl->parameters[size_t(i)];
    if (p.type != type && !(triggerToo && p.type == AnimParamType::Trigger)) return nullptr;
    if (controller == active_ && size_t(i) < values_.size()) return &values_[size_t(i)];
    fallback = {p.defaultFloat, p.defaultInt, p.defaultBool};
    return &fallback;
}

void Animator::SetFloat(uint32_t id, float value) {
    if (ParamValue* v = Slot(id, AnimParamType::Float, "SetFloat")) v->f = value;
}
void Animator::SetInt(uint32_t id, int value) {
    if (ParamValue* v = Slot(id, AnimParamType::Int, "SetInt")) v->i = value;
}
void Animator::SetBool(uint32_t id, bool value) {
    if (ParamValue* v = Slot(id, AnimParamType::Bool, "SetBool")) v->b = value;
}
// Stays set until a transition that tests it is taken, ResetTrigger is called or the values are
// reset.
void Animator::SetTrigger(uint32_t id) {
    if (ParamValue* v = Slot(id, AnimParamType::Trigger, "SetTrigger")) v->b = true;
}
void Animator::ResetTrigger(uint32_t id) {
    if (ParamValue* v = Slot(id, AnimParamType::Trigger, "ResetTrigger")) v->b = false;
}

float Animator::GetFloat(uint32_t id) const {
    ParamValue tmp;
    const ParamValue* v = ReadSlot(id, AnimParamType::Float, false, tmp);
    return v ? v->f : 0.0f;
}
int Animator::GetInt(uint32_t id) const {
    ParamValue tmp;
    const ParamValue* v = ReadSlot(id, AnimParamType::Int, false, tmp);
    return v ? v->i : 0;
}
bool Animator::GetBool(uint32_t id) const {
    ParamValue tmp;
    const ParamValue* v = ReadSlot(id, AnimParamType::Bool, true, tmp);
    return v ? v->b : false;
}
bool Animator::HasParameter(uint32_t id) const { return controller && controller->FindParameter(id) >= 0; }

// ---------------------------------------------------------------- state queries

StateInfo Animator::InfoOf(const AnimatorController& ctrl, int state) const {
    const AnimState& st = ctrl.states[size_t(state)];
    StateInfo info;
    info.nameHash = st.hash;
    info.length = ctrl.LengthOf(st);
    info.speed = st.speed;
    info.loop = st.loop;
    info.normalizedTime = state == current_ ? float(NormalizedTime(ctrl)) : 0.0f;
    return info;
}

double Animator::NormalizedTime(const AnimatorController& ctrl) const {
    if (current_ < 0) return 0;
    const AnimState& st = ctrl.states[size_t(current_)];
    double n = playhead_ / double(ctrl.LengthOf(st));
    // A looping state keeps counting passes: playhead 1.25 over length 0.5 gives 2.5. A
    // non-looping one stops at 1.
    return st.loop ? n : std::min(n, 1.0);
}

StateInfo Animator::GetCurrentStateInfo() const {
    if (!active_ || controller != active_ || current_ < 0) return {};
    return InfoOf(*active_, current_);
}

bool Animator::IsInState(uint32_t stateId) const {
    return active_ && controller == active_ && current_ >= 0 && active_->states[size_t(current_)].hash == stateId;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    if (!active_ || controller != active_ || current_ < 0) return none;
    return active_->states[size_t(current_)].name;
}

void Animator::Play(uint32_t stateId, std::string_view nameForLog) {
    EnsureController();
    if (!active_) {
        Log::Warning("animator on '", object().Name(), "': Play without a controller ignored");
        return;
    }
    int s = active_->FindState(stateId);
    if (s < 0) {
        if (nameForLog.empty())
            Log::Warning("animator on '", object().Name(), "': Play: controller '", active_->name,
                         "' has no state with id ", stateId, "; ignored");
        else
            Log::Warning("animator on '", object().Name(), "': Play: controller '", active_->name, "' has no state '",
                         nameForLog, "'; ignored");
        return;
    }
    // Only stored; the next check in Step applies it ahead of any transition. A second Play before
    // then replaces the first, and naming the current state restarts it.
    pendingPlay_ = s;
}

// ---------------------------------------------------------------- binding

SceneObject* Animator::Resolve(const std::string& path) const {
    return object().FindDescendant(path);
}

void Animator::Bind() {
    const AnimatorController& ctrl = *active_;
    bindings_.assign(ctrl.clips.size(), {});
    for (size_t c = 0; c < ctrl.clips.size(); ++c) {
        const AnimationClip& clip = *ctrl.clips[c];
        bindings_[c].resize(clip.tracks.size());
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            const AnimationTrack& track = clip.tracks[t];
            SceneObject* o = Resolve(track.path);
            bindings_[c][t] = o;
            if (!o && !warnedBind_)
                Log::Warning("animator on '", object().Name(), "' (controller '", ctrl.name, "'): clip '", clip.name,
                             "' animates the ", TrackPropertyName(track.property), " of '", track.path,
                             "', which is not below the object; that track is ignored");
        }
    }
    bound_ = true;
    // Set after the whole pass, so that one Bind reports all missing paths and later rebinds stay
    // quiet until Prepare.
    warnedBind_ = true;
}

// ---------------------------------------------------------------- update

void Animator::Update(float dt) {
    // A bad dt becomes 0 and does not cause an early return, so entry, transitions and sampling
    // still happen.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (updating_) {
        // A callback inside Step has called Update again. Running it now would change the state
        // under the outer Step, so it waits in the queue.
        deferred_.push_back(dt);
        return;
    }
    if (!IsCreated() || !IsActiveAndEnabled()) return;
    EnsureController();
    if (!active_) return;
    // Held locally because a callback may destroy this animator; once alive is false, no member
    // may be touched, not even updating_.
    const std::shared_ptr<HandleBlock> life = HandleBlockPtr();
    updating_ = true;
    Step(dt, life);
    if (!life->alive) return;
    int chained = 0;
    while (!deferred_.empty()) {
        if (!IsActiveAndEnabled()) break;  // dropped
        // Updates 1 to 64 of the chain run; the 65th gives up, which stops a handler that calls
        // Update each time from looping forever.
        if (++chained > kMaxChainedUpdates) {
            Log::Warning("animator on '", object().Name(), "': more than ", kMaxChainedUpdates,
                         " nested updates from its own events; the rest are dropped");
            break;
        }
        float next = deferred_.front();
        deferred_.erase(deferred_.begin());
        EnsureController();
        if (!active_) break;
        Step(next, life);
        if (!life->alive) return;
    }
    deferred_.clear();
    // No behaviour called from this update is still running, so instances set aside by Prepare can
    // be freed.
    retired_.clear();
    updating_ = false;
}

bool Animator::Stopped(const std::shared_ptr<HandleBlock>& life, uint64_t epoch) const {
    // The order matters: with life->alive false the other tests are short-circuited, as they read
    // this animator's members.
    return !life->alive || epoch != epoch_ || !IsActiveAndEnabled();
}

void Animator::Step(float dt, const std::shared_ptr<HandleBlock>& life) {
    const uint64_t epoch = epoch_;
    // This extra owner keeps ctrl valid if a callback replaces the controller.
    const std::shared_ptr<AnimatorController> hold = active_;
    const AnimatorController& ctrl = *hold;
    if (!bound_) Bind();

    // 1. Entry after (re)activation.
    if (needsEntry_) {
        needsEntry_ = false;
        int entry = pendingPlay_ >= 0 ? pendingPlay_ : ctrl.defaultState;
        pendingPlay_ = -1;
        // No exits run, as no state was active. Step 2 still follows, so a Play made in an enter
        // callback or a ready transition can leave the entry state in the same update.
        if (!EnterState(ctrl, entry, false, life, epoch)) return;
    }

    // 2. One jump or transition.
    int next = -1;
    if (pendingPlay_ >= 0) {
        next = pendingPlay_;
        pendingPlay_ = -1;
    } else if (int t = FindTransition(ctrl); t >= 0) {
        const AnimTransition& tr = ctrl.transitions[size_t(t)];
        // Only the transition taken uses up its triggers; those tested by other transitions stay
        // set.
        for (const AnimCondition& c : tr.conditions)
            if (c.mode == ConditionMode::Set) values_[size_t(c.parameter)].b = false;
        next = tr.to;
    }
    if (next >= 0 && !EnterState(ctrl, next, true, life, epoch)) return;

    // 3. Advance and fire the events passed.
    const AnimState& st = ctrl.states[size_t(current_)];
    double rate = double(st.speed) * double(speed);
    if (st.speedParameter >= 0) rate *= double(values_[size_t(st.speedParameter)].f);
    // The negated test also catches NaN. A negative rate becomes 0, so playback holds still and
    // does not run backwards.
    if (!(rate > 0) || !std::isfinite(rate)) rate = 0;
    const double length = ctrl.LengthOf(st);
    const double from = playhead_;
    double to = from + double(dt) * rate;
    if (!st.loop) to = std::min(to, length);
    if (!std::isfinite(to)) to = from;
    const bool includeStart = justEntered_;
    justEntered_ = false;
    // Stored before the events fire, so a handler that queries the state sees the time reached,
    // and justEntered_ is already cleared for the next step.
    playhead_ = to;
    if (const AnimationClip* clip = ctrl.ClipOf(st); clip && !clip->events.empty())
        if (!FireEvents(*clip, st.loop, from, to, includeStart, life, epoch)) return;

    // 4. A handler may have switched the object off.
    if (Stopped(life, epoch)) return;

    // 5. Sample.
    Sample(ctrl, life, epoch);
}

// An empty condition list holds, which lets a transition depend on exit time alone. Set only reads
// the trigger; Step clears it once the transition is chosen.
bool Animator::ConditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        const ParamValue& v = values_[size_t(c.parameter)];
        const AnimParamType type = active_->parameters[size_t(c.parameter)].type;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::Greater: ok = type == AnimParamType::Float ? v.f > c.threshold : v.i > c.intThreshold; break;
            case ConditionMode::Less: ok = type == AnimParamType::Float ? v.f < c.threshold : v.i < c.intThreshold; break;
            case ConditionMode::Equals: ok = v.i == c.intThreshold; break;
            case ConditionMode::NotEqual: ok = v.i != c.intThreshold; break;
            case ConditionMode::True:
            case ConditionMode::Set: ok = v.b; break;
            case ConditionMode::False: ok = !v.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

int Animator::FindTransition(const AnimatorController& ctrl) const {
    const double normalized = NormalizedTime(ctrl);
    auto ready = [&](const AnimTransition& t) {
        // With exitTime 1, a normalised time of 0.9999995 counts as reached. Values well above 1
        // can be reached only by looping states, whose time is not capped.
        if (t.hasExitTime && normalized + kTimeSlack < double(t.exitTime)) return false;
        return ConditionsHold(t);
    };
    for (int i : ctrl.anyStateTransitions) {
        const AnimTransition& t = ctrl.transitions[size_t(i)];
        // Otherwise a condition that stays true would re-enter the current state on update after
        // update.
        if (t.to == current_ && !t.canTransitionToSelf) continue;
        if (ready(t)) return i;
    }
    for (int i : ctrl.states[size_t(current_)].transitions)
        if (ready(ctrl.transitions[size_t(i)])) return i;
    return -1;
}

// Returns false when a callback stopped the run, and Step must then return at once. The epoch
// passed in is the one Step began with.
bool Animator::EnterState(const AnimatorController& ctrl, int state, bool runExits,
                          const std::shared_ptr<HandleBlock>& life, uint64_t epoch) {
    auto call = [&](size_t stateIndex, size_t i, bool enter, const StateInfo& info) {
        StateBehaviour& b = *behaviours_[stateIndex][i];
        try {
            if (enter) b.OnStateEnter(*this, info, 0);
            else b.OnStateExit(*this, info, 0);
        } catch (const std::exception& e) {
            ReportBehaviourFailure(ctrl, stateIndex, i, enter, e.what());
        } catch (...) {
            ReportBehaviourFailure(ctrl, stateIndex, i, enter, "unknown exception");
        }
    };
    if (runExits && current_ >= 0) {
        const size_t old = size_t(current_);
        const StateInfo info = InfoOf(ctrl, current_);
        for (size_t i = 0; i < behaviours_[old].size(); ++i) {
            call(old, i, false, info);
            // Tested before the loop condition reads behaviours_ again, since the call may have
            // replaced it.
            if (Stopped(life, epoch)) return false;
        }
    }
    // Set up before the enter callbacks so that they see the new state at time 0; justEntered_
    // makes the first event window include time 0.
    current_ = state;
    playhead_ = 0;
    justEntered_ = true;
    const StateInfo info = InfoOf(ctrl, state);
    for (size_t i = 0; i < behaviours_[size_t(state)].size(); ++i) {
        call(size_t(state), i, true, info);
        if (Stopped(life, epoch)) return false;
    }
    return true;
}

void Animator::ReportBehaviourFailure(const AnimatorController& ctrl, size_t state, size_t index, bool enter,
                                      const char* what) {
    const AnimState& st = ctrl.states[state];
    std::string entry = (index < st.behaviours.size() ? st.behaviours[index].type->name : std::string("behaviour")) +
                        (enter ? ".OnStateEnter" : ".OnStateExit") + " in state '" + st.name + "'";
    Engine::ReportFailure(this, entry.c_str(), what);
}

bool Animator::FireEvents(const AnimationClip& clip, bool loop, double from, double to, bool includeStart,
                          const std::shared_ptr<HandleBlock>& life, uint64_t epoch) {
    // The window (lo, hi], shifted by the slack; on entry it reaches back to take t = 0.
    const double lo = includeStart ? -1.0 : from + kTimeSlack;
    // The next call starts from this to, so windows meet without gap or overlap: with to = 0.25 an
    // event at 0.25 fires now, and the next lo of 0.250001 leaves it out.
    const double hi = to + kTimeSlack;
    if (!(hi > lo)) return true;
    if (!loop) {
        for (const AnimationEvent& e : clip.events) {
            const double t = e.time;
            if (t > lo && t <= hi && !Dispatch(e, life, epoch)) return false;
        }
        return true;
    }
    const double length = clip.length;
    // Passes of the clip that touch the window. With length 0.5, lo about 0.9 and hi about 1.1,
    // first is 1 and last is 2, so an event at 0.05 fires at 1.05. max drops the passes below 0
    // that lo = -1 gives.
    const double first = std::max(0.0, std::floor(lo / length));
    const double last = std::floor(hi / length);
    if (last - first > kMaxLoopsPerAdvance) {
        Log::Warning("animator on '", object().Name(), "': clip '", clip.name, "' wrapped more than ",
                     kMaxLoopsPerAdvance, " times in one update; its events were skipped");
        return true;
    }
    for (double k = first; k <= last; k += 1) {
        const double base = k * length;
        for (const AnimationEvent& e : clip.events) {
            const double t = base + double(e.time);
            if (t > lo && t <= hi && !Dispatch(e, life, epoch)) return false;
        }
    }
    return true;
}

bool Animator::Dispatch(const AnimationEvent& e, const std::shared_ptr<HandleBlock>& life, uint64_t epoch) {
    SceneObject& o = object();
    // The size is read again each time and the component fetched by index, because a handler may
    // add or remove components. More than one component can receive the same event.
    for (size_t i = 0; i < o.Components().size(); ++i) {
        Component* c = o.Components()[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        const TypeInfo* info = ComponentTypeInfo(*c);
        const MethodInfo* m = info ? info->FindMethod(e.method) : nullptr;
        if (!m) continue;
        try {
            m->call(c, ConvertArg(e.arg, m->arg));
        } catch (const std::exception& ex) {
            Engine::ReportFailure(c, e.method.c_str(), ex.what());
        } catch (...) {
            Engine::ReportFailure(c, e.method.c_str(), "unknown exception");
        }
        if (Stopped(life, epoch)) return false;
    }
    return true;
}

void Animator::Sample(const AnimatorController& ctrl, const std::shared_ptr<HandleBlock>& life, uint64_t epoch) {
    const AnimState& st = ctrl.states[size_t(current_)];
    const AnimationClip* clip = ctrl.ClipOf(st);
    if (!clip || size_t(st.clip) >= bindings_.size()) return;
    const double length = clip->length;
    // A looping playhead is not wrapped when stored, so it is reduced here: 1.25 with length 0.5
    // samples at 0.25, and exactly 0.5 samples at 0.
    const float t = float(st.loop ? std::fmod(playhead_, length) : std::min(playhead_, length));
    const std::vector<Ref<SceneObject>>& binds = bindings_[size_t(st.clip)];
    const size_t n = std::min(binds.size(), clip->tracks.size());
    for (size_t i = 0; i < n; ++i) {
        SceneObject* o = binds[i].get();
        if (!o) continue;
        const AnimationTrack& track = clip->tracks[i];
        Transform& tf = o->transform();
        switch (track.property) {
            case TrackProperty::Position: {
                Vec3 v = track.SampleVector(t);
                if (!SameVec(v, tf.LocalPosition())) tf.SetLocalPosition(v);
                break;
            }
            case TrackProperty::Rotation: {
                Quat q = track.SampleRotation(t).Normalized();
                if (!SameQuat(q, tf.LocalRotation())) tf.SetLocalRotation(q);
                break;
            }
            case TrackProperty::Scale: {
                Vec3 v = track.SampleVector(t);
                if (!SameVec(v, tf.LocalScale())) tf.SetLocalScale(v);
                break;
            }
            case TrackProperty::Active: {
                bool on = track.SampleActive(t);
                if (o->ActiveSelf() != on) {
                    o->SetActive(on);
                    // SetActive can disable this animator, for example when the track targets its
                    // own object, and the remaining tracks are then left alone.
                    if (Stopped(life, epoch)) return;
                }
                break;
            }
        }
    }
}

}  // namespace eng
