// One-line log to stderr with a global switch and a sink for tests.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

const char* LogLevelName(LogLevel level);

// Concatenates any streamable values into one text.
template <class... A>
std::string Str(const A&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

class Log {
public:
    // Receives every line, with its level and whether it was written to stderr.
    using Sink = std::function<void(LogLevel, const std::string& text, bool written)>;

    // The game's start-up switches the log off; nothing is written from then on.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // --log-force / ENGINE_LOG_FORCE=1: write even when switched off.
    static void SetForce(bool force);
    static bool Force();
    // Installs (or, with an empty function, removes) the test sink.
    static void SetSink(Sink sink);

    static void Write(LogLevel level, std::string_view text);

    template <class... A> static void Debug(const A&... a) { Emit(LogLevel::Debug, a...); }
    template <class... A> static void Info(const A&... a) { Emit(LogLevel::Info, a...); }
    template <class... A> static void Warning(const A&... a) { Emit(LogLevel::Warning, a...); }
    template <class... A> static void Error(const A&... a) { Emit(LogLevel::Error, a...); }

private:
    static bool Wanted();
    template <class... A>
    static void Emit(LogLevel level, const A&... a) {
        if (!Wanted()) return;
        Write(level, Str(a...));
    }
};

}  // namespace eng
