// HTTP answers: the bytes (after the first) are what a server sends back, status line, headers
// and body, as they come over the wire from a server on 127.0.0.1 inside this process. The
// header parsing is libcurl's; the client's own part is what runs in its callbacks and makes an
// answer of a finished transfer: the body cap, a transfer stopped at the cap, the status kept or
// not. The first byte picks how the game asks: a blocking GET with one of several caps, a polled
// request pumped as the service pump does, or the reachability probe.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/fuzz_workspace.h"
#include "platform/services/http_client.h"

namespace {

// Answers every connection with the current answer, once the request has been read, then closes
// its side: the client never waits on the server, so every input takes as long as parsing it.
class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        fuzz::Require(fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(fd_, 16) == 0 &&
                          getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0,
                      "the loopback server starts");
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/answer";
        std::thread([this] { Serve(); }).detach();
    }

    const std::string& Url() const { return url_; }
    void SetAnswer(std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(bytes);
    }

private:
    void Serve() {
        for (;;) {
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            timeval wait{2, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t n = recv(c, buf, sizeof(buf), 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            // In two writes, so that a body can arrive in more than one piece.
            const size_t half = answer.size() / 2;
            Send(c, answer.data(), half);
            Send(c, answer.data() + half, answer.size() - half);
            shutdown(c, SHUT_WR);
            // Until the client hangs up, so that closing never resets what it has not read yet.
            while (recv(c, buf, sizeof(buf), 0) > 0) {
            }
            close(c);
        }
    }
    static void Send(int c, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = send(c, data, size, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client stopped reading (a body over the cap)
            data += n;
            size -= size_t(n);
        }
    }

    int fd_ = -1;
    std::string url_;
    std::mutex mutex_;
    std::string answer_;
};

constexpr size_t kCaps[] = {0, 1, 80, 1000, 16384};

void CheckResponse(const eng::HttpResponse& r, size_t cap) {
    fuzz::Require(r.body.size() <= cap, "a body is never longer than its cap");
    if (!r.status) fuzz::Require(!r.error.empty() && r.body.empty(), "an answer without a status says why");
    fuzz::Require(r.Succeeded() == (r.status && *r.status >= 200 && *r.status <= 299), "success is a 2xx status");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoopbackServer* server = [] {
        fuzz::Quiet();
        return new LoopbackServer;
    }();
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    const size_t cap = kCaps[(data[0] / 3) % std::size(kCaps)];
    server->SetAnswer(std::string(fuzz::Bytes(data + 1, size - 1)));

    eng::HttpSettings settings;
    settings.connectTimeoutMs = 1000;
    settings.totalTimeoutMs = 2000;
    settings.maxBodyBytes = cap;
    settings.probeUrl = server->Url();
    eng::CurlHttpClient client(settings);
    if (mode == 0) {
        CheckResponse(client.Get(server->Url(), cap), cap);
    } else if (mode == 1) {
        std::shared_ptr<eng::HttpRequest> request = client.Start(server->Url());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!request->IsDone() && std::chrono::steady_clock::now() < giveUp) {
            client.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        fuzz::Require(request->IsDone(), "a polled request ends within its time-out");
        fuzz::Require(request->BodyText().size() <= cap, "a polled body is never longer than its cap");
        fuzz::Require(request->IsNetworkError() + request->IsHttpError() + request->Succeeded() == 1,
                      "a finished request is exactly one of failed, refused and answered");
    } else {
        (void)client.Probe();
    }
    return 0;
}
