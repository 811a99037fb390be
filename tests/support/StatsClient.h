#pragma once
// A loopback statistics server for tests, and the statistics client as a game test sees
// it: pointed at a closed port unless the test names a server, and read back from its
// upload queue.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "platform/AppsFlyer.h"

namespace quokka::test {

// A loopback statistics server that records what it receives; the handler decides each answer.
class LoopbackServer {
public:
    struct Received {
        std::string method, path, target, body, signature;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, int index)>;

    explicit LoopbackServer(int port = 0) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            int index;
            Handler h;
            {
                std::lock_guard lock(mutex);
                index = static_cast<int>(received.size());
                received.push_back(
                    {req.method, req.path, req.target, req.body, req.get_header_value("X-Signature")});
                h = handler;
            }
            if (h)
                h(req, res, index);
            else
                res.set_content(R"({"sc":"SUCCESS"})", "application/json");
        };
        // One request per connection, so stopping never waits for an idle keep-alive.
        server.set_keep_alive_max_count(1);
        server.Post(R"(/.*)", handle);
        server.Get(R"(/.*)", handle);
        this->port = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
                          : server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Stopping a server that has not started listening yet would leave it running.
        while (this->port > 0 && !server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server.stop();
        thread.join();
    }
    void SetHandler(Handler h) {
        std::lock_guard lock(mutex);
        handler = std::move(h);
    }
    std::vector<Received> Snapshot() {
        std::lock_guard lock(mutex);
        return received;
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    // The statistics records received, in order, flattened from the posted arrays.
    std::vector<nlohmann::ordered_json> Records(const std::string& desKey = "") {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& r : Snapshot()) {
            if (r.method != "POST") continue;
            std::string text = r.body;
            if (!desKey.empty())
                text = gamesdk::Cipher::GetString(
                    gamesdk::Cipher::DecryptDES(gamesdk::Cipher::BytesFromBase64String(text, false), desKey));
            auto arr = nlohmann::ordered_json::parse(text, nullptr, false);
            if (!arr.is_array()) continue;
            for (auto& e : arr)
                out.push_back(e);
        }
        return out;
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    int port = -1;

private:
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<Received> received;
    Handler handler;
};

// A loopback port nothing listens on: posts are refused and the records stay queued.
inline constexpr const char* kNoStatisticsServer = "http://127.0.0.1:1";

// Points the statistics client of the data directory at the server (through its settings file).
inline void UseStatisticsServer(const std::filesystem::path& dataDir,
                                const std::string& url = kNoStatisticsServer) {
    nlohmann::ordered_json settings;
    settings["server"] = url;
    std::ofstream(dataDir / "gamesdk_settings.json", std::ios::trunc) << settings.dump();
}

// The records in the running client's upload queue that the server has not confirmed,
// oldest first; only protocol pn when pn is not 0. Empty when no client runs.
inline std::vector<nlohmann::ordered_json> QueuedRecords(int pn = 0) {
    std::vector<nlohmann::ordered_json> out;
    gamesdk::GameSdkManager* m = gamesdk::GameSdkManager::Existing();
    if (!m || !m->mScheduler) return out;
    auto add = [&](const std::string& body) {
        auto arr = nlohmann::ordered_json::parse(body, nullptr, false);
        if (!arr.is_array()) return;
        for (auto& r : arr)
            if (pn == 0 || r.value("pn", 0) == pn) out.push_back(r);
    };
    for (const auto& body : m->mScheduler->mPostQueue)
        add(body);
    for (const auto& body : m->mScheduler->mWriteQueue)
        add(body);
    return out;
}

// An event record 103 as the game filled it.
struct Event103 {
    std::string opCode, statisticsObject, entrance, tab;
};

// The queued event records 103, oldest first.
inline std::vector<Event103> QueuedEvents103() {
    std::vector<Event103> out;
    for (const auto& r : QueuedRecords(4))
        out.push_back({r.value("op", ""), r.value("oj", ""), r.value("et", ""), r.value("tb", "")});
    return out;
}

} // namespace quokka::test
