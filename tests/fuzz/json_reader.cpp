// Outside JSON of every kind through the one reader: bounded in size and nesting, never an
// exception, and whatever it accepts can be copied, dumped and parsed again to the same value.
#include <cstdio>
#include <cstdlib>

#include "engine/base/JsonReader.h"
#include "fuzz/FuzzSupport.h"

using namespace quokka;
using engine::JsonKind;
using engine::JsonReader;

namespace {

int Depth(const nlohmann::json& j) {
    // Bounded by the reader's limit, so this recursion is too.
    int deepest = 0;
    if (j.is_structured())
        for (const auto& child : j)
            deepest = std::max(deepest, Depth(child));
    return deepest + (j.is_structured() ? 1 : 0);
}

template <class J> void Check(std::string_view text, JsonKind kind) {
    J value;
    std::string why;
    const bool ok = JsonReader::Parse(text, kind, value, why);
    if (!ok) {
        if (why.empty() || !value.is_null()) {
            std::fprintf(stderr, "json reader: a refusal without a reason or with a value left\n");
            std::abort();
        }
        return;
    }
    if (text.size() > JsonReader::Limit(kind)) {
        std::fprintf(stderr, "json reader: %zu bytes accepted over the limit\n", text.size());
        std::abort();
    }
    J copy = value;
    std::string dumped = copy.dump();
    J again;
    if (!JsonReader::Parse(dumped, JsonKind::Table, again, why) || again != value) {
        std::fprintf(stderr, "json reader: its own dump does not read back the same: %s\n", why.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Home();
    static constexpr JsonKind kKinds[] = {JsonKind::Table,    JsonKind::Config, JsonKind::Settings,
                                          JsonKind::Campaign, JsonKind::Player, JsonKind::Answer,
                                          JsonKind::Profile};
    const uint8_t pick = fuzz::Pick(data, size);
    const JsonKind kind = kKinds[pick % std::size(kKinds)];
    std::string text = fuzz::Text(data, size);
    // Nesting is the limit most worth reaching: a selector bit wraps the input in brackets.
    if (pick & 0x80) text = std::string(pick & 0x7f ? 250 + (pick & 0x0f) : 100000, '[') + text;
    Check<nlohmann::json>(text, kind);
    Check<nlohmann::ordered_json>(text, kind);
    nlohmann::json plain;
    std::string why;
    if (JsonReader::Parse(text, kind, plain, why) && Depth(plain) > JsonReader::kMaxDepth) {
        std::fprintf(stderr, "json reader: a value %d deep accepted\n", Depth(plain));
        std::abort();
    }
    return 0;
}
