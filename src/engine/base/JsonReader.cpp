/*
 * Turns outside text into a JSON tree under two bounds. ReadFile loads the file under its kind's
 * size limit and passes the text to Parse, which checks the size again for direct callers and
 * drives BoundedSax to build a private tree. That tree is moved to the caller after complete
 * success, so a refusal leaves a null value, not half a document.
 */
#include "engine/base/JsonReader.h"

namespace quokka::engine {
namespace {

// The library's own tree builder, stopped at the nesting limit and keeping the parse error's text.
template <class J> class BoundedSax : public nlohmann::detail::json_sax_dom_parser<J> {
    using Base = nlohmann::detail::json_sax_dom_parser<J>;

public:
    // The false turns off the builder's own exceptions; failures come back as return values.
    explicit BoundedSax(J& root) : Base(root, false) {}

    // The depth is counted before the base opens the container: the 256th level passes, and the
    // 257th returns false, which stops the parser.
    bool start_object(std::size_t n) { return Deeper() && Base::start_object(n); }
    bool start_array(std::size_t n) { return Deeper() && Base::start_array(n); }
    bool end_object() {
        --mDepth;
        return Base::end_object();
    }
    bool end_array() {
        --mDepth;
        return Base::end_array();
    }
    // Hides the base's handler rather than overriding it. This works because sax_parse is a
    // template that calls the handler on the type it is given.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        mError = "does not parse at byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

    const std::string& Error() const { return mError; }

private:
    bool Deeper() {
        if (++mDepth <= JsonReader::kMaxDepth) return true;
        mError = "nests deeper than " + std::to_string(JsonReader::kMaxDepth) + " levels";
        return false;
    }

    int mDepth = 0;
    std::string mError;
};

} // namespace

// The shifts give 4 MiB, 256 KiB, 64 KiB and 1 MiB; the last return serves a value outside the
// enum.
size_t JsonReader::Limit(JsonKind kind) {
    switch (kind) {
    case JsonKind::Table:
        return 4u << 20;
    case JsonKind::Config:
    case JsonKind::Settings:
        return 256u << 10;
    case JsonKind::Campaign:
        return 64u << 10;
    case JsonKind::Player:
    case JsonKind::Answer:
    case JsonKind::Profile:
        return 1u << 20;
    }
    return 1u << 20;
}

template <class J> bool JsonReader::Parse(std::string_view text, JsonKind kind, J& out, std::string& error) {
    // Cleared first, so text must not view a string held inside out.
    out = J();
    if (text.size() > Limit(kind)) {
        error =
            "is larger than " + std::to_string(Limit(kind)) + " bytes (" + std::to_string(text.size()) + ")";
        return false;
    }
    J root;
    BoundedSax<J> sax(root);
    bool ok = false;
    try {
        ok = J::sax_parse(text, &sax);
    } catch (const std::exception& e) {
        // The builder is made not to throw; anything else is still a refusal, not an abort.
        error = std::string("does not parse: ") + e.what();
        return false;
    }
    if (!ok || root.is_discarded()) {
        // The handler's message wins when there is one; the plain wording covers a stop that left
        // none.
        error = sax.Error().empty() ? "does not parse" : sax.Error();
        return false;
    }
    out = std::move(root);
    return true;
}

template <class J>
bool JsonReader::ReadFile(const std::string& path, JsonKind kind, J& out, std::string& error, Links links,
                          bool* missing) {
    out = J();
    if (missing) *missing = false;
    DataFile::Text file = DataFile::Read(path, Limit(kind), links);
    if (file.state == FileState::Missing) {
        if (missing) *missing = true;
        error = path + " does not exist";
        return false;
    }
    if (file.state != FileState::Regular) {
        error = file.error;
        return false;
    }
    if (!Parse(file.text, kind, out, error)) {
        // Parse words its errors without a subject, so the path in front completes the sentence:
        // "a.json nests deeper than 256 levels".
        error = path + " " + error;
        return false;
    }
    return true;
}

// The template bodies live in this file, so another JSON type needs its own instantiations here
// and extern declarations in the header.
template bool JsonReader::Parse<nlohmann::json>(std::string_view, JsonKind, nlohmann::json&, std::string&);
template bool JsonReader::Parse<nlohmann::ordered_json>(std::string_view, JsonKind, nlohmann::ordered_json&,
                                                        std::string&);
template bool JsonReader::ReadFile<nlohmann::json>(const std::string&, JsonKind, nlohmann::json&,
                                                   std::string&, Links, bool*);
template bool JsonReader::ReadFile<nlohmann::ordered_json>(const std::string&, JsonKind,
                                                           nlohmann::ordered_json&, std::string&, Links,
                                                           bool*);

} // namespace quokka::engine
