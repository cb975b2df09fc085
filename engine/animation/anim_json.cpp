/*
 * Looks up and validates JSON members, reporting problems through ReadContext scopes instead of
 * returning status codes.
 */
#include "engine/animation/anim_json.h"

#include <cstring>

namespace eng::animjson {

void CheckKeys(const Json& j, ReadContext& c, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed)
            if (it.key() == a) known = true;
        if (known) continue;
        std::string list;
        for (const char* a : allowed) {
            if (!list.empty()) list += ", ";
            list += a;
        }
        auto scope = c.Key(it.key());
        c.Fail("unknown key, expected one of " + list);
    }
}

const Json& Required(const Json& j, const char* key, ReadContext& c) {
    auto it = j.find(key);
    if (it == j.end()) c.Fail(std::string("missing \"") + key + "\"");
    // Relies on Fail not returning: the iterator could otherwise still be end() here.
    return *it;
}

std::string ReadName(const Json& j, const char* key, ReadContext& c) {
    std::string s;
    Read(j, key, s, c);
    if (s.empty()) {
        // Opened after Read, which adds the same key itself, so the key appears once in the
        // reported path.
        auto scope = c.Key(key);
        c.Fail("expected a non-empty name");
    }
    return s;
}

}  // namespace eng::animjson
