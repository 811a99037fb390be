// The ball set's binary form: the generic record reader, the dictionary interpreter
// and the conversion to balls, fed raw bytes (the Base64 layer is a fuzz target of its own).
#include <span>

#include "board/SaveManager.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Base64.h"
#include "platform/Nrbf.h"
#include "platform/NrbfReader.h"

using namespace quokka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Home();
    std::span<const uint8_t> bytes(data, size);
    platform::NrbfReader reader;
    if (reader.Parse(bytes)) {
        // Every node the reader made resolves without leaving its tables.
        if (const auto* root = reader.Find(reader.RootId()))
            for (const auto& v : root->values)
                reader.Resolve(v);
    }
    platform::Nrbf::ReadDictionary(bytes, board::SaveManager::BallDataClass());
    board::SaveManager::BoxDictionary dict;
    std::string error;
    board::SaveManager::Decode(platform::Base64::Encode(bytes), dict, error);
    return 0;
}
