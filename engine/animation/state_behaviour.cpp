/*
 * Keeps registered behaviour types in one table by name, filled by Add and searched by Find.
 */
#include "engine/animation/state_behaviour.h"

#include <map>

namespace eng {

namespace {
// Function-local, so registrations made by other sources' static initialisers find the map already
// constructed.
std::map<std::string, StateBehaviourRegistry::Type, std::less<>>& Types() {
    static std::map<std::string, StateBehaviourRegistry::Type, std::less<>> types;
    return types;
}
}  // namespace

void StateBehaviourRegistry::Add(Type type) {
    std::string name = type.name;
    Types()[name] = std::move(type);
}

const StateBehaviourRegistry::Type* StateBehaviourRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

}  // namespace eng
