/*
 * Turns the POST requests caught by the loopback server into one flat list of records, decoding
 * Base64 and DES first when a key is given.
 */
#include "gamesdk/SdkTestSupport.h"

#include "gamesdk/Cipher.h"

namespace quokka::test {

std::vector<nlohmann::ordered_json> LoopbackServer::Records(const std::string& desKey) {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : Snapshot()) {
        if (r.method != "POST") continue;
        std::string text = r.body;
        if (!desKey.empty())
            text = gamesdk::Cipher::GetString(
                gamesdk::Cipher::DecryptDES(gamesdk::Cipher::BytesFromBase64String(text, false), desKey));
        // Parsing without exceptions yields a non-array for malformed text, which the next check
        // skips.
        auto arr = nlohmann::ordered_json::parse(text, nullptr, false);
        if (!arr.is_array()) continue;
        for (auto& e : arr) out.push_back(e);
    }
    return out;
}

} // namespace quokka::test
