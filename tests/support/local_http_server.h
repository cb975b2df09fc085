// A small HTTP/1.1 server on a free port of 127.0.0.1 for the length of a test, and a port
// nothing listens on. Tests of anything that makes HTTP requests use it instead of the network.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

inline std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
    return s;
}

// A small HTTP/1.1 server on a free port of 127.0.0.1 for the length of a test: one thread
// accepts, one thread answers each connection, every answer closes its connection.
//   /status/N            status N with a short body (a 3xx points at /target)
//   /target              counts its hits
//   /bytes/N[/status/C]  N bytes of a pattern, with status C (default 200)
//   /silent              never answers until the test ends (or 5 s pass)
//   /stall-body          a 200 and a few bytes of a longer body, then nothing
//   /raw                 the bytes given to SetRaw, as they are
class LocalServer {
public:
    LocalServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~LocalServer() {
        Release();
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : workers_) t.join();
        close(fd_);
    }

    bool Ok() const { return port_ > 0; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }
    void SetRaw(std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        raw_ = std::move(bytes);
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

    std::atomic<int> targetHits{0};
    std::atomic<int> connections{0};

private:
    void AcceptLoop() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++connections;
            workers_.emplace_back([this, c] {
                Answer(c);
                close(c);
            });
        }
    }

    static void Send(int c, const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = send(c, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client stopped reading
            at += size_t(n);
        }
    }
    static std::string Response(int status, const std::string& body, const std::string& extra = "") {
        std::string head = "HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n" + extra;
        if (status != 204) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return head + "\r\n" + (status == 204 ? "" : body);
    }
    // path is prefix followed by digits only.
    static bool Number(const std::string& path, const std::string& prefix, long& out) {
        if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size() || path.size() > prefix.size() + 9) return false;
        out = 0;
        for (size_t i = prefix.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return false;
            out = out * 10 + (path[i] - '0');
        }
        return true;
    }
    void WaitForRelease() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
    }

    void Answer(int c) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return;
            ssize_t n = recv(c, buf, sizeof(buf), 0);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
        // "GET <path> HTTP/1.x"
        const std::string line = request.substr(0, request.find("\r\n"));
        std::string path;
        if (line.rfind("GET ", 0) == 0 && line.size() > 13 && line.compare(line.size() - 9, 8, " HTTP/1.") == 0)
            path = line.substr(4, line.size() - 13);
        long code = 0, size = 0;
        if (Number(path, "/status/", code)) {
            Send(c, Response(int(code), "status " + std::to_string(code),
                             code >= 300 && code < 400 ? "Location: /target\r\n" : ""));
        } else if (path == "/target") {
            ++targetHits;
            Send(c, Response(200, "redirect target"));
        } else if (Number(path, "/bytes/", size)) {
            Send(c, Response(200, Pattern(size_t(size))));
        } else if (path.rfind("/bytes/", 0) == 0 && path.find("/status/") != std::string::npos &&
                   Number(path.substr(0, path.find("/status/")), "/bytes/", size) &&
                   Number(path.substr(path.find("/status/")), "/status/", code)) {
            Send(c, Response(int(code), Pattern(size_t(size))));
        } else if (path == "/silent") {
            WaitForRelease();
        } else if (path == "/stall-body") {
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\nfirst");
            WaitForRelease();
        } else if (path == "/raw") {
            std::string raw;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                raw = raw_;
            }
            Send(c, raw);
        } else {
            Send(c, Response(404, "no such page"));
        }
    }

    int fd_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;  // only the acceptor adds to it
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::string raw_;
};

// A port nothing listens on: bound, then closed.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

inline std::string RefusedUrl() { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"; }

}  // namespace test
