// The record every local service stand-in keeps: one JSON object a line, one line a call,
//   {"seq":41,"frame":902,"t":15.04,"svc":"stats","op":"event","name":"match_end"}
// with seq counting from 1, the frame number and game time of the call, the service and the
// operation, then the call's own fields in the order they were given.
//
// Secrets and ids (SDK keys, developer keys, app and ad unit ids) go in as Secret(value), which
// keeps only {"len": n}.
// Text is escaped, never interpreted; bytes that are not UTF-8 become U+FFFD.
//
// Lines go to a file (appended, flushed at Flush, at pause and at quit) or, in tests, to memory.
// Record on the main thread (a line takes its frame and time from the game clock); the rest
// from any thread. Nothing here throws; a file that cannot be written drops its lines.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// The call's own fields, kept in the order they were added.
using RecordFields = nlohmann::ordered_json;

class ServiceRecorder {
public:
    // Lines kept in memory (tests).
    static std::unique_ptr<ServiceRecorder> InMemory();
    // Appends to the file at path, opened at the first line; its folder is made when missing.
    static std::unique_ptr<ServiceRecorder> ToFile(std::string path);
    // The game's record: the setting services.recordPath (a relative path is taken below the
    // data folder), else <data dir>/services.jsonl. Resolved at the first line; with neither a
    // setting nor a data folder the lines are dropped (one warning says so).
    static std::unique_ptr<ServiceRecorder> FromSettings();
    // Where FromSettings would write now; empty when nowhere.
    static std::string SettingsPath();

    ~ServiceRecorder();
    ServiceRecorder(const ServiceRecorder&) = delete;
    ServiceRecorder& operator=(const ServiceRecorder&) = delete;

    // fields must be an object (or null for none); anything else is recorded under "value".
    void Record(std::string_view svc, std::string_view op, const RecordFields& fields = nullptr);
    // Writes buffered lines through to the file.
    void Flush();

    // What a secret is recorded as: {"len": n}.
    static RecordFields Secret(std::string_view value);

    // Memory sink: every line so far, without line ends.
    std::vector<std::string> Lines() const;
    void ClearLines();
    // File sink: the path in use (empty before it is resolved, or in memory).
    std::string Path() const;

    // Flushes every live recorder (the service pump does this at pause and at quit).
    static void FlushAll();

private:
    enum class Sink { Memory, File, Settings };
    explicit ServiceRecorder(Sink sink, std::string path);
    bool OpenLocked();
    void FlushLocked();

    mutable std::mutex mutex_;
    Sink sink_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool openFailed_ = false;
    uint64_t seq_ = 0;
    std::vector<std::string> lines_;
};

}  // namespace eng
