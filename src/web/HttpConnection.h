#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "web/WebServerImpl.h"

namespace quokka::web {

// One client connection over HTTP: requests for the page's files, or the upgrade to the page's
// socket, each checked for the server's own name (and off loopback, its token) and each with its
// time as a whole. The server's thread only.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(WebServer::Impl& server, uint64_t id, tcp::socket socket);
    ~HttpConnection();

    // Waits for the next request.
    void Read();
    void Close();

    // The page's Content-Security-Policy: its own files, its inline scripts by their hashes (from
    // the page's text when given), its socket at the host it was reached by.
    static std::string Csp(const std::string* html, std::string_view host);

private:
    using Response = http::response<http::string_body>;

    void OnRead(beast::error_code ec);
    Response Plain(http::status status, std::string_view text, bool keepAlive) const;
    void Handle(http::request<http::string_body> req);
    void Send(Response res, bool setCookie);

    WebServer::Impl& mServer;
    uint64_t mId;
    beast::tcp_stream mStream;
    beast::flat_buffer mBuffer;
    std::optional<http::request_parser<http::string_body>> mParser;
    bool mHandedOver = false;
};

} // namespace quokka::web
