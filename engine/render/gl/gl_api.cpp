/*
 * Defines one global pointer for each entry of ENG_GL_FUNCTIONS and fills them by name through the
 * caller's lookup. They start out null, so Load must succeed before the renderer calls through
 * them.
 */
#include "engine/render/gl/gl_api.h"

namespace eng::gl {

#define ENG_GL_DEFINE(type, name) type name = nullptr;
ENG_GL_FUNCTIONS(ENG_GL_DEFINE)
#undef ENG_GL_DEFINE

bool Load(void* (*getProc)(const char*), const char** missing) {
// Stops at the first name not found; pointers set before it keep their values.
#define ENG_GL_LOAD(type, name)                                           \
    name = reinterpret_cast<type>(getProc("gl" #name));                   \
    if (!name) {                                                          \
        if (missing) *missing = "gl" #name;                               \
        return false;                                                     \
    }
    ENG_GL_FUNCTIONS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
    return true;
}

}  // namespace eng::gl
