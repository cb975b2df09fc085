/*
 * Runs GETs on libcurl in two ways that share one Transfer type for the options, the body and the
 * verdict. Get performs its transfer on the spot and blocks; Start hands one to the multi handle,
 * and later Pump calls move it forward and finish the caller's HttpRequest. transfers_ owns the
 * polled transfers, keyed by easy handle, and a handle is detached from the multi handle before
 * its entry is destroyed. Without Pump calls a started request stays unfinished until the client
 * is destroyed.
 */
#include "platform/services/http_client.h"

#include <curl/curl.h>

#include <mutex>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "platform/services/services.h"

namespace eng {

namespace {

constexpr const char* kNoProxy = "127.0.0.1,localhost,::1";

// libcurl's global set-up has to come before other curl use; call_once lets several clients share
// it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int PositiveSetting(const Project& p, const char* path, int fallback) {
    double v = p.SettingNumber(path, fallback);
    // Written as !(v >= 1.0) so that NaN fails too. The upper limit keeps the conversion to int in
    // range; fractions are cut, so 2500.9 gives 2500 while 0.5 gives the fallback.
    if (!(v >= 1.0) || v > 86400000.0) {
        Log::Warning("http: setting ", path, " must be a positive number; using ", fallback);
        return fallback;
    }
    return int(v);
}

}  // namespace

HttpSettings HttpSettings::FromProject() {
    HttpSettings s;
    const Project* settings = Services::Settings();
    if (!settings) return s;
    const Project& p = *settings;
    s.connectTimeoutMs = PositiveSetting(p, "http.connectTimeoutMs", s.connectTimeoutMs);
    s.totalTimeoutMs = PositiveSetting(p, "http.totalTimeoutMs", s.totalTimeoutMs);
    s.maxBodyBytes = size_t(PositiveSetting(p, "http.maxBodyBytes", int(s.maxBodyBytes)));
    s.probeUrl = p.SettingString("http.probeUrl", "");
    return s;
}

// After Setup curl holds pointers to this object and its errorText, so a Transfer must stay at one
// address: Get keeps it on the stack, Start on the heap.
struct CurlHttpClient::Transfer {
    CURL* easy = nullptr;
    std::string body;
    size_t cap = 0;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
    std::shared_ptr<HttpRequest> request;  // polled transfers only

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }

    // Keeps at most cap bytes; asking curl to stop once more arrives.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // Cannot underflow, since body never grows past cap. With cap 80 and 70 bytes held, a
        // 25-byte chunk finds room for 10: those are kept and the transfer is stopped.
        const size_t room = t->cap - t->body.size();
        if (n <= room) {
            t->body.append(data, n);
            return n;
        }
        t->body.append(data, room);
        t->overCap = true;
        return 0;  // any count other than n stops the transfer
    }

    // One refused option makes the whole set-up fail, though the remaining ones are still tried.
    // The destructor frees the handle in that case as well.
    bool Setup(const std::string& url, const HttpSettings& s) {
        easy = curl_easy_init();
        if (!easy) return false;
        bool ok = true;
        auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
        set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
        set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
#if CURL_AT_LEAST_VERSION(7, 85, 0)
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
#else
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
        set(curl_easy_setopt(easy, CURLOPT_NOPROXY, kNoProxy));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs)));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(s.totalTimeoutMs)));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText));
        set(curl_easy_setopt(easy, CURLOPT_PRIVATE, this));
        return ok;
    }

    // Turns curl's result into a response with either a status or an error. A completed 404 keeps
    // its status and body, but a 404 cut off at the cap gives only the error. The body is moved
    // out, so call this once per transfer.
    HttpResponse Result(CURLcode rc) {
        HttpResponse r;
        long code = 0;
        if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        const bool twoHundred = code >= 200 && code <= 299;
        if (rc == CURLE_OK && code > 0) {
            r.status = int(code);
            r.body = std::move(body);
        } else if (rc == CURLE_WRITE_ERROR && overCap && twoHundred) {
            // We stopped it at the cap after a 2xx: what was read is the answer.
            r.status = int(code);
            r.body = std::move(body);
        } else if (overCap) {
            r.error = "the body is larger than " + std::to_string(cap) + " bytes";
        } else if (rc == CURLE_OK) {
            r.error = "no status line";
        } else {
            // errorText starts zeroed; if it is still empty, curl gave no detail and its generic
            // text is used.
            r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        }
        return r;
    }
};

CurlHttpClient::CurlHttpClient(HttpSettings settings) : settings_(std::move(settings)) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) Log::Error("http: cannot start the transfer engine; polled requests will fail");
}

CurlHttpClient::~CurlHttpClient() {
    // Handles are detached before clear() frees them, and the multi handle goes last.
    for (auto& [easy, t] : transfers_) {
        if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
        if (t->request) t->request->Finish(HttpResponse{std::nullopt, "", "the HTTP client was shut down"});
    }
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpResponse CurlHttpClient::Get(const std::string& url, size_t maxBody) {
    ++begun_;
    Transfer t;
    t.cap = maxBody;
    if (!t.Setup(url, settings_)) return HttpResponse{std::nullopt, "", "the transfer could not be set up"};
    CURLcode rc = curl_easy_perform(t.easy);
    return t.Result(rc);
}

std::shared_ptr<HttpRequest> CurlHttpClient::Start(const std::string& url) {
    auto request = std::make_shared<HttpRequest>(url);
    ++begun_;
    auto t = std::make_unique<Transfer>();
    t->cap = settings_.maxBodyBytes;
    t->request = request;
    // A failure here still yields a request, already done with an error, so callers need no null
    // check.
    if (!multi_ || !t->Setup(url, settings_) ||
        curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy) != CURLM_OK) {
        request->Finish(HttpResponse{std::nullopt, "", "the transfer could not be set up"});
        return request;
    }
    // Read before t is moved into the map.
    void* key = t->easy;
    transfers_.emplace(key, std::move(t));
    return request;
}

void CurlHttpClient::FinishPolled(void* easy, int code) {
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) return;
    // Taken out of the map first, so InFlight no longer counts it when Finish runs. The handle is
    // freed when t goes out of scope, after it has been detached and read.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    HttpResponse r = t->Result(CURLcode(code));
    if (t->request) t->request->Finish(std::move(r));
}

void CurlHttpClient::Pump() {
    if (!multi_ || transfers_.empty()) return;
    CURLM* multi = static_cast<CURLM*>(multi_);
    // Requests nobody holds any more are abandoned.
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        // A count of 1 means only the Transfer itself still holds the request.
        if (it->second->request.use_count() == 1) {
            curl_multi_remove_handle(multi, static_cast<CURL*>(it->first));
            it = transfers_.erase(it);
        } else {
            ++it;
        }
    }
    if (transfers_.empty()) return;
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) Log::Warning("http: transfer engine: ", curl_multi_strerror(mc));
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The result is passed by value because removing the handle invalidates msg.
        FinishPolled(msg->easy_handle, int(msg->data.result));
    }
}

bool CurlHttpClient::Probe() {
    if (settings_.probeUrl.empty()) return false;
    HttpResponse r = Get(settings_.probeUrl, kProbeBodyBytes);
    return r.Succeeded();
}

}  // namespace eng
