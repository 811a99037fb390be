#pragma once
// Clients of the web server for its tests: raw HTTP exactly as written, and a page's socket.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace quokka::web::testing {

// A connected TCP socket to 127.0.0.1:port, or -1; reads time out after `timeout`.
inline int Connect(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{static_cast<time_t>(timeout.count() / 1000),
               static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// What the server sends until it closes (or the read times out).
inline std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Whether the server closed the connection (rather than the read timing out).
inline bool EndedByServer(int fd) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

// Sends the request as written and returns the whole answer.
inline std::string Raw(int port, const std::string& request,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    int fd = Connect(port, timeout);
    if (fd < 0) return {};
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out = ReadAll(fd);
    ::close(fd);
    return out;
}

inline std::string Get(int port, const std::string& target, const std::string& host,
                       const std::string& extra = {}) {
    return Raw(port,
               "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "Connection: close\r\n\r\n");
}

inline int StatusOf(const std::string& answer) {
    return answer.size() > 12 && answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

// A page's socket, as the browser opens it; read() gives one message.
class PageClient {
public:
    PageClient(int port, const std::string& token, std::string origin = {}) : mWs(mIo) {
        namespace asio = boost::asio;
        namespace websocket = boost::beast::websocket;
        const std::string host = "127.0.0.1:" + std::to_string(port);
        if (origin.empty()) origin = "http://" + host;
        mWs.next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        mWs.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(boost::beast::http::field::origin, origin); }));
        mWs.handshake(host, "/api/ws?k=" + token, mError);
    }
    bool Open() const { return !mError; }
    const boost::system::error_code& Error() const { return mError; }
    // The next message, or nothing when the socket ended.
    std::optional<std::string> Read() {
        boost::beast::flat_buffer buf;
        boost::system::error_code ec;
        mWs.read(buf, ec);
        if (ec) return std::nullopt;
        return boost::beast::buffers_to_string(buf.data());
    }
    bool Send(const std::string& text) {
        boost::system::error_code ec;
        mWs.text(true);
        mWs.write(boost::asio::buffer(text), ec);
        return !ec;
    }
    // The answer to tap n, reading past state messages.
    std::optional<std::string> AnswerTo(int n) {
        const std::string mark = "\"e\":\"tap\",\"n\":" + std::to_string(n) + ",";
        while (auto m = Read())
            if (m->find(mark) != std::string::npos) return m;
        return std::nullopt;
    }
    void Close() {
        boost::system::error_code ec;
        mWs.next_layer().close(ec);
    }

private:
    boost::asio::io_context mIo;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> mWs;
    boost::system::error_code mError;
};

} // namespace quokka::web::testing
