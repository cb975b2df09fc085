// Small strict readers shared by the clip and controller loaders: unknown keys are errors, and
// every error names the file and the JSON path through the ReadContext scopes.
#pragma once

#include <initializer_list>
#include <string>

#include "engine/assets/reflect.h"

namespace eng::animjson {

// Fails on the first key of `j` that is not in `allowed`.
void CheckKeys(const Json& j, ReadContext& c, std::initializer_list<const char*> allowed);

// The value at `key`, failing with "missing ..." when it is absent.
const Json& Required(const Json& j, const char* key, ReadContext& c);

// Reads `key` into `out` when present; leaves `out` alone otherwise.
template <class T> bool Optional(const Json& j, const char* key, T& out, ReadContext& c) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    auto scope = c.Key(key);
    FieldCodec<T>::Read(*it, out, c);
    return true;
}

template <class T> void Read(const Json& j, const char* key, T& out, ReadContext& c) {
    const Json& v = Required(j, key, c);
    auto scope = c.Key(key);
    FieldCodec<T>::Read(v, out, c);
}

// Like FieldCodec<std::string> but refuses the empty text.
std::string ReadName(const Json& j, const char* key, ReadContext& c);

}  // namespace eng::animjson
