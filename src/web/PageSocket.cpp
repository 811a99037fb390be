/*
 * Runs one page's WebSocket: game messages and tap answers go out, taps come in. Start accepts the
 * upgrade, OnAccept enters the socket in the server's list and begins reading, and from then on
 * Offer and Answer fill slots and queues that WriteNext empties one message at a time. OnTap
 * passes a tap to the server, whose reply returns through the mailbox to Answer. Drop is the one
 * way out, and after it mClosed stops the other methods.
 */
#include "web/PageSocket.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "engine/base/JsonReader.h"
#include "web/SceneStream.h"

namespace quokka::web {

namespace {
constexpr size_t kSocketMessageBytes = 64 * 1024;
constexpr size_t kAnswersQueued = 256; // a page that taps without reading its answers
constexpr int kSocketSendBuffer = 256 * 1024;

const char* WhyOf(TapStatus s) {
    switch (s) {
    case TapStatus::Done:
        return "done";
    case TapStatus::BadRequest:
        return "a tap is {\"id\": \"<widget id>\"} with an optional string \"text\"";
    case TapStatus::Unknown:
        return "no such widget";
    case TapStatus::Refused:
        return "the widget does not take taps now";
    case TapStatus::TooLarge:
        return "the tap is too long";
    case TapStatus::TooMany:
        return "too many taps waiting for their answers";
    case TapStatus::Busy:
        return "the game is busy: the tap was not made, try again";
    }
    return "";
}
} // namespace

PageSocket::PageSocket(WebServer::Impl& server, uint64_t id, beast::tcp_stream&& stream)
    : mServer(server), mId(id), mWs(std::move(stream)) {}

PageSocket::~PageSocket() {
    mServer.table.Release(mId);
}

void PageSocket::Start(http::request<http::string_body> request) {
    mRequest = std::move(request);
    // The WebSocket stream keeps its own timeouts, set next; the HTTP deadline left on the TCP
    // stream would cut the page off in the middle of play.
    beast::get_lowest_layer(mWs).expires_never();
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(5);
    t.idle_timeout = mServer.options.idleTimeout;
    t.keep_alive_pings = true;
    mWs.set_option(t);
    mWs.read_message_max(kSocketMessageBytes);
    mWs.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "quokka"); }));
    boost::system::error_code ec;
    // The error is ignored, since the socket also works with the system's own buffer size.
    beast::get_lowest_layer(mWs).socket().set_option(asio::socket_base::send_buffer_size(kSocketSendBuffer),
                                                     ec);
    mWs.async_accept(mRequest, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
}

void PageSocket::Offer(const Message& constants, const Message& scene, const Message& sound,
                       const Message& board) {
    if (mClosed || !mOpen) return;
    // The time runs from the start of the current message, so a slow page is kept as long as each
    // message gets through within the limit.
    if (mWriting && Clock::now() - mWriteStarted > mServer.options.stallTimeout) {
        Drop(); // it stopped reading
        return;
    }
    // A newer message replaces one not yet sent, so a slow page skips old scenes instead of
    // falling behind. Sounds are queued, and a 33rd pushes out the oldest.
    if (constants) mConstants = constants;
    if (scene) mScene = scene;
    if (sound) {
        if (mSounds.size() >= 32) mSounds.pop_front();
        mSounds.push_back(sound);
    }
    if (board) mBoard = board;
    WriteNext();
}

void PageSocket::Answer(int64_t n, TapStatus status, bool wasWaiting) {
    if (mClosed) return;
    // Only a tap that was queued was counted; one refused in OnTap must not lower the count.
    if (wasWaiting && mWaiting > 0) --mWaiting;
    if (mAnswers.size() >= kAnswersQueued) {
        Drop();
        return;
    }
    std::string text = "{\"e\":\"tap\",\"n\":" + std::to_string(n) +
                       ",\"status\":" + std::to_string(static_cast<int>(status)) + ",\"why\":";
    AppendJsonString(text, WhyOf(status));
    text += '}';
    mAnswers.push_back(std::make_shared<const std::string>(std::move(text)));
    WriteNext();
}

void PageSocket::Drop() {
    if (mClosed) return;
    mClosed = true;
    mServer.Withdraw(mId);
    // A socket that closes before its handshake is done was never counted or listed, so there is
    // nothing to take back.
    if (mOpen) {
        mServer.watchers.fetch_sub(1);
        mServer.sockets.erase(mId);
        if (mServer.sockets.empty()) {
            // What the next page would be sent first would be stale by then.
            mServer.lastScene.reset();
            mServer.lastBoard.reset();
        }
    }
    boost::system::error_code ec;
    beast::get_lowest_layer(mWs).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(mWs).close();
}

void PageSocket::OnAccept(beast::error_code ec) {
    if (ec || mClosed) return;
    // Must be set before the Offer below, which does nothing on a socket that is not open.
    mOpen = true;
    mServer.sockets.emplace(mId, shared_from_this());
    mServer.watchers.fetch_add(1);
    mServer.sceneWanted = true;
    mWs.text(true);
    mWs.auto_fragment(false); // a message is one frame, the scene's too
    // Gives a new page the last known state at once. Sound is left out, as an old one would play
    // late.
    Offer(mServer.lastConstants, mServer.lastScene, nullptr, mServer.lastBoard);
    Read();
}

void PageSocket::Read() {
    mWs.async_read(mIn, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) {
            self->Drop();
            return;
        }
        std::string text = beast::buffers_to_string(self->mIn.data());
        self->mIn.consume(self->mIn.size());
        self->OnTap(text);
        // OnTap can drop the socket when too many answers are queued, and then no new read may
        // start.
        if (!self->mClosed) self->Read();
    });
}

void PageSocket::OnTap(const std::string& text) {
    auto body = engine::JsonReader::Value<nlohmann::json>(text, engine::JsonKind::Answer);
    int64_t n = 0;
    // Read before the other checks, so that a refusal can carry the tap's number too; without a
    // usable number it is 0.
    if (body.is_object() && body.contains("n") && body["n"].is_number_integer()) n = body["n"].get<int64_t>();
    if (text.size() > mServer.options.maxTapBytes) return Answer(n, TapStatus::TooLarge, false);
    if (!body.is_object() || !body.contains("id") || !body["id"].is_string() ||
        (body.contains("text") && !body["text"].is_string()))
        return Answer(n, TapStatus::BadRequest, false);
    if (mWaiting >= mServer.options.maxTapsPerPage) return Answer(n, TapStatus::TooMany, false);
    auto tap = std::make_unique<TapRequest>();
    tap->id = body["id"].get<std::string>();
    if (body.contains("text")) {
        tap->hasText = true;
        tap->text = body["text"].get<std::string>();
    }
    tap->page = mId;
    // Weak, so a tap still waiting in the game does not keep a closed page alive; its answer is
    // then discarded.
    std::weak_ptr<PageSocket> weak = weak_from_this();
    tap->reply = [mailbox = mServer.mailbox, weak, n](TapStatus status) {
        mailbox->Post([weak, n, status] {
            if (auto self = weak.lock()) self->Answer(n, status, true);
        });
    };
    // Counted before the tap is handed over, and taken back if the queue refuses it.
    ++mWaiting;
    if (!mServer.Enqueue(std::move(tap))) {
        --mWaiting;
        Answer(n, TapStatus::Busy, false);
    }
}

void PageSocket::WriteNext() {
    // A WebSocket stream allows one write at a time. Whatever arrives meanwhile stays queued, and
    // the handler below calls this method again when the write is done.
    if (mWriting || mClosed) return;
    Message next;
    // Answers go first, so a tap's result does not wait behind scenes; the board is sent when
    // nothing else is left.
    if (!mAnswers.empty()) {
        next = std::move(mAnswers.front());
        mAnswers.pop_front();
    } else if (mConstants) {
        next = std::exchange(mConstants, nullptr); // before the scene that leaves them out
    } else if (mScene) {
        next = std::exchange(mScene, nullptr);
    } else if (!mSounds.empty()) {
        next = std::move(mSounds.front());
        mSounds.pop_front();
    } else if (mBoard) {
        next = std::exchange(mBoard, nullptr);
    } else {
        return;
    }
    mWriting = true;
    mWriteStarted = Clock::now();
    // The handler holds next, because the buffer only points at the string and the string must
    // outlive the write.
    mWs.async_write(asio::buffer(*next), [self = shared_from_this(), next](beast::error_code ec, size_t n) {
        self->mWriting = false;
        if (ec) {
            self->Drop();
            return;
        }
        self->mServer.bytes.fetch_add(n, std::memory_order_relaxed);
        self->WriteNext();
    });
}

} // namespace quokka::web
