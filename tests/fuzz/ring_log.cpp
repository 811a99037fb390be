// A ring log file found on disk ("Log/<name>"): opened, written to, read back and closed.
#include "foundation/RecyclerFile.h"
#include "fuzz/FuzzSupport.h"

using namespace quokka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    // A small ring so that writes wrap over the damaged bytes.
    int32_t capacity = 256 + 64 * fuzz::Pick(data, size);
    fuzz::WriteFile(home / "Log" / "fuzz.txt", fuzz::Text(data, size));
    {
        auto file = foundation::RecyclerFile::GetFile("fuzz.txt", capacity);
        file->ReadAllItems();
        file->Write("first line");
        file->Write("second", "line", 2);
        file->ReadAllItems();
        file->Close();
    }
    foundation::RecyclerFile::CloseAll();
    return 0;
}
