// A statistics collector for development: listens on loopback, answers the
// statistics protocol, deciphers enciphered bodies, checks each body and prints
// and keeps the records it received.
#include <cstring>
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "cli/CommandLine.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkConfig.h"

using nlohmann::ordered_json;
using quokka::gamesdk::Cipher;

namespace {

// A signal handler takes no context argument, so the server is reached through this global. It
// stays null until main has built the server, which is why Stop tests it.
httplib::Server* gServer = nullptr;

// Stopping the server makes listen_after_bind in main return, so the closing summary is still
// printed.
void Stop(int) {
    if (gServer) gServer->stop();
}

struct Options {
    std::string host = "127.0.0.1";
    int port = 8479;
    std::string key;
    std::string keepFile = "stats-received.jsonl";
    int failCount = 0;
    int errorCount = 0;
    int errorStatus = 503;
    double failRate = 0;
    int delayMs = 0;
    bool quiet = false;
};

// Parses the body into its records; an error text when it is not a JSON array of records.
std::string Decode(const std::string& body, bool enciphered, const std::string& key, ordered_json& records) {
    // A plain body goes to the parser as it came; only an enciphered one is replaced below.
    std::string text = body;
    if (enciphered) {
        try {
            text = Cipher::GetString(Cipher::DecryptDES(Cipher::BytesFromBase64String(body, false), key));
        } catch (const std::exception& e) {
            return std::string("body is not Base64: ") + e.what();
        }
        // An empty result is reported as a key mismatch here, before the parser could call it bad
        // JSON.
        if (text.empty()) return "body does not decipher with the configured key";
    }
    // The false argument turns parse exceptions off; a syntax error yields a discarded value
    // instead.
    records = ordered_json::parse(text, nullptr, false);
    if (records.is_discarded()) return "body is not JSON: " + text;
    if (!records.is_array() || records.empty()) return "body is not a JSON array of records: " + text;
    // One bad element rejects the whole body, so a batch is never kept in part. The handler's
    // r["pn"] on a const record also relies on this check, since that lookup needs the key to
    // exist.
    for (const auto& r : records)
        if (!r.is_object() || !r.contains("pn")) return "an element is not a record with \"pn\": " + r.dump();
    // An empty string means success, and records is then filled.
    return {};
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Statistics collector for Quokka Spinner: prints and keeps the records the game posts."};
    app.add_option("--host", o.host, "address to listen on")->capture_default_str();
    app.add_option("--port", o.port, "port to listen on")->capture_default_str()->check(CLI::Range(1, 65535));
    app.add_option("--key", o.key, "DES key of enciphered bodies (default: the game's configured \"key\")");
    app.add_option("--keep", o.keepFile, "file the received records are appended to, one JSON line each")
        ->capture_default_str();
    app.add_option("--fail", o.failCount, "answer the next N posts with {\"sc\":\"FAIL\"}")
        ->check(quokka::cli::WholeBetween(0, 1'000'000));
    app.add_option("--errors", o.errorCount, "answer the next N posts with the HTTP status of --error-status")
        ->check(quokka::cli::WholeBetween(0, 1'000'000));
    app.add_option("--error-status", o.errorStatus, "HTTP status of --errors")
        ->capture_default_str()
        ->check(quokka::cli::WholeBetween(100, 599));
    app.add_option("--fail-rate", o.failRate, "answer this share of posts (0..1) with {\"sc\":\"FAIL\"}")
        ->check(quokka::cli::Between(0, 1));
    app.add_option("--delay-ms", o.delayMs, "wait this long before every answer")
        ->check(quokka::cli::WholeBetween(0, 600'000));
    app.add_flag("--quiet", o.quiet, "print one short line per record");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A usage error is exit 1, like quokka's; help is 0.
        return app.exit(e) == 0 ? 0 : 1;
    }

    if (o.key.empty()) {
        try {
            o.key = quokka::gamesdk::GameSdkConfig::Load().value("key", "");
        } catch (const std::exception& e) {
            std::cerr << "no --key and no configuration: " << e.what() << "\n";
        }
    }

    std::mutex mutex;
    std::ofstream keep(o.keepFile, std::ios::app);
    if (!keep) std::cerr << "cannot open " << o.keepFile << "; records are only printed\n";
    std::atomic<int> failLeft{o.failCount}, errorsLeft{o.errorCount};
    std::mt19937 rng{std::random_device{}()};
    long received = 0;

    httplib::Server server;
    gServer = &server;
    server.Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        if (o.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
        std::lock_guard lock(mutex);
        // The token is the third path segment; keep it off the screen.
        std::string path = req.path;
        bool enciphered = path.rfind("/e/", 0) == 0;
        if (errorsLeft > 0) {
            --errorsLeft;
            std::cout << "-> answered " << o.errorStatus << " (" << errorsLeft << " errors left)\n";
            res.status = o.errorStatus;
            res.set_content("collector error on request", "text/plain");
            return;
        }
        ordered_json records;
        if (std::string err = Decode(req.body, enciphered, o.key, records); !err.empty()) {
            std::cout << "!! rejected: " << err << "\n";
            res.status = 400;
            res.set_content(R"({"sc":"FAIL"})", "application/json");
            return;
        }
        bool fail =
            failLeft > 0 || (o.failRate > 0 && std::uniform_real_distribution<>(0, 1)(rng) < o.failRate);
        if (fail) {
            if (failLeft > 0) --failLeft;
            std::cout << "-> answered FAIL for " << records.size() << " record(s)\n";
            res.set_content(R"({"sc":"FAIL"})", "application/json");
            return;
        }
        for (const auto& r : records) {
            ++received;
            std::string line = r.dump();
            if (o.quiet)
                std::cout << "#" << received << " pn=" << r["pn"].dump() << " op=" << r.value("op", "")
                          << "\n";
            else
                std::cout << "#" << received << (enciphered ? " (enciphered) " : " ") << line << "\n";
            if (keep) keep << line << "\n";
        }
        keep.flush();
        std::cout.flush();
        res.set_content(R"({"sc":"SUCCESS"})", "application/json");
    });

    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    // Without SO_REUSEPORT a second collector on the same port fails here instead of
    // silently taking a share of the records.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    });
    if (!server.bind_to_port(o.host, o.port)) {
        std::cerr << "stats-collector: cannot listen on " << o.host << ":" << o.port << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    std::cout << "stats-collector listening on http://" << o.host << ":" << o.port << " (keeping "
              << o.keepFile << ")\n";
    std::cout.flush();
    server.listen_after_bind();
    std::cout << "stats-collector stopped after " << received << " record(s)\n";
    return 0;
}
