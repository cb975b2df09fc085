/*
 * Decides where a log line goes: to stderr when the switch or the force flag is on, and to the
 * installed sink in either case. The sink is also told whether stderr got the line, so a test can
 * check text that was suppressed.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace {
bool gEnabled = true;
bool gForce = [] {
    const char* v = std::getenv("ENGINE_LOG_FORCE");
    return v && std::strcmp(v, "1") == 0;
}();
Log::Sink& SinkRef() {
    static Log::Sink sink;
    return sink;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::SetEnabled(bool enabled) { gEnabled = enabled; }
bool Log::Enabled() { return gEnabled; }
void Log::SetForce(bool force) { gForce = force; }
bool Log::Force() { return gForce; }
void Log::SetSink(Sink sink) { SinkRef() = std::move(sink); }

bool Log::Wanted() { return gEnabled || gForce || static_cast<bool>(SinkRef()); }

void Log::Write(LogLevel level, std::string_view text) {
    bool written = gEnabled || gForce;
    if (written) {
        // The precision argument bounds the print, because a string_view need not end in a null
        // character.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
    }
    if (auto& sink = SinkRef()) sink(level, std::string(text), written);
}

}  // namespace eng
