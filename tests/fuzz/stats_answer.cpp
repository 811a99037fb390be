// Answers of the statistics server to a post, and of the A/B server (as sent, and
// as the plain text inside a well-enciphered answer).
#include "fuzz/FuzzSupport.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"

using namespace quokka;
using gamesdk::Cipher;
using gamesdk::GameSdkManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Home();
    std::string text = fuzz::Text(data, size);
    GameSdkManager::IsSuccessAnswer(text);
    constexpr std::string_view key = "fuzz-key";
    GameSdkManager::ReadAbTestAnswer(text, key);
    std::string sealed = Cipher::BytesToBase64String(Cipher::EncryptDES(text, key), true);
    if (auto answer = GameSdkManager::ReadAbTestAnswer(sealed, key)) answer->datas.dump();
    return 0;
}
