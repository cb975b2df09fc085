/*
 * Builds one JSON line per Record call and keeps it in memory or appends it to a file opened at
 * the first line. mutex_ guards a recorder's sequence number, lines and file, and the functions
 * ending in Locked expect it to be held. Live recorders also stand in a process-wide list with its
 * own mutex, which FlushAll walks. Where both mutexes are held, the list's is taken first.
 */
#include "platform/services/service_recorder.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/project.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "platform/services/services.h"

namespace eng {

namespace {

// Never destroyed: recorders held by other statics (the services' own state) leave the list
// during exit, whichever static goes first.
std::mutex& RegistryMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<ServiceRecorder*>& Registry() {
    static auto* list = new std::vector<ServiceRecorder*>;
    return *list;
}

// Indent -1 keeps a record on one line, and line breaks inside strings are escaped, so a line is
// one record. An exception is swallowed and leaves a marker line instead.
std::string Dump(const RecordFields& j) {
    try {
        return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (...) {
        return std::string(R"({"op":"unrecordable"})");
    }
}

}  // namespace

ServiceRecorder::ServiceRecorder(Sink sink, std::string path) : sink_(sink), path_(std::move(path)) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(this);
}

ServiceRecorder::~ServiceRecorder() {
    {
        // Leaving the list comes first: FlushAll holds this mutex while it walks, so it cannot
        // meet a recorder whose file is being closed. The block releases it before mutex_ is
        // taken.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& list = Registry();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::unique_ptr<ServiceRecorder> ServiceRecorder::InMemory() {
    // Plain new, because make_unique cannot call the private constructor.
    return std::unique_ptr<ServiceRecorder>(new ServiceRecorder(Sink::Memory, ""));
}

std::unique_ptr<ServiceRecorder> ServiceRecorder::ToFile(std::string path) {
    return std::unique_ptr<ServiceRecorder>(new ServiceRecorder(Sink::File, std::move(path)));
}

std::unique_ptr<ServiceRecorder> ServiceRecorder::FromSettings() {
    return std::unique_ptr<ServiceRecorder>(new ServiceRecorder(Sink::Settings, ""));
}

std::string ServiceRecorder::SettingsPath() {
    std::string configured;
    if (const Project* settings = Services::Settings())
        configured = settings->SettingString("services.recordPath", "");
    const std::string& dataDir = App::DataDir();
    if (!configured.empty()) {
        // With data folder /d, logs/a.jsonl gives /d/logs/a.jsonl and /tmp/a.jsonl stays as it is.
        // Without a data folder a relative path is left to the working directory.
        if (configured.front() == '/' || dataDir.empty()) return configured;
        return dataDir + "/" + configured;
    }
    if (dataDir.empty()) return "";
    return dataDir + "/services.jsonl";
}

RecordFields ServiceRecorder::Secret(std::string_view value) {
    RecordFields j = RecordFields::object();
    j["len"] = value.size();
    return j;
}

bool ServiceRecorder::OpenLocked() {
    if (file_) return true;
    // A failed open is final for this recorder: later lines are dropped without another try or
    // warning.
    if (openFailed_) return false;
    // Resolved once; a later change of the setting does not move this recorder's file.
    if (sink_ == Sink::Settings && path_.empty()) path_ = SettingsPath();
    if (path_.empty()) {
        openFailed_ = true;
        Log::Warning("services: no data folder and no services.recordPath; service records are dropped");
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) App::MakeDirs(parent.string());
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
        openFailed_ = true;
        Log::Warning("services: cannot append to ", path_, "; service records are dropped");
        return false;
    }
    return true;
}

void ServiceRecorder::Record(std::string_view svc, std::string_view op, const RecordFields& fields) {
    RecordFields line = RecordFields::object();
    std::lock_guard<std::mutex> lock(mutex_);
    // Raised under the lock, so lines are stored in seq order.
    line["seq"] = ++seq_;
    line["frame"] = Time::Frame();
    line["t"] = Time::Now();
    line["svc"] = std::string(svc);
    line["op"] = std::string(op);
    if (fields.is_object()) {
        // A field named seq, frame, t, svc or op would replace the value set above, so callers
        // must avoid those names.
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    } else if (!fields.is_null()) {
        line["value"] = fields;
    }
    std::string text = Dump(line);
    if (sink_ == Sink::Memory) {
        lines_.push_back(std::move(text));
        return;
    }
    if (!OpenLocked()) return;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
}

void ServiceRecorder::FlushLocked() {
    if (file_) std::fflush(file_);
}

void ServiceRecorder::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    FlushLocked();
}

std::vector<std::string> ServiceRecorder::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void ServiceRecorder::ClearLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

std::string ServiceRecorder::Path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void ServiceRecorder::FlushAll() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (ServiceRecorder* r : Registry()) r->Flush();
}

}  // namespace eng
