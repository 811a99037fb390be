#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "web/WebServerImpl.h"

namespace quokka::web {

// A page's socket: the game's state out, as it comes; its taps in, each answered once.
// What the page has not taken yet is replaced by the newer (sounds add up, answers queue), and
// a page that stops taking any is dropped. The server's thread only.
class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(WebServer::Impl& server, uint64_t id, beast::tcp_stream&& stream);
    ~PageSocket();

    // Answers the upgrade request; the socket joins the server's when it is open.
    void Start(http::request<http::string_body> request);
    // New state for the page; any may be empty.
    void Offer(const Message& constants, const Message& scene, const Message& sound, const Message& board);
    // The game's answer to tap n (wasWaiting: one the main thread had).
    void Answer(int64_t n, TapStatus status, bool wasWaiting);
    // Closes the socket; its taps the game has not taken are withdrawn.
    void Drop();

private:
    void OnAccept(beast::error_code ec);
    void Read();
    void OnTap(const std::string& text);
    void WriteNext();

    WebServer::Impl& mServer;
    uint64_t mId;
    websocket::stream<beast::tcp_stream> mWs;
    http::request<http::string_body> mRequest; // the upgrade, until it is answered
    beast::flat_buffer mIn;
    bool mOpen = false, mClosed = false, mWriting = false;
    Clock::time_point mWriteStarted;
    Message mConstants, mScene, mBoard;
    std::deque<Message> mSounds, mAnswers;
    size_t mWaiting = 0; // taps with the main thread
};

} // namespace quokka::web
