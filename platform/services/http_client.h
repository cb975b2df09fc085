// HTTP GETs for the game: the blocking reachability probe and polled requests that advance in
// the frame's service pump. Main thread only.
//
// Every transfer: redirects are not followed (a 3xx is an HTTP error), only http and https
// URLs are fetched, loopback addresses never go through a proxy, and no signals are used. A
// body is kept up to a cap; when more arrives the transfer stops there, and it still succeeds
// when a 2xx status had arrived (the probe reads 80 characters of whatever the page is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace eng {

struct HttpSettings {
    int connectTimeoutMs = 2000;   // http.connectTimeoutMs
    int totalTimeoutMs = 3000;     // http.totalTimeoutMs: a whole transfer, connect included
    size_t maxBodyBytes = 16384;   // http.maxBodyBytes: the cap of polled requests
    std::string probeUrl;          // http.probeUrl: empty means the probe asks nothing

    // The current engine's project settings; the defaults above where one is missing or not a
    // positive number (or without an engine).
    static HttpSettings FromProject();
};

// What came back from a blocking GET.
struct HttpResponse {
    // The status line's code; none when no usable answer came (refused, name lookup, time-out,
    // a cut transfer, a body over the cap without a 2xx status, a refused URL scheme).
    std::optional<int> status;
    std::string body;   // at most the cap
    std::string error;  // why there is no status (for the log; never contains a secret)

    bool Succeeded() const { return status && *status >= 200 && *status <= 299; }
};

// A polled GET. The client fills it in when the transfer ends; until then it is not done.
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    const std::string& Url() const { return url_; }
    bool IsDone() const { return done_; }
    // Done without a status.
    bool IsNetworkError() const { return done_ && !response_.status; }
    // Done with a status outside 200..299.
    bool IsHttpError() const { return done_ && response_.status && !response_.Succeeded(); }
    bool Succeeded() const { return done_ && response_.Succeeded(); }
    std::optional<int> Status() const { return response_.status; }
    // Empty until done.
    const std::string& BodyText() const { return response_.body; }
    const std::string& ErrorText() const { return response_.error; }

    // For clients: the transfer is over.
    void Finish(HttpResponse response) {
        response_ = std::move(response);
        done_ = true;
    }

private:
    std::string url_;
    HttpResponse response_;
    bool done_ = false;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Blocks for at most the total time-out.
    virtual HttpResponse Get(const std::string& url, size_t maxBody) = 0;
    // Starts a GET with the settings' body cap; it advances in Pump. Dropping every pointer to
    // the request abandons its transfer.
    virtual std::shared_ptr<HttpRequest> Start(const std::string& url) = 0;
    // A blocking GET of the probe URL reading at most 80 characters: true for a 2xx status.
    // An empty probe URL asks nothing and answers false.
    virtual bool Probe() = 0;
    // The service pump: advances polled transfers without waiting.
    virtual void Pump() {}
};

// The client on libcurl (desktop and phone alike).
class CurlHttpClient final : public HttpClient {
public:
    static constexpr size_t kProbeBodyBytes = 80;

    explicit CurlHttpClient(HttpSettings settings = HttpSettings::FromProject());
    ~CurlHttpClient() override;  // unfinished requests end as network errors
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResponse Get(const std::string& url, size_t maxBody) override;
    std::shared_ptr<HttpRequest> Start(const std::string& url) override;
    bool Probe() override;
    void Pump() override;

    const HttpSettings& Settings() const { return settings_; }
    // Polled transfers not finished yet.
    size_t InFlight() const { return transfers_.size(); }
    // Transfers begun so far, blocking and polled.
    uint64_t TransfersBegun() const { return begun_; }

    struct Transfer;  // one easy handle and what it has received

private:
    void FinishPolled(void* easy, int code);

    HttpSettings settings_;
    void* multi_ = nullptr;  // CURLM*
    std::map<void*, std::unique_ptr<Transfer>> transfers_;
    uint64_t begun_ = 0;
};

}  // namespace eng
