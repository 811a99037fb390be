// A ring log file found on disk ("Log/<name>"): opened, written to, read back and closed.
#include <cstdio>
#include <cstdlib>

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
        const auto before = file->ReadAllItems();
        file->Write("first line");
        file->Write("second", "line", 2);
        // Whatever the file held, the lines just written are read back last and in order.
        auto items = file->ReadAllItems();
        if (items.size() < 2 || items[items.size() - 2] != "first line" || items.back() != "second line 2") {
            std::fprintf(stderr, "ring log: the lines just written are not the last items (%zu items)\n",
                         items.size());
            for (size_t i = items.size() > 3 ? items.size() - 3 : 0; i < items.size(); ++i)
                std::fprintf(stderr, "  [%zu] %.70s\n", i, items[i].c_str());
            std::abort();
        }
        // The older items keep their order: writing only takes some of them away (a file
        // far larger than the ring is first cut back, which may shorten its last item).
        const bool cutBack =
            size > 2 * static_cast<size_t>(capacity) + foundation::RecyclerFile::LOG_END.size();
        size_t kept = 0;
        for (size_t i = 0; !cutBack && i + 2 < items.size(); ++i) {
            while (kept < before.size() && before[kept] != items[i])
                ++kept;
            if (kept == before.size()) {
                std::fprintf(stderr, "ring log: older item [%zu] is out of order or changed: %.70s\n", i,
                             items[i].c_str());
                std::abort();
            }
            ++kept;
        }
        file->Close();
    }
    foundation::RecyclerFile::CloseAll();
    return 0;
}
