#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/NrbfBalls.h"
#include "platform/NrbfReader.h"
#include "platform/NrbfWriter.h"

namespace quokka::platform::testing {
namespace {

// The dictionaries of tools/nrbf-fixtures, built by the same adds and removes.
BallDict BuildFixture(const std::string& name) {
    // "empty" matches no branch below and returns the untouched dictionary.
    BallDict d;
    if (name == "one") Add(d, 1);
    if (name == "churn") {
        for (int n = 0; n < 6; ++n)
            Add(d, n);
        d.Remove(BallId(1));
        d.Remove(BallId(3));
        Add(d, 10);
        Add(d, 11);
        Add(d, 12);
        // Slot 0 stays free, so the snapshot starts with the entry in slot 1.
        d.Remove(BallId(0));
        NrbfObject replaced = Ball(4);
        replaced[kBallType] = int32_t{9};
        // Replaces the value of an existing key: the entry keeps its place, but the version still
        // goes up.
        d.Set(BallId(4), replaced);
    }
    if (name == "cleared") {
        for (int n = 0; n < 4; ++n)
            Add(d, n);
        // Leaves no pairs, so this fixture tests the version and hash size that remain after
        // clearing.
        d.Clear();
    }
    if (name == "odd") {
        // Three irregular entries: a key that differs from the ball's id, a null id, and a null
        // value.
        d.TryAdd("key-2", Ball(2));
        NrbfObject noId = Ball(3);
        noId[kId] = std::monostate{};
        d.TryAdd("key-3", noId);
        d.TryAdd("key-4", std::nullopt);
    }
    if (name == "big")
        for (int n = 0; n < 500; ++n)
            Add(d, n);
    return d;
}

const char* const kFixtures[] = {"empty", "one", "churn", "cleared", "odd", "big"};

void ExpectSame(const NrbfDictionary& a, const NrbfDictionary& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.hashSize, b.hashSize);
    ASSERT_EQ(a.pairs.size(), b.pairs.size());
    // Pairs are compared by position, so the same entries in another order count as different. The
    // size check above returns early and keeps the indexing in range.
    for (size_t i = 0; i < a.pairs.size(); ++i) {
        EXPECT_EQ(a.pairs[i].key, b.pairs[i].key) << i;
        EXPECT_EQ(a.pairs[i].value, b.pairs[i].value) << a.pairs[i].key;
    }
}

TEST(Nrbf, WritesTheRuntimesBytesForTheSameAddsAndRemoves) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        auto expected = ReadFixture(name);
        // A missing fixture file reads as empty, and this stops there instead of reporting a byte
        // mismatch.
        ASSERT_FALSE(expected.empty());
        BallDict d = BuildFixture(name);
        EXPECT_EQ(Nrbf::WriteDictionary(BallClass(), Snapshot(d)), expected);
    }
}

TEST(Nrbf, ReadsTheRuntimesBytes) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        auto result = Nrbf::ReadDictionary(ReadFixture(name), BallClass());
        ASSERT_TRUE(result.Ok()) << result.error;
        BallDict d = BuildFixture(name);
        ExpectSame(*result.dictionary, Snapshot(d));
    }
}

TEST(Nrbf, ChurnKeepsTheRuntimesEntryOrderAndCounters) {
    auto result = Nrbf::ReadDictionary(ReadFixture("churn"), BallClass());
    ASSERT_TRUE(result.Ok());
    std::vector<std::string> keys;
    for (const auto& p : result.dictionary->pairs)
        keys.push_back(p.key);
    // Freed slots 3 then 1 are refilled last-freed first; 12 appends.
    EXPECT_EQ(keys, (std::vector<std::string>{BallId(11), BallId(2), BallId(10), BallId(4), BallId(5),
                                              BallId(12)}));
    // Six adds, two removes, three adds, one remove and one replacement make 13 changes.
    EXPECT_EQ(result.dictionary->version, 13);
    // Slots 0 to 5 and the appended 6 just fill a table of 7, so it has not grown.
    EXPECT_EQ(result.dictionary->hashSize, 7);
}

TEST(Nrbf, RoundTripsAndRestoresTheSameDictionary) {
    for (int count : {0, 1, 500}) {
        SCOPED_TRACE(count);
        BallDict d;
        for (int n = 0; n < count; ++n)
            Add(d, n);
        // A removal and a re-add so the restored layout is not just insertion order.
        if (count > 2) {
            // With 500 balls, removing ball 1 frees its slot and the new ball 500 takes it, so it
            // comes second in the order.
            d.Remove(BallId(1));
            Add(d, count);
        }
        NrbfDictionary snap = Snapshot(d);
        auto bytes = Nrbf::WriteDictionary(BallClass(), snap);
        auto read = Nrbf::ReadDictionary(bytes, BallClass());
        ASSERT_TRUE(read.Ok()) << read.error;
        ExpectSame(*read.dictionary, snap);

        std::vector<std::pair<std::string, std::optional<NrbfObject>>> pairs;
        for (auto& p : read.dictionary->pairs)
            pairs.emplace_back(p.key, p.value);
        BallDict restored;
        ASSERT_TRUE(BallDict::Restore(read.dictionary->version, read.dictionary->hashSize, pairs, restored));
        EXPECT_EQ(restored.Count(), d.Count());
        // Equal bytes show that Restore kept the version, the hash size and the entry order, not
        // just the contents.
        EXPECT_EQ(Nrbf::WriteDictionary(BallClass(), Snapshot(restored)), bytes);
    }
}

TEST(Nrbf, EveryTruncationIsRejected) {
    for (const char* name : {"churn", "odd", "empty"}) {
        SCOPED_TRACE(name);
        auto full = ReadFixture(name);
        for (size_t n = 0; n < full.size(); ++n) {
            // An exact-sized copy, so a read past the end shows under the address sanitizer.
            std::vector<uint8_t> cut(full.begin(), full.begin() + n);
            auto result = Nrbf::ReadDictionary(cut, BallClass());
            ASSERT_FALSE(result.Ok()) << "prefix " << n;
            // A refusal must also say why.
            EXPECT_FALSE(result.error.empty());
        }
    }
}

// Replaces every occurrence of one byte sequence.
std::vector<uint8_t> Patch(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from,
                           const std::vector<uint8_t>& to) {
    // The search pattern must not be empty, or the loop would never move on. Replaced text is not
    // searched again, and the two sequences may differ in length. Without a match the bytes come
    // back unchanged, so a case that expects a refusal then fails visibly.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes.size();) {
        if (i + from.size() <= bytes.size() && std::equal(from.begin(), from.end(), bytes.begin() + i)) {
            out.insert(out.end(), to.begin(), to.end());
            i += from.size();
        } else {
            out.push_back(bytes[i++]);
        }
    }
    return out;
}

// Encodes a string as the stream holds it, with its length in front. Patching both together keeps
// the length right when the new name is longer or shorter.
std::vector<uint8_t> Prefixed(const std::string& text) {
    std::vector<uint8_t> out;
    size_t n = text.size();
    do {
        out.push_back((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
        n >>= 7;
    } while (n);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TEST(Nrbf, AcceptsTheRuntimesOtherStringComparer) {
    auto bytes = Patch(ReadFixture("one"), Prefixed(Nrbf::kStringComparer),
                       Prefixed("System.Collections.Generic.NonRandomizedStringEqualityComparer"));
    auto result = Nrbf::ReadDictionary(bytes, BallClass());
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.dictionary->pairs.at(0).key, BallId(1));

    auto other = Patch(ReadFixture("one"), Prefixed(Nrbf::kStringComparer),
                       Prefixed("System.Collections.Generic.OtherComparer"));
    // Shows that the comparer's name is really checked, and that the two accepted names are not
    // just any text.
    EXPECT_FALSE(Nrbf::ReadDictionary(other, BallClass()).Ok());
}

TEST(Nrbf, RejectsStreamsThatDoNotFitTheDictionary) {
    const auto one = ReadFixture("one");
    // The BallData record's member types: seven singles, a string, two ints.
    const std::vector<uint8_t> types = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 11, 11, 11, 11, 11, 11, 11, 8, 8};
    std::vector<uint8_t> posXAsInt = types;
    // The first ten entries are the kinds of the ten members, and the primitive codes follow, so
    // index 10 is the code of the first single. It changes from 11 to 8, the code the two ints
    // use.
    posXAsInt[10] = 8;
    std::vector<uint8_t> idAsObject = types;
    // Index 7 is the eighth member, the string id. Code 2 declares it as a plain object.
    idAsObject[7] = 2;

    // For these three the stream stays as it was and the expected class changes instead.
    NrbfClass renamed = BallClass();
    renamed.members[0].name = "x";
    NrbfClass longer = BallClass();
    longer.members.push_back({"extra", NrbfType::Int32});
    NrbfClass otherName = BallClass();
    otherName.name = "CoinData";

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const NrbfClass* cls;
        bool ok;
    };
    // The patches are short because they match record bytes together with their ids. A reference
    // is 9 followed by a four-byte id, so {9, 7, 0, 0, 0} becomes a reference to object 70, which
    // does not exist. In the hash size case the low byte comes first, so 0xfd 0xff 0xff 0xff is -3
    // in place of 3.
    const Case cases[] = {
        {"as written", one, &BallClass(), true},
        {"member of another primitive type", Patch(one, types, posXAsInt), &BallClass(), false},
        // A string field declared as object still holds a string.
        {"string member typed object", Patch(one, types, idAsObject), &BallClass(), true},
        {"member missing from the class", one, &renamed, false},
        {"class with more members", one, &longer, false},
        {"class of another name", one, &otherName, false},
        {"trailing bytes",
         [&] {
             auto b = one;
             b.push_back(0);
             return b;
         }(),
         &BallClass(), false},
        {"reference to nothing", Patch(one, {9, 7, 0, 0, 0}, {9, 70, 0, 0, 0}), &BallClass(), false},
        {"reference to the wrong kind", Patch(one, {9, 6, 0, 0, 0, 1, 0, 0, 0}, {9, 2, 0, 0, 0, 1, 0, 0, 0}),
         &BallClass(), false},
        {"unknown record", Patch(one, {9, 2, 0, 0, 0}, {0x15, 2, 0, 0, 0}), &BallClass(), false},
        {"negative hash size", Patch(one, {3, 0, 0, 0, 9, 3}, {0xfd, 0xff, 0xff, 0xff, 9, 3}), &BallClass(),
         false},
        {"unknown version", Patch(one, {1, 0, 0, 0, 0, 0, 0, 0, 4}, {2, 0, 0, 0, 0, 0, 0, 0, 4}),
         &BallClass(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Nrbf::ReadDictionary(c.bytes, *c.cls);
        EXPECT_EQ(result.Ok(), c.ok) << result.error;
        // The error text must be empty exactly when the read succeeded.
        EXPECT_EQ(result.error.empty(), c.ok);
    }
}

TEST(Nrbf, RejectsARepeatedKey) {
    BallDict d;
    d.TryAdd("a", Ball(1));
    d.TryAdd("b", Ball(2));
    // The dictionary itself cannot hold a key twice, so the repeat is made in the bytes: the
    // string record with id 9 changes its one letter, and the ids stay unique.
    auto bytes = Patch(Nrbf::WriteDictionary(BallClass(), Snapshot(d)), {6, 9, 0, 0, 0, 1, 'b'},
                       {6, 9, 0, 0, 0, 1, 'a'});
    auto result = Nrbf::ReadDictionary(bytes, BallClass());
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.error, "key stored twice");
}

TEST(Nrbf, WriterRefusesValuesThatDoNotFitTheClass) {
    NrbfObject bad = Ball(1);
    // The class wants an Int32 here, and a float is refused rather than converted.
    bad[kBallType] = 1.0f;
    EXPECT_THROW(Nrbf::WriteDictionary(BallClass(), {1, 3, {{"k", bad}}}), std::invalid_argument);
    NrbfObject shortBall = Ball(1);
    shortBall.pop_back();
    EXPECT_THROW(Nrbf::WriteDictionary(BallClass(), {1, 3, {{"k", shortBall}}}), std::invalid_argument);
    // The braces hold version, hash size and pairs. One pair cannot live in a table of size 0.
    EXPECT_THROW(Nrbf::WriteDictionary(BallClass(), {1, 0, {{"k", Ball(1)}}}), std::invalid_argument);
}

TEST(Nrbf, APairSourceMustWriteEveryMemberInItsType) {
    // Offers one pair whose value is written by a callback, so a test can send the sink any
    // sequence of members.
    struct Source : NrbfPairSource {
        std::function<void(NrbfMemberSink&)> write;
        size_t Count() const override { return 1; }
        std::string_view Key(size_t) const override { return "k"; }
        bool HasValue(size_t) const override { return true; }
        void WriteValue(size_t, NrbfMemberSink& sink) const override { write(sink); }
    };
    auto members = [](int singles, bool idAsInt, int ints) {
        // Copies the parameters, because the returned function runs after this one has ended.
        return [=](NrbfMemberSink& s) {
            for (int i = 0; i < singles; ++i)
                s.Single(0.5f);
            if (idAsInt)
                s.Int32(1);
            else
                s.String("k");
            for (int i = 0; i < ints; ++i)
                s.Int32(i);
        };
    };
    Source ok;
    ok.write = members(7, false, 2);
    EXPECT_NO_THROW(Nrbf::WriteDictionary(BallClass(), 1, 3, ok));
    for (auto wrong :
         {members(6, false, 2), members(7, true, 2), members(7, false, 1), members(7, false, 3)}) {
        Source s;
        s.write = wrong;
        EXPECT_THROW(Nrbf::WriteDictionary(BallClass(), 1, 3, s), std::invalid_argument);
    }
}

TEST(Nrbf, CorruptedBytesGiveAResultNeverACrash) {
    const auto one = ReadFixture("one");
    int refused = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        // The last choice flips the lowest bit and so always differs from the original. The fixed
        // values may equal it, and those are skipped.
        for (uint8_t b : {uint8_t{0x00}, uint8_t{0x7f}, uint8_t{0xff}, static_cast<uint8_t>(one[i] ^ 0x01)}) {
            if (b == one[i]) continue;
            // Starts from the intact bytes each time, so exactly one byte is wrong.
            auto bytes = one;
            bytes[i] = b;
            auto result = Nrbf::ReadDictionary(bytes, BallClass());
            EXPECT_EQ(result.Ok(), result.error.empty()) << "byte " << i;
            refused += !result.Ok();
        }
    }
    // Float and counter bytes may change freely; names, codes and ids may not.
    EXPECT_GT(refused, static_cast<int>(one.size()));
}

} // namespace
} // namespace quokka::platform::testing
