/*
 * Serves one client connection as a loop: Read waits for a request, OnRead sorts out errors,
 * Handle picks the answer, and Send writes it and goes back to Read while the connection is kept
 * alive. Each pending operation holds a shared pointer to the object, so it lives as long as
 * something is outstanding. An upgrade request ends the loop by moving the stream into a
 * PageSocket, which also takes over the connection's place in the server's table. The helpers at
 * the top find the token in a query or a cookie and build the hashes for the page's policy.
 */
#include "web/HttpConnection.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cctype>
#include <utility>

#include "web/PageSocket.h"

namespace quokka::web {

namespace {
constexpr size_t kHeaderBytes = 8192;
constexpr size_t kBodyBytes = 1024; // the page's requests carry none
constexpr std::string_view kSocketPath = "/api/ws";

// Compares in time that does not tell how much of a guess was right.
bool SameSecret(std::string_view a, std::string_view b) {
    // A missing key or cookie arrives here as an empty view and must not match anything.
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A query parameter's value, as written (the token has no characters to decode).
std::string_view QueryValue(std::string_view target, std::string_view name) {
    const size_t q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = target.substr(q + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The name has to be followed by '=': for the name "k", the pair "key=1" is passed over
        // and "k=1" gives "1".
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string_view CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const size_t semi = header.find(';');
        std::string_view pair = header.substr(0, semi);
        // Browsers separate cookies with "; ", so the space has to go before the names are
        // compared.
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (semi == std::string_view::npos) break;
        header.remove_prefix(semi + 1);
    }
    return {};
}

std::string PathOf(std::string_view target) {
    return std::string(target.substr(0, target.find_first_of("?#")));
}

// The page's inline scripts (its import map) by their hashes, so that no other inline script runs.
std::string InlineScriptHashes(const std::string& html) {
    std::string out;
    size_t at = 0;
    while ((at = html.find("<script", at)) != std::string::npos) {
        const size_t open = html.find('>', at);
        if (open == std::string::npos) break;
        const size_t close = html.find("</script>", open);
        if (close == std::string::npos) break;
        const std::string_view tag(html.data() + at, open - at);
        // A script with a src is already allowed by 'self' in the policy and needs no hash.
        if (tag.find(" src=") == std::string_view::npos) {
            sha256_ctx ctx;
            sha256_init(&ctx);
            // The browser hashes exactly the bytes between the tags, so not even a line break may
            // be trimmed. For "<script>ab</script>" open is 7 and close is 10, and 10 - 7 - 1
            // gives the 2 bytes of "ab".
            sha256_update(&ctx, close - open - 1, reinterpret_cast<const uint8_t*>(html.data() + open + 1));
            uint8_t digest[SHA256_DIGEST_SIZE];
            sha256_digest(&ctx, sizeof digest, digest);
            char text[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE) + 1] = {};
            base64_encode_raw(text, sizeof digest, digest);
            out += " 'sha256-" + std::string(text) + "'";
        }
        at = close;
    }
    return out;
}

} // namespace

HttpConnection::HttpConnection(WebServer::Impl& server, uint64_t id, tcp::socket socket)
    : mServer(server), mId(id), mStream(std::move(socket)), mBuffer(kHeaderBytes + kBodyBytes) {}

HttpConnection::~HttpConnection() {
    mServer.connections.erase(mId);
    // After an upgrade the PageSocket uses the same id and releases it itself; releasing it here
    // would free a place that is still taken.
    if (!mHandedOver) mServer.table.Release(mId);
}

void HttpConnection::Read() {
    mServer.table.SetWaiting(mId, true);
    // A parser is good for one message, so each request gets a new one. mBuffer is kept, because
    // it may already hold the start of the next request.
    mParser.emplace();
    mParser->header_limit(kHeaderBytes);
    mParser->body_limit(kBodyBytes);
    // Over the whole request, not each read: a client that sends a byte at a time is cut.
    mStream.expires_after(mServer.options.requestTimeout);
    http::async_read(mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, size_t) {
        // Leaves the waiting queue before the request is looked at, so that a newcomer cannot push
        // this connection out while it is being answered.
        self->mServer.table.SetWaiting(self->mId, false);
        self->OnRead(ec);
    });
}

void HttpConnection::Close() {
    boost::system::error_code ec;
    mStream.socket().shutdown(tcp::socket::shutdown_both, ec);
    mStream.close();
}

void HttpConnection::OnRead(beast::error_code ec) {
    // The client has gone or its time has run out, so the connection is closed without an answer.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
        Close();
        return;
    }
    if (ec) {
        // After a failed parse there is no telling where the next request starts, so this answer
        // turns keep-alive off and Send closes the connection once it is written.
        const bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit;
        Send(Plain(tooLarge ? http::status::payload_too_large : http::status::bad_request,
                   tooLarge ? "the request is too large\n" : "a bad request\n", false),
             false);
        return;
    }
    Handle(mParser->release());
}

HttpConnection::Response HttpConnection::Plain(http::status status, std::string_view text,
                                               bool keepAlive) const {
    Response res{status, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.body() = std::string(text);
    res.keep_alive(keepAlive);
    return res;
}

// The checks run from the general to the particular: the host name, the token, the socket's path,
// the method, and only then the file. A request that fails one is answered there and never reaches
// the disk.
void HttpConnection::Handle(http::request<http::string_body> req) {
    const std::string host(req[http::field::host]);
    // A page that reached the port under another name (a rebinding name) is not ours.
    if (!mServer.options.address.Names(host, mServer.port))
        return Send(Plain(static_cast<http::status>(421), "this server is not that host\n", false), false);
    const std::string_view target = req.target();
    const std::string_view key = QueryValue(target, "k");
    const bool keyGiven = SameSecret(key, mServer.token);
    const bool cookieGiven =
        SameSecret(CookieValue(req[http::field::cookie], mServer.cookieName), mServer.token);
    // Either proof is enough for a file. The first request brings the key in its query and the
    // answer sets the cookie; the page's later requests for scripts and pictures have no key and
    // pass by the cookie.
    if (mServer.options.access == WebServer::Access::TokenEverywhere && !keyGiven && !cookieGiven)
        return Send(Plain(http::status::forbidden, "open the address quokka serve printed, with its key\n",
                          req.keep_alive()),
                    false);
    const std::string path = PathOf(target);
    if (path == kSocketPath) {
        const std::string_view origin = req[http::field::origin];
        if (!websocket::is_upgrade(req))
            return Send(Plain(http::status::bad_request, "this is the page's WebSocket\n", req.keep_alive()),
                        false);
        // The page's own origin only, and with the token only the page was given.
        if (!EqualNoCase(origin, "http://" + host) || !keyGiven)
            return Send(Plain(http::status::forbidden, "only the game's own page may connect\n", false),
                        false);
        // Set before the stream moves, so that the destructor leaves the table's entry to the
        // socket. The entry is not in the waiting queue by now, so the socket cannot be evicted.
        mHandedOver = true;
        auto socket = std::make_shared<PageSocket>(mServer, mId, std::move(mStream));
        // target, key and origin are views into req and must not be used after this move.
        socket->Start(std::move(req));
        return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
        Response res =
            Plain(http::status::method_not_allowed, "the server only serves the page\n", req.keep_alive());
        res.set(http::field::allow, "GET, HEAD");
        return Send(std::move(res), keyGiven);
    }
    PageFiles::File file = mServer.files.Read(target);
    // A file over the size limit is answered as not found, like a missing one.
    if (file.outcome != PageFiles::Outcome::Found) {
        const bool bad = file.outcome == PageFiles::Outcome::BadPath;
        return Send(Plain(bad ? http::status::bad_request : http::status::not_found,
                          bad ? "a bad path\n" : "no such file\n", req.keep_alive()),
                    keyGiven);
    }
    Response res{http::status::ok, 11};
    res.set(http::field::content_type, file.type);
    res.keep_alive(req.keep_alive());
    if (file.page) {
        // The page carries the token for its socket; it is stored nowhere else.
        const std::string meta = "\n<meta name=\"quokka-token\" content=\"" + mServer.token + "\">";
        size_t head = file.body.find("<head>");
        if (head == std::string::npos) head = file.body.find("<HEAD>");
        // 6 is the length of "<head>": in "<html><head>" the tag is found at 6 and the text goes
        // in at 12. A page without the tag gets it at the very start.
        file.body.insert(head == std::string::npos ? 0 : head + 6, meta);
        res.set(http::field::cache_control, "no-store");
        // Has to come before the body is moved into the answer below, since the hashes are taken
        // from the text as it is sent.
        res.set("Content-Security-Policy", Csp(&file.body, host));
    } else {
        res.set(http::field::cache_control, "no-cache");
    }
    if (req.method() == http::verb::head) {
        // HEAD promises the length GET would have, but sends no body. Setting it here also keeps
        // Send from working out a length of 0 from the empty body.
        res.content_length(file.body.size());
    } else {
        res.body() = std::move(file.body);
    }
    Send(std::move(res), keyGiven);
}

void HttpConnection::Send(Response res, bool setCookie) {
    if (!res.has_content_length()) res.prepare_payload();
    res.set(http::field::server, "quokka");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("X-Frame-Options", "DENY");
    res.set("Referrer-Policy", "no-referrer");
    res.set("Cross-Origin-Resource-Policy", "same-origin");
    // The page's own policy, set in Handle, is kept; other answers get the one without hashes or a
    // socket address.
    if (!res.count("Content-Security-Policy")) res.set("Content-Security-Policy", Csp(nullptr, {}));
    if (setCookie && mServer.options.access == WebServer::Access::TokenEverywhere)
        res.set(http::field::set_cookie,
                mServer.cookieName + "=" + mServer.token + "; Path=/; HttpOnly; SameSite=Strict");
    // The write refers to the response until it completes, so the handler shares ownership of it.
    auto owned = std::make_shared<Response>(std::move(res));
    // Writing is bounded in time too: a client that does not read its answer is cut.
    mStream.expires_after(mServer.options.requestTimeout);
    http::async_write(mStream, *owned, [self = shared_from_this(), owned](beast::error_code ec, size_t) {
        if (ec || !owned->keep_alive()) {
            self->Close();
            return;
        }
        self->Read();
    });
}

std::string HttpConnection::Csp(const std::string* html, std::string_view host) {
    std::string csp = "default-src 'none'; script-src 'self'";
    if (html) csp += InlineScriptHashes(*html);
    // The panels set styles on their elements.
    csp += "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' blob:; "
           "connect-src 'self'";
    if (!host.empty()) csp += " ws://" + std::string(host);
    csp += "; font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return csp;
}

} // namespace quokka::web
