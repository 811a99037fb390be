// The stored ball set ("save_all_box_data"): Base64 text of the binary dictionary.
// Whatever decodes must encode and decode again to the same balls.
#include <cstdlib>

#include "board/SaveManager.h"
#include "fuzz/FuzzSupport.h"

using quokka::board::SaveManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quokka::fuzz::Home();
    SaveManager::BoxDictionary dict;
    std::string error;
    if (!SaveManager::Decode(quokka::fuzz::Text(data, size), dict, error)) return 0;
    SaveManager::BoxDictionary again;
    if (!SaveManager::Decode(SaveManager::Encode(dict), again, error)) std::abort();
    if (again.Count() != dict.Count()) std::abort();
    return 0;
}
