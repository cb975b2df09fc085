// Behaviours attached to animator states: game code that runs when a state is entered and
// left (switching the kicking leg's hit box on and off, say). A state lists them by registered
// type name with its own field values:
//
//   "behaviours": [ { "type": "LegHitBox", "fields": { "on": true } } ]
//
// and every animator makes its own instances from those values. A behaviour type derives from
// StateBehaviour, describes its fields like a component does, and registers in its source:
//
//   class LegHitBox : public eng::StateBehaviour {
//   public:
//       bool on = true;
//       static void Describe(eng::Fields<LegHitBox>& f) { f.Field("on", &LegHitBox::on); }
//       void OnStateEnter(eng::Animator& a, const eng::StateInfo&, int) override { ... }
//   };
//   ENG_STATE_BEHAVIOUR(LegHitBox);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/animation/name_hash.h"
#include "engine/assets/reflect.h"

namespace eng {

class Animator;

// What the animator reports about the state it is playing.
struct StateInfo {
    uint32_t nameHash = 0;      // 0 before the first state is entered
    float normalizedTime = 0;   // playhead / length; grows past 1 on loops, clamped at 1 otherwise
    float length = 0;           // clip length in seconds (1 for a state without a clip)
    float speed = 1;            // the state's own speed
    bool loop = false;

    bool IsName(std::string_view name) const { return nameHash != 0 && nameHash == NameHash(name); }
};

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    // `layer` is always 0: controllers have one layer.
    virtual void OnStateEnter(Animator& /*animator*/, const StateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const StateInfo& /*state*/, int /*layer*/) {}
};

class StateBehaviourRegistry {
public:
    struct Type {
        std::string name;
        std::function<std::unique_ptr<StateBehaviour>()> create;
        // Reads a JSON object of fields into an instance of this type.
        std::function<void(StateBehaviour&, const Json&, ReadContext&)> read;
        // Copies the described fields between two instances of this type.
        std::function<void(const StateBehaviour&, StateBehaviour&)> copy;
    };

    static void Add(Type type);
    static const Type* Find(std::string_view name);
};

template <class T> bool RegisterStateBehaviour(const char* name) {
    static_assert(std::is_base_of_v<StateBehaviour, T>, "state behaviours derive from eng::StateBehaviour");
    StateBehaviourRegistry::Type t;
    t.name = name;
    t.create = [] { return std::unique_ptr<StateBehaviour>(new T()); };
    t.read = [](StateBehaviour& b, const Json& j, ReadContext& c) {
        TypeInfoOf<T>().ReadFields(static_cast<T*>(&b), j, c);
    };
    t.copy = [](const StateBehaviour& s, StateBehaviour& d) {
        TypeInfoOf<T>().CopyFields(static_cast<const T*>(&s), static_cast<T*>(&d), CopyContext{});
    };
    StateBehaviourRegistry::Add(std::move(t));
    return true;
}

#define ENG_STATE_BEHAVIOUR(Type)                                                        \
    [[maybe_unused]] static const bool ENG_CAT(engRegisteredStateBehaviour_, __LINE__) = \
        ::eng::RegisterStateBehaviour<Type>(#Type)

}  // namespace eng
