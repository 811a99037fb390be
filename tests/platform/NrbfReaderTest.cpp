/*
 * Feeds hand-built byte streams to the reader and checks the object graph it returns or the exact
 * error it reports. Streams are assembled by chained calls that append a header, records and an
 * end record. The accepted cases parse a stream, look up the root by its id and follow members,
 * array elements and references from there. The same streams are then cut at every length to show
 * that no prefix is accepted. The refused cases pair one malformed stream with one message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/NrbfReader.h"

namespace quokka::platform {
namespace {

// Builds hand-made streams record by record.
struct Bytes {
    std::vector<uint8_t> v;
    // Each appender returns the builder itself, so a stream reads as one chain in byte order.
    Bytes& u8(uint8_t b) {
        v.push_back(b);
        return *this;
    }
    Bytes& i32(int32_t n) {
        uint8_t b[4];
        // Copies the host's own byte order, so the streams are right on little-endian machines,
        // the order the format uses.
        std::memcpy(b, &n, 4);
        v.insert(v.end(), b, b + 4);
        return *this;
    }
    Bytes& f64(double d) {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        v.insert(v.end(), b, b + 8);
        return *this;
    }
    Bytes& str(const std::string& s) {
        // The length goes first, seven bits per byte from the lowest, with the high bit set while
        // more follow: 300 becomes 0xAC 0x02. The loop tests at its end so that an empty string
        // still writes one zero byte.
        size_t n = s.size();
        do {
            u8((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
            n >>= 7;
        } while (n);
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    // Writes record 0 with the root's object id, a header id of -1 and format version 1.0. The
    // default root of 1 means the main object of a stream must carry id 1.
    Bytes& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& end() { return u8(11); }
};

using Reader = NrbfReader;
using Value = NrbfReader::Value;

// The bits field is wide enough for a double, and an Int32 is taken from its low 32 bits, which
// keeps negative numbers intact.
int32_t IntOf(const Value& v) {
    return static_cast<int32_t>(v.bits);
}

const Reader::Node& Root(const Reader& r) {
    // Find's result is dereferenced unchecked, so call this only after a successful Parse, which
    // refuses a stream whose root is missing.
    return *r.Find(r.RootId());
}

TEST(NrbfReader, ReadsEveryRecordKind) {
    struct Case {
        const char* kind;
        Bytes stream;
        std::function<void(const Reader&)> check;
    };
    // The numbers follow the wire layout. In the Point stream, record 12 declares library 2, then
    // record 5 gives object 1 its name, two member names, their types (0 primitive, 1 string), the
    // primitive code 8 for Int32 and the library id. The values come last: a bare 7 for x, then a
    // whole string record for name.
    const Case cases[] = {
        {"BinaryObjectString", Bytes().header().u8(6).i32(1).str("hello").end(),
         [](const Reader& r) { EXPECT_EQ(Root(r).text, "hello"); }},
        {"BinaryLibrary and ClassWithMembersAndTypes",
         Bytes()
             .header()
             .u8(12)
             .i32(2)
             .str("Lib")
             .u8(5)
             .i32(1)
             .str("Point")
             .i32(2)
             .str("x")
             .str("name")
             .u8(0)
             .u8(1)
             .u8(8)
             .i32(2)
             .i32(7)
             .u8(6)
             .i32(3)
             .str("p")
             .end(),
         [](const Reader& r) {
             EXPECT_EQ(r.Meta(Root(r)).name, "Point");
             EXPECT_EQ(IntOf(*r.Member(Root(r), "x")), 7);
             // A string member is held as a link to its own node, so it takes Resolve to reach the
             // text.
             EXPECT_EQ(r.Resolve(*r.Member(Root(r), "name"))->text, "p");
         }},
        {"ClassWithId",
         Bytes()
             .header()
             .u8(16)
             .i32(1)
             .i32(2)
             .u8(12)
             .i32(9)
             .str("Lib")
             .u8(5)
             .i32(2)
             .str("P")
             .i32(1)
             .str("x")
             .u8(0)
             .u8(8)
             .i32(9)
             .i32(4)
             .u8(1)
             .i32(3)
             .i32(2)
             .i32(5)
             .end(),
         [](const Reader& r) {
             const auto& root = Root(r);
             // The library record stands between the array's header and its first element, and
             // must not be counted as an element.
             ASSERT_EQ(root.values.size(), 2u);
             const auto* second = r.Resolve(root.values[1]);
             // The second object carries no names or types of its own. It names object 2 as the
             // source of its metadata, so both share the class P.
             EXPECT_EQ(r.Meta(*second).name, "P");
             EXPECT_EQ(IntOf(*r.Member(*second, "x")), 5);
         }},
        {"SystemClassWithMembersAndTypes",
         Bytes().header().u8(4).i32(1).str("System.Thing").i32(1).str("v").u8(0).u8(6).f64(6.5).end(),
         [](const Reader& r) {
             double d;
             // A double is kept as its raw bit pattern, so it is copied out rather than converted.
             std::memcpy(&d, &r.Member(Root(r), "v")->bits, 8);
             EXPECT_EQ(d, 6.5);
         }},
        {"SystemClassWithMembers and MemberPrimitiveTyped",
         Bytes().header().u8(2).i32(1).str("System.Untyped").i32(1).str("v").u8(8).u8(8).i32(42).end(),
         [](const Reader& r) {
             const Value* v = r.Member(Root(r), "v");
             // This class record lists no member types, so the value's own record has to supply
             // the primitive type.
             EXPECT_EQ(v->primitive, NrbfPrimitiveType::Int32);
             EXPECT_EQ(IntOf(*v), 42);
         }},
        {"ClassWithMembers",
         Bytes()
             .header()
             .u8(12)
             .i32(2)
             .str("Lib")
             .u8(3)
             .i32(1)
             .str("U")
             .i32(1)
             .str("s")
             .i32(2)
             .u8(6)
             .i32(3)
             .str("x")
             .end(),
         [](const Reader& r) { EXPECT_EQ(r.Resolve(*r.Member(Root(r), "s"))->text, "x"); }},
        {"MemberReference ahead of its object",
         Bytes().header().u8(16).i32(1).i32(2).u8(9).i32(2).u8(9).i32(2).u8(6).i32(2).str("shared").end(),
         [](const Reader& r) {
             // The references come before object 2 in the stream, so they can be resolved only
             // once parsing is over.
             EXPECT_EQ(r.Resolve(Root(r).values[0])->text, "shared");
             // Compares node addresses: two references to one id must reach the same object, not
             // equal copies.
             EXPECT_EQ(r.Resolve(Root(r).values[1]), r.Resolve(Root(r).values[0]));
         }},
        {"ObjectNull, ObjectNullMultiple256 and ObjectNullMultiple",
         Bytes().header().u8(16).i32(1).i32(6).u8(10).u8(13).u8(2).u8(14).i32(3).end(),
         [](const Reader& r) {
             // The three null records stand for 1, 2 and 3 elements, and each run is expanded,
             // giving 6 values.
             ASSERT_EQ(Root(r).values.size(), 6u);
             for (const auto& v : Root(r).values)
                 EXPECT_EQ(v.kind, Value::Kind::Null);
         }},
        {"ArraySinglePrimitive", Bytes().header().u8(15).i32(1).i32(3).u8(8).i32(1).i32(2).i32(3).end(),
         [](const Reader& r) {
             ASSERT_EQ(Root(r).values.size(), 3u);
             EXPECT_EQ(IntOf(Root(r).values[2]), 3);
         }},
        {"ArraySingleString", Bytes().header().u8(17).i32(1).i32(2).u8(6).i32(2).str("a").u8(10).end(),
         [](const Reader& r) {
             EXPECT_EQ(r.Resolve(Root(r).values[0])->text, "a");
             EXPECT_EQ(Root(r).values[1].kind, Value::Kind::Null);
         }},
        {"BinaryArray, rectangular",
         Bytes().header().u8(7).i32(1).u8(2).i32(2).i32(2).i32(2).u8(0).u8(2).u8(1).u8(2).u8(3).u8(4).end(),
         [](const Reader& r) {
             // The 2 by 2 array is flattened into four values in stream order, so the last element
             // is at index 3.
             ASSERT_EQ(Root(r).values.size(), 4u);
             EXPECT_EQ(Root(r).values[3].bits, 4u);
         }},
        {"BinaryArray, offset, of strings",
         Bytes().header().u8(7).i32(1).u8(3).i32(1).i32(1).i32(5).u8(1).u8(6).i32(2).str("z").end(),
         [](const Reader& r) { EXPECT_EQ(r.Resolve(Root(r).values[0])->text, "z"); }},
        {"Char and Boolean primitives",
         Bytes()
             .header()
             .u8(4)
             .i32(1)
             .str("C")
             .i32(2)
             .str("c")
             .str("b")
             .u8(0)
             .u8(0)
             .u8(3)
             .u8(1)
             .u8(0xc3)
             .u8(0xa9)
             .u8(1)
             .end(),
         [](const Reader& r) {
             // A character keeps its UTF-8 bytes, the first in the lowest place: 0xc3 0xa9 becomes
             // 0xa9c3, not the code point.
             EXPECT_EQ(r.Member(Root(r), "c")->bits, 0xa9c3u);
             EXPECT_EQ(r.Member(Root(r), "b")->bits, 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Reader r;
        ASSERT_TRUE(r.Parse(c.stream.v)) << r.Error();
        c.check(r);
        // Every shorter stream is refused.
        for (size_t n = 0; n < c.stream.v.size(); ++n) {
            // The longest prefix lacks nothing but the end record, so this also shows that a
            // stream without it is refused.
            std::vector<uint8_t> cut(c.stream.v.begin(), c.stream.v.begin() + n);
            EXPECT_FALSE(Reader().Parse(cut)) << "prefix " << n;
        }
    }
}

// Each object's single member is the next object, written inline, and the innermost member is
// null. Ids run from 1, so the outermost object is the root.
Bytes Nested(int depth) {
    Bytes b;
    b.header();
    for (int i = 0; i < depth; ++i)
        b.u8(4).i32(i + 1).str("N").i32(1).str("c").u8(2);
    b.u8(10);
    return b.end();
}

TEST(NrbfReader, RejectsMalformedStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        const char* error;
    };
    // Several cases pin down the order of the reader's checks. The length ff ff ff ff 0f decodes
    // to 2^32 - 1 and is refused for its size before any text is read. The rectangular array has
    // two modest lengths of 2^15, but their product of 2^30 elements is over the limit. The run of
    // 2^21 nulls takes only a few bytes, so the length limit has to catch it, not the end of the
    // data.
    const Case cases[] = {
        {"empty input", Bytes(), "truncated stream"},
        {"no header", Bytes().u8(6).i32(1).str("a").end(), "no stream header"},
        {"other format version", Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).u8(6).i32(1).str("a").end(),
         "unknown format version"},
        {"method call record", Bytes().header().u8(21).i32(0).end(), "unexpected record 21"},
        {"unknown record", Bytes().header().u8(42).end(), "unexpected record 42"},
        {"no end record", Bytes().header().u8(6).i32(1).str("a"), "truncated stream"},
        {"data after the end", Bytes().header().u8(6).i32(1).str("a").end().u8(0),
         "data after the end record"},
        {"reference to nothing", Bytes().header().u8(16).i32(1).i32(1).u8(9).i32(99).end(),
         "reference to a missing object"},
        {"root missing", Bytes().header(5).u8(6).i32(1).str("a").end(), "root object missing"},
        {"object id twice", Bytes().header().u8(6).i32(1).str("a").u8(6).i32(1).str("b").end(),
         "object id used twice"},
        {"unknown metadata", Bytes().header().u8(1).i32(1).i32(7).end(), "class refers to unknown metadata"},
        {"unknown library", Bytes().header().u8(5).i32(1).str("P").i32(0).i32(3).end(),
         "class of an unknown library"},
        {"library id twice", Bytes().header().u8(12).i32(2).str("A").u8(12).i32(2).str("B").end(),
         "library id used twice"},
        {"string length over 31 bits",
         Bytes().header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x0f).end(),
         "bad string length"},
        {"string past the end", Bytes().header().u8(6).i32(1).u8(100).u8('a').end(), "truncated stream"},
        {"huge member count", Bytes().header().u8(4).i32(1).str("C").i32(0x7fffffff).end(),
         "truncated stream"},
        {"negative member count", Bytes().header().u8(4).i32(1).str("C").i32(-1).end(), "bad member count"},
        {"bad member type", Bytes().header().u8(4).i32(1).str("C").i32(1).str("m").u8(9).end(),
         "bad member type"},
        {"null as a primitive", Bytes().header().u8(4).i32(1).str("C").i32(1).str("m").u8(0).u8(17).end(),
         "bad primitive type"},
        {"null run in a class",
         Bytes().header().u8(4).i32(1).str("C").i32(1).str("m").u8(2).u8(13).u8(1).end(),
         "null run outside an array"},
        {"null run past the array", Bytes().header().u8(16).i32(1).i32(2).u8(13).u8(3).end(),
         "null run past the array's end"},
        {"array too long", Bytes().header().u8(16).i32(1).i32(1 << 21).u8(14).i32(1 << 21).end(),
         "array too long"},
        {"negative array length", Bytes().header().u8(17).i32(1).i32(-1).end(), "bad array length"},
        {"primitive array past the end", Bytes().header().u8(15).i32(1).i32(1000).u8(9).i32(0).end(),
         "truncated stream"},
        {"bad array shape", Bytes().header().u8(7).i32(1).u8(6).i32(1).i32(0).u8(1).end(), "bad array shape"},
        {"bad array rank", Bytes().header().u8(7).i32(1).u8(0).i32(0).u8(1).end(), "bad array rank"},
        {"rectangular array too long",
         Bytes().header().u8(7).i32(1).u8(2).i32(2).i32(1 << 15).i32(1 << 15).u8(1).end(), "array too long"},
        {"bad character", Bytes().header().u8(15).i32(1).i32(1).u8(3).u8(0xff).end(), "bad character"},
        {"nested too deeply", Nested(100), "objects nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        EXPECT_FALSE(r.Parse(c.stream.v));
        // The wording is compared exactly, so a changed message in the reader needs the same
        // change here.
        EXPECT_EQ(r.Error(), c.error);
    }
    Reader r;
    // Together with the refusal at 100, this places the depth limit somewhere from 40 up to 99
    // levels.
    EXPECT_TRUE(r.Parse(Nested(40).v)) << r.Error();
}

} // namespace
} // namespace quokka::platform
