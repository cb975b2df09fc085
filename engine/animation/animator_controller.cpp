/*
 * Turns controller JSON into an AnimatorController in which the references between parameters,
 * states, clips and transitions are vector indices. Parse reads the parameters first, then the
 * state names, then the state contents, and the transitions last, because each stage looks up what
 * the earlier ones produced. Lookups go through two hash-sorted tables that Index rebuilds after
 * each list of names is complete. Errors are raised through the ReadContext, and the Key and Index
 * scope objects held in local variables tell it which part of the JSON is being read.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <map>

#include "engine/animation/anim_json.h"
#include "engine/animation/name_hash.h"
#include "engine/assets/asset_name.h"
#include "engine/assets/asset_database.h"

namespace eng {

namespace {

int Lookup(const std::vector<std::pair<uint32_t, int>>& index, uint32_t hash) {
    // Pairs order by hash and then by index, and stored indices start at 0, so (hash, -1) sorts
    // just before any entry with that hash. With entries (5, 2) and (9, 0), looking up 9 lands on
    // (9, 0) and gives 0; looking up 7 lands there too, but the hash differs, so the result is -1.
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(hash, -1));
    return (it != index.end() && it->first == hash) ? it->second : -1;
}

// Every name of the controller by id, to refuse two different names with one id.
class NameIds {
public:
    // One instance must see both parameter and state names, since a clash between the two groups
    // is refused as well. Claiming the same name twice passes, so duplicates within a group have
    // to be caught by the caller.
    void Claim(const std::string& name, ReadContext& c) {
        uint32_t h = NameHash(name);
        // emplace leaves an existing entry alone and returns it, which is how the earlier name is
        // at hand for the message.
        auto [it, fresh] = names_.emplace(h, name);
        if (!fresh && it->second != name)
            c.Fail("name '" + name + "' has the same id (" + std::to_string(h) + ") as '" + it->second +
                   "'; rename one of them");
    }

private:
    std::map<uint32_t, std::string> names_;
};

void ReadParameter(const Json& j, AnimParameter& p, ReadContext& c) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("parameter object", j);
    CheckKeys(j, c, {"name", "type", "default"});
    p.name = ReadName(j, "name", c);
    p.hash = NameHash(p.name);
    std::string type;
    Read(j, "type", type, c);
    {
        // The scope covers just this block, so errors about "default" below are not reported under
        // "type".
        auto s = c.Key("type");
        if (type == "float") p.type = AnimParamType::Float;
        else if (type == "int") p.type = AnimParamType::Int;
        else if (type == "bool") p.type = AnimParamType::Bool;
        else if (type == "trigger") p.type = AnimParamType::Trigger;
        else c.Fail("unknown parameter type '" + type + "', expected float, int, bool or trigger");
    }
    // The type picks which default field is filled, so it must be settled first. The other default
    // fields keep their initial 0 or false.
    switch (p.type) {
        case AnimParamType::Float: Optional(j, "default", p.defaultFloat, c); break;
        case AnimParamType::Int: Optional(j, "default", p.defaultInt, c); break;
        case AnimParamType::Bool:
        case AnimParamType::Trigger: Optional(j, "default", p.defaultBool, c); break;
    }
}

// Needs the controller's parameters read and indexed beforehand: the parameter's type decides
// which modes are legal and which threshold field is used.
void ReadCondition(const Json& j, AnimCondition& cond, const AnimatorController& ctrl, ReadContext& c) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("condition object", j);
    CheckKeys(j, c, {"parameter", "mode", "threshold"});
    std::string name = ReadName(j, "parameter", c);
    cond.parameter = ctrl.FindParameter(NameHash(name));
    // The indexing after this block relies on Fail not returning; with -1 it would read far
    // outside the vector.
    if (cond.parameter < 0) {
        auto s = c.Key("parameter");
        c.Fail("unknown parameter '" + name + "'");
    }
    const AnimParameter& p = ctrl.parameters[size_t(cond.parameter)];
    std::string mode;
    const bool hasMode = Optional(j, "mode", mode, c);
    const bool numeric = p.type == AnimParamType::Float || p.type == AnimParamType::Int;
    // Numeric parameters have no default mode, while a bool falls back to True and a trigger to
    // Set. Checking here gives a missing mode its own message instead of one quoting an empty
    // mode.
    if (numeric && !hasMode)
        c.Fail(std::string("missing \"mode\" for ") + AnimParamTypeName(p.type) + " parameter '" + p.name + "'");
    {
        auto modeScope = c.Key("mode");
        auto bad = [&](const char* allowed) {
            c.Fail("mode '" + mode + "' does not apply to " + AnimParamTypeName(p.type) + " parameter '" + p.name +
                   "', expected " + allowed);
        };
        switch (p.type) {
            case AnimParamType::Float:
                if (mode == "greater") cond.mode = ConditionMode::Greater;
                else if (mode == "less") cond.mode = ConditionMode::Less;
                else bad("greater or less");
                break;
            case AnimParamType::Int:
                if (mode == "greater") cond.mode = ConditionMode::Greater;
                else if (mode == "less") cond.mode = ConditionMode::Less;
                else if (mode == "equals") cond.mode = ConditionMode::Equals;
                else if (mode == "notEqual") cond.mode = ConditionMode::NotEqual;
                else bad("greater, less, equals or notEqual");
                break;
            case AnimParamType::Bool:
                // Tests hasMode rather than an empty string, so leaving the key out selects the
                // default but an explicit "mode": "" is refused.
                if (!hasMode || mode == "true") cond.mode = ConditionMode::True;
                else if (mode == "false") cond.mode = ConditionMode::False;
                else bad("true or false");
                break;
            case AnimParamType::Trigger:
                if (!hasMode || mode == "set") cond.mode = ConditionMode::Set;
                else bad("set");
                break;
        }
    }
    const bool needsThreshold = numeric;
    // Numeric conditions must give a threshold: Read is used here, not Optional. It goes into the
    // field matching the parameter's type, so { "mode": "greater", "threshold": 3 } on an int
    // fills intThreshold and leaves threshold at 0.
    if (needsThreshold) {
        if (p.type == AnimParamType::Float) Read(j, "threshold", cond.threshold, c);
        else Read(j, "threshold", cond.intThreshold, c);
    } else if (j.contains("threshold")) {
        auto s = c.Key("threshold");
        c.Fail(std::string("a ") + AnimParamTypeName(p.type) + " condition takes no threshold");
    }
}

}  // namespace

// These words match the ones ReadParameter accepts for "type", so error messages use the
// vocabulary of the file.
const char* AnimParamTypeName(AnimParamType t) {
    switch (t) {
        case AnimParamType::Float: return "float";
        case AnimParamType::Int: return "int";
        case AnimParamType::Bool: return "bool";
        case AnimParamType::Trigger: return "trigger";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// Answers from the sorted table, not from the parameters vector, so a parameter added or renamed
// later is not found until Index runs again.
int AnimatorController::FindParameter(uint32_t hash) const { return Lookup(parameterIndex_, hash); }
int AnimatorController::FindState(uint32_t hash) const { return Lookup(stateIndex_, hash); }

// Rebuilds both tables from scratch, so repeated calls leave no stale or doubled entries. Every
// hash must be filled in beforehand, and the sort is what the binary search in Lookup depends on.
void AnimatorController::Index() {
    parameterIndex_.clear();
    stateIndex_.clear();
    for (size_t i = 0; i < parameters.size(); ++i) parameterIndex_.emplace_back(parameters[i].hash, int(i));
    for (size_t i = 0; i < states.size(); ++i) stateIndex_.emplace_back(states[i].hash, int(i));
    std::sort(parameterIndex_.begin(), parameterIndex_.end());
    std::sort(stateIndex_.begin(), stateIndex_.end());
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& j, ReadContext& c) {
    return Parse(j, c, AssetBaseName(c.File()));
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(const Json& j, ReadContext& c, std::string name) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("controller object", j);
    CheckKeys(j, c, {"parameters", "states", "defaultState", "transitions"});
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = std::move(name);
    NameIds ids;

    // Parameters.
    if (auto it = j.find("parameters"); it != j.end()) {
        auto s = c.Key("parameters");
        if (!it->is_array()) c.Expected("array of parameters", *it);
        ctrl->parameters.resize(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            auto is = c.Index(i);
            AnimParameter& p = ctrl->parameters[i];
            ReadParameter((*it)[i], p, c);
            // Must run as well as Claim, which accepts a repeated name. Comparing with the earlier
            // entries only is enough, as every pair is met once.
            for (size_t k = 0; k < i; ++k)
                if (ctrl->parameters[k].name == p.name) {
                    auto ns = c.Key("name");
                    c.Fail("duplicate parameter '" + p.name + "'");
                }
            auto ns = c.Key("name");
            ids.Claim(p.name, c);
        }
    }
    // Makes FindParameter usable for the speed parameters and conditions read below. The state
    // table is still empty at this point.
    ctrl->Index();

    // States: names first, so that transitions may name states in any order.
    const Json& states = Required(j, "states", c);
    {
        auto s = c.Key("states");
        if (!states.is_array()) c.Expected("array of states", states);
        if (states.empty()) c.Fail("a controller needs at least one state");
        // Sized once and not grown afterwards, so the references to its elements taken in the
        // loops stay valid.
        ctrl->states.resize(states.size());
        for (size_t i = 0; i < states.size(); ++i) {
            auto is = c.Index(i);
            const Json& sj = states[i];
            if (!sj.is_object()) c.Expected("state object", sj);
            CheckKeys(sj, c, {"name", "clip", "speed", "speedParameter", "loop", "behaviours"});
            AnimState& st = ctrl->states[i];
            st.name = ReadName(sj, "name", c);
            auto ns = c.Key("name");
            if (st.name == "*") c.Fail("'*' stands for any state in transitions; it cannot name a state");
            for (size_t k = 0; k < i; ++k)
                if (ctrl->states[k].name == st.name) c.Fail("duplicate state '" + st.name + "'");
            // A parameter and a state may share a name (a "Kick" trigger leading to "Kick").
            ids.Claim(st.name, c);
            st.hash = NameHash(st.name);
        }
        // Second build, now that all state names are hashed; defaultState and the transitions look
        // states up through it.
        ctrl->Index();

        // Runs only after every name has been checked, so a bad or duplicate name is reported
        // before any clip is loaded.
        for (size_t i = 0; i < states.size(); ++i) {
            auto is = c.Index(i);
            const Json& sj = states[i];
            AnimState& st = ctrl->states[i];
            if (Optional(sj, "speed", st.speed, c) && st.speed < 0) {
                auto ks = c.Key("speed");
                c.Fail("expected a speed of 0 or more");
            }
            Optional(sj, "loop", st.loop, c);
            if (std::string param; Optional(sj, "speedParameter", param, c)) {
                auto ks = c.Key("speedParameter");
                st.speedParameter = ctrl->FindParameter(NameHash(param));
                if (st.speedParameter < 0) c.Fail("unknown parameter '" + param + "'");
                if (ctrl->parameters[size_t(st.speedParameter)].type != AnimParamType::Float)
                    c.Fail("speed parameter '" + param + "' must be a float parameter");
            }
            // A null clip counts as a missing one: the index stays -1, and LengthOf then gives 1
            // second.
            if (auto cj = sj.find("clip"); cj != sj.end() && !cj->is_null()) {
                auto ks = c.Key("clip");
                std::shared_ptr<const AnimationClip> clip;
                if (cj->is_string()) {
                    if (!c.Assets()) c.Fail("clips by name need an asset folder; write the clip inline");
                    clip = c.Assets()->LoadAsset<AnimationClip>(cj->get<std::string>(), &c);
                } else if (cj->is_object()) {
                    // An inline clip is named after its place: state "Kick" of controller
                    // "Fighter" gets "Fighter/Kick".
                    clip = AnimationClip::Parse(*cj, c, ctrl->name + "/" + st.name);
                } else {
                    c.Expected("clip name or clip object", *cj);
                }
                // Compares pointers, not contents, so states share a slot only when they hold the
                // same clip object. If nothing matches, found is end() and the index equals the
                // current size: with two clips stored it is 2, the slot push_back then fills. The
                // index must be taken before the push, which may invalidate the iterator.
                auto found = std::find(ctrl->clips.begin(), ctrl->clips.end(), clip);
                st.clip = int(found - ctrl->clips.begin());
                if (found == ctrl->clips.end()) ctrl->clips.push_back(clip);
            }
            if (auto bj = sj.find("behaviours"); bj != sj.end()) {
                auto ks = c.Key("behaviours");
                if (!bj->is_array()) c.Expected("array of behaviours", *bj);
                for (size_t b = 0; b < bj->size(); ++b) {
                    auto bs = c.Index(b);
                    const Json& e = (*bj)[b];
                    if (!e.is_object()) c.Expected("behaviour object {\"type\", \"fields\"}", e);
                    CheckKeys(e, c, {"type", "fields"});
                    std::string type = ReadName(e, "type", c);
                    StateBehaviourEntry entry;
                    entry.type = StateBehaviourRegistry::Find(type);
                    if (!entry.type) {
                        auto ts = c.Key("type");
                        c.Fail("unknown state behaviour type '" + type + "'");
                    }
                    // Field values are read once into this instance while it is still mutable. It
                    // is then stored as a pointer to const, so a bad field shows up at load time.
                    std::shared_ptr<StateBehaviour> proto = entry.type->create();
                    if (auto fj = e.find("fields"); fj != e.end()) {
                        auto fs = c.Key("fields");
                        if (!fj->is_object()) c.Expected("object of fields", *fj);
                        entry.type->read(*proto, *fj, c);
                    }
                    entry.prototype = std::move(proto);
                    st.behaviours.push_back(std::move(entry));
                }
            }
        }
    }

    // Without the key defaultState stays 0, which is a valid index because an empty state list was
    // refused above.
    if (std::string def; Optional(j, "defaultState", def, c)) {
        auto s = c.Key("defaultState");
        ctrl->defaultState = ctrl->FindState(NameHash(def));
        if (ctrl->defaultState < 0) c.Fail("unknown state '" + def + "'");
    }

    // Transitions.
    if (auto it = j.find("transitions"); it != j.end()) {
        auto s = c.Key("transitions");
        if (!it->is_array()) c.Expected("array of transitions", *it);
        ctrl->transitions.resize(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            auto is = c.Index(i);
            const Json& tj = (*it)[i];
            if (!tj.is_object()) c.Expected("transition object", tj);
            CheckKeys(tj, c, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"});
            AnimTransition& t = ctrl->transitions[i];
            std::string from = ReadName(tj, "from", c);
            // No state can be called "*", so this spelling is unambiguous.
            if (from == "*") {
                t.from = -1;
            } else {
                t.from = ctrl->FindState(NameHash(from));
                auto ks = c.Key("from");
                // This check also keeps meanings apart: FindState reports an unknown name as -1,
                // the value that stands for any state, so a misspelt "from" would otherwise become
                // an any-state transition.
                if (t.from < 0) c.Fail("unknown state '" + from + "'");
            }
            std::string to = ReadName(tj, "to", c);
            t.to = ctrl->FindState(NameHash(to));
            if (t.to < 0) {
                auto ks = c.Key("to");
                c.Fail("unknown state '" + to + "'");
            }
            if (auto cj = tj.find("conditions"); cj != tj.end()) {
                auto ks = c.Key("conditions");
                if (!cj->is_array()) c.Expected("array of conditions", *cj);
                t.conditions.resize(cj->size());
                for (size_t k = 0; k < cj->size(); ++k) {
                    auto cs = c.Index(k);
                    ReadCondition((*cj)[k], t.conditions[k], *ctrl, c);
                }
            }
            if (Optional(tj, "exitTime", t.exitTime, c)) {
                // Kept as a separate flag because 0 is a legal exit time and cannot stand for
                // "none".
                t.hasExitTime = true;
                if (t.exitTime < 0) {
                    auto ks = c.Key("exitTime");
                    c.Fail("expected an exit time of 0 or more");
                }
            }
            // Optional reports whether the key is present, so on a transition from a named state
            // even "canTransitionToSelf": false is refused.
            if (Optional(tj, "canTransitionToSelf", t.canTransitionToSelf, c) && t.from >= 0) {
                auto ks = c.Key("canTransitionToSelf");
                c.Fail("only any-state transitions (\"from\": \"*\") take canTransitionToSelf");
            }
            // An exit time alone does not satisfy this rule; the conditions list itself must not
            // be empty.
            if (t.from < 0 && t.conditions.empty())
                c.Fail("an any-state transition needs at least one condition (it would be taken in every update)");
            // Each transition is filed under exactly one list, and appending in loop order
            // preserves file order, which sets the priority. For four transitions from "*", Idle,
            // Idle and Kick, anyStateTransitions becomes {0}, Idle gets {1, 2} and Kick gets {3}.
            if (t.from < 0) ctrl->anyStateTransitions.push_back(int(i));
            else ctrl->states[size_t(t.from)].transitions.push_back(int(i));
        }
    }
    return ctrl;
}

}  // namespace eng
