#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/DataFile.h"

namespace quokka::engine {

// The kinds of outside JSON the program reads, each with its own size limit.
enum class JsonKind {
    Table,    // a packaged data table
    Config,   // the packaged configuration files and animations
    Settings, // the statistics client's settings file in the data directory
    Campaign, // an install campaign's attribution data
    Player,   // a scripted player's file
    Answer,   // a server's answer, a request body, a cached server configuration
    Profile,  // a simulator profile
};

// The one way outside JSON is read: bounded in size before parsing and in nesting while parsing
// (the parser is iterative, so deep input is refused without recursing), never throwing.
class JsonReader {
public:
    static constexpr int kMaxDepth = 256;

    // Bytes a text of this kind may have.
    static size_t Limit(JsonKind kind);

    // Parses text into out; false with error ("does not parse at byte 12: ...", "nests deeper
    // than 256 levels", "is larger than ... bytes") saying why, out then left null.
    template <class J> static bool Parse(std::string_view text, JsonKind kind, J& out, std::string& error);

    // The same as a value: a discarded one when the text is refused, as nlohmann's parse without
    // exceptions gives, so is_discarded() and is_object() checks read on unchanged.
    template <class J> static J Value(std::string_view text, JsonKind kind, std::string* error = nullptr) {
        J out;
        std::string why;
        if (Parse(text, kind, out, why)) return out;
        if (error) *error = std::move(why);
        return J(J::value_t::discarded);
    }

    // Reads and parses a file; false with an error that names it. missing (when given) tells a
    // file that is not there from one that is refused or malformed.
    template <class J>
    static bool ReadFile(const std::string& path, JsonKind kind, J& out, std::string& error,
                         Links links = Links::Refuse, bool* missing = nullptr);
};

extern template bool JsonReader::Parse<nlohmann::json>(std::string_view, JsonKind, nlohmann::json&,
                                                       std::string&);
extern template bool JsonReader::Parse<nlohmann::ordered_json>(std::string_view, JsonKind,
                                                               nlohmann::ordered_json&, std::string&);
extern template bool JsonReader::ReadFile<nlohmann::json>(const std::string&, JsonKind, nlohmann::json&,
                                                          std::string&, Links, bool*);
extern template bool JsonReader::ReadFile<nlohmann::ordered_json>(const std::string&, JsonKind,
                                                                  nlohmann::ordered_json&, std::string&,
                                                                  Links, bool*);

} // namespace quokka::engine
