/*
 * Checks record files byte by byte: what the code writes is compared with fixture files or with
 * bytes built by hand, and what it reads is compared with known values. A typical test opens a
 * file by name, gets records from the returned object, saves them, and then reads the raw file
 * back with Bytes. RecordFileTest gives the tests a temporary data directory and collects warnings
 * through the log sink, while ErrorOf turns exceptions into text so that messages can be compared.
 * Small record types derived from IntIdRecordItem override versions, sizes or ToData to reach
 * particular branches. The last tests cover ByteUtil and IntRecorder, which shares the file
 * format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "foundation/EventDispatcher.h"
#include "records/ByteUtil.h"
#include "records/IntIdRecordItem.h"
#include "records/IntRecorder.h"
#include "records/RecordFile.h"
#include "records/StringIdRecordItem.h"

using namespace quokka;
using namespace quokka::records;
namespace fs = std::filesystem;

namespace {

// A record with content after its id, a version of 1 and a larger header.
class ScoreRecord : public IntIdRecordItem {
public:
    float points = 0;
    int level = 0;
    int GetVersion() const override { return 1; }
    // The first record starts where the header ends, so here it sits at 48 instead of the 36 used
    // by the plain types.
    int GetHeadSize() const override { return 48; }
    // Must equal what ToData writes: 4 bytes of id, 4 of points and 4 of level.
    int GetItemSize() const override { return 12; }
    // The base call reads the id and moves i past it, so it has to come first. The order of the
    // reads must mirror the writes in ToData.
    void FromData(const Buffer& b, int& i, int end) override {
        IntIdRecordItem::FromData(b, i, end);
        points = ByteUtil::GetFloat(b, i);
        level = ByteUtil::GetInt(b, i);
    }
    void ToData(Buffer& b, int& i, int end) override {
        IntIdRecordItem::ToData(b, i, end);
        ByteUtil::PutFloat(b, i, points);
        ByteUtil::PutInt(b, i, level);
    }
};

// Same layout as its base with a higher version, so opening a version 1 file with this type takes
// the path for outdated files.
class ScoreRecordV2 : public ScoreRecord {
public:
    int GetVersion() const override { return 2; }
};

class SmallHeader : public IntIdRecordItem {
public:
    // Below the minimum of 36, so GetFile has to refuse the type.
    int GetHeadSize() const override { return 20; }
};

// Writes past its slot.
class Oversize : public IntIdRecordItem {
public:
    // The inherited item size is 4. The id uses all of it and the extra int moves the index to 8,
    // which is what the save check reports.
    void ToData(Buffer& b, int& i, int end) override {
        IntIdRecordItem::ToData(b, i, end);
        ByteUtil::PutInt(b, i, 1);
    }
};

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty string, so a
// missing fixture shows up as a mismatch and not as an exception.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Log lines reach the console with colour markup around them.
std::string WithoutColour(std::string s) {
    // rfind with position 0 is a starts-with test. If no '>' follows, find returns npos, adding 1
    // wraps to 0, and nothing is erased.
    if (s.rfind("<color=", 0) == 0) s.erase(0, s.find('>') + 1);
    // The size is tested first because size() - 8 would wrap round for shorter text.
    if (s.size() >= 8 && s.compare(s.size() - 8, 8, "</color>") == 0) s.erase(s.size() - 8);
    return s;
}

std::string Fixture(const std::string& name) {
    return Bytes(fs::path(QUOKKA_TEST_FIXTURES) / "records" / name);
}

// Builds the expected header with the library's own PutHeader in a zeroed buffer, so it shows that
// a file holds this header, while the fixtures pin the header's actual bytes.
std::string Header(int version, int head, int item) {
    std::vector<uint8_t> b(static_cast<size_t>(head));
    detail::PutHeader(b, version, head, item);
    return std::string(b.begin(), b.end());
}

// Gives the four bytes lowest first, so 10 becomes 0A 00 00 00. The unsigned cast makes the shift
// well defined for negatives: -1 becomes four FF bytes.
std::string Le(int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[static_cast<size_t>(k)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    return s;
}

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the data path and the sink are set, so nothing it resets can undo them.
        engine::Engine::Reset();
        // The process id and the test name keep test processes running at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("quokka-records-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an aborted run may have left a directory with this very name.
        fs::remove_all(dir);
        fs::create_directories(dir / "Records");
        engine::Application::SetPersistentDataPath(dir.string());
        // The sink captures this, so it must be removed before the fixture object goes away. Other
        // levels are dropped, which lets tests count warnings exactly.
        engine::Debug::SetSink([this](engine::Debug::Level level, std::string_view text) {
            if (level == engine::Debug::Level::Warning) warnings.push_back(WithoutColour(std::string(text)));
        });
    }
    void TearDown() override {
        // Runs while the directory and the sink still exist, in case the reset still needs either
        // of them.
        engine::ProcessState::Reset();
        engine::Debug::SetSink(nullptr);
        fs::remove_all(dir);
    }
    // Tests change the copy and leave the fixture itself alone. copy_file fails if the target
    // exists, so place a fixture once per test.
    fs::path Place(const std::string& fixture) {
        fs::copy_file(fs::path(QUOKKA_TEST_FIXTURES) / "records" / fixture, dir / "Records" / fixture);
        return dir / "Records" / fixture;
    }
    fs::path dir;
    std::vector<std::string> warnings;
};

// Returns the exception's message, or "no error" if f returns normally. Exceptions not derived
// from std::exception pass through to the test framework.
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(RecordFileTest, ANewFileHoldsOnlyTheHeader) {
    auto file = RecordFile<IntIdRecordItem>::GetFile("fresh");
    // Opening alone creates the file and writes the header. The file is read here while still
    // open, so the header must already be on disk.
    EXPECT_EQ(Bytes(dir / "Records" / "fresh"), Header(0, 36, 4));
    EXPECT_EQ(Bytes(dir / "Records" / "fresh").substr(0, 8), "version:");
    file->CloseFile(false);
    auto again = RecordFile<IntIdRecordItem>::GetFile("fresh");
    // Closing ends the reuse of the object: the next GetFile for the same name builds a new one
    // from disk.
    EXPECT_NE(again, file);
    EXPECT_TRUE(again->GetAllRecords().empty());
    // Still 36 bytes, so reopening adds no second header.
    EXPECT_EQ(fs::file_size(dir / "Records" / "fresh"), 36u);
}

TEST_F(RecordFileTest, RecordsAreAppendedInOrderAndSavedInPlace) {
    auto file = RecordFile<IntIdRecordItem>::GetFile("ids");
    // GetRecord creates a record for an unknown id. The reference must stay valid while more
    // records are added, since five is used after nine exists.
    auto& five = file->GetRecord(5);
    auto& nine = file->GetRecord(9);
    // A position of -1 marks a record that has no slot in the file yet.
    EXPECT_EQ(five.position, -1);
    file->SaveRecord(five, false);
    file->SaveRecord(nine, true);
    // Slots are handed out in save order: 36 + 0 * 4 = 36, then 36 + 1 * 4 = 40.
    EXPECT_EQ(five.position, 36);
    EXPECT_EQ(nine.position, 40);
    EXPECT_EQ(Bytes(dir / "Records" / "ids"), Fixture("int_5_9.rec"));

    // Saving 5 again writes its slot only: a mark put into record 9's slot on disk stays.
    {
        // Opening with in and out together keeps the contents; out alone would truncate the file.
        std::fstream f(dir / "Records" / "ids", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        // Changes the low byte of record 9's slot from 9 to 10, which explains the Le(10) below.
        f.put('\x0A');
    }
    file->SaveRecord(five, true);
    std::string bytes = Bytes(dir / "Records" / "ids");
    // 36 + 2 * 4 = 44: the second save of record 5 reused its slot instead of appending.
    EXPECT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(36, 4), Le(5));
    EXPECT_EQ(bytes.substr(40, 4), Le(10));
}

TEST_F(RecordFileTest, OpeningReadsEveryRecordWithItsPosition) {
    Place("int_5_9.rec");
    auto file = RecordFile<IntIdRecordItem>::GetFile("int_5_9.rec");
    auto all = file->GetAllRecordsList();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->intId, 5);
    EXPECT_EQ(all[0]->position, 36);
    EXPECT_EQ(all[1]->intId, 9);
    EXPECT_EQ(all[1]->position, 40);
    // The lookup by id and the list share the same object, so a change made through one is seen
    // through the other.
    EXPECT_EQ(&file->GetRecord(9), all[1].get());
    EXPECT_EQ(all[1]->ToString(), "IntIdRecordItem: position=40: id=9");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(RecordFileTest, ATrailingPartialRecordIsSkippedWithAWarning) {
    auto path = Place("int_partial.rec");
    auto file = RecordFile<IntIdRecordItem>::GetFile("int_partial.rec");
    EXPECT_EQ(file->GetAllRecords().size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    // 36 bytes of header and two records end at 44. The file has 47 bytes, so 3 stray ones remain,
    // too few for a slot of 4.
    EXPECT_EQ(warnings[0], "RecordFile(fileName=int_partial.rec type=IntIdRecordItem intId=True) is "
                           "incorrect! total=47 curIndex=44");
    // A new record takes the stray bytes' place, so the next open stays in line.
    file->SaveRecord(file->GetRecord(11), true);
    // The append goes to 44, not to the end of the file at 47. Its four bytes cover the three
    // stray ones and the file ends at 48, a whole number of records.
    EXPECT_EQ(Bytes(path), Fixture("int_5_9.rec") + Le(11));
    file->CloseFile(false);
    EXPECT_EQ(RecordFile<IntIdRecordItem>::GetFile("int_partial.rec")->GetAllRecords().size(), 3u);
}

TEST_F(RecordFileTest, OpeningFailures) {
    Place("int_duplicate.rec");
    Place("score_v1.rec");
    // A repeated id fails the open; neither of the two records wins silently.
    EXPECT_EQ(ErrorOf([] { RecordFile<IntIdRecordItem>::GetFile("int_duplicate.rec"); }),
              "RecordFile(fileName=int_duplicate.rec type=IntIdRecordItem intId=True) contains duplicate "
              "items: id=5");
    // The file is stored as version 1 and the type asks for 2. There is no upgrade step, so the
    // open throws.
    EXPECT_EQ(ErrorOf([] { RecordFile<ScoreRecordV2>::GetFile("score_v1.rec"); }),
              "Update version is not implemented. Could clear app datas.");
    EXPECT_EQ(ErrorOf([] { RecordFile<SmallHeader>::GetFile("small"); }),
              "RecordFile(fileName=small type=SmallHeader intId=True) headSize=20 is smaller than 36");
    // The failed opens left the files as they were.
    EXPECT_EQ(Bytes(dir / "Records" / "score_v1.rec"), Fixture("score_v1.rec"));
}

TEST_F(RecordFileTest, AFileOfANewerVersionOpens) {
    Place("int_newer_version.rec");
    auto file = RecordFile<IntIdRecordItem>::GetFile("int_newer_version.rec");
    // The type's version is 0, yet version() returns the 3 stored in the file. Only a stored
    // version below the type's is refused.
    EXPECT_EQ(file->version(), 3);
    EXPECT_EQ(file->GetAllRecords().size(), 1u);
}

TEST_F(RecordFileTest, ARecordTypeWithContentAndALargerHeader) {
    Place("score_v1.rec");
    auto file = RecordFile<ScoreRecord>::GetFile("score_v1.rec");
    auto& two = file->GetRecord(2);
    EXPECT_EQ(two.position, 48);
    EXPECT_FLOAT_EQ(two.points, 10.0f);
    EXPECT_EQ(two.level, 7);

    auto fresh = RecordFile<ScoreRecord>::GetFile("scores");
    auto& s = fresh->GetRecord(2);
    s.points = 10.0f;
    s.level = 7;
    fresh->SaveRecord(s, true);
    // Writing the values just read from the fixture must give the same bytes, which ties the write
    // path to the read path.
    EXPECT_EQ(Bytes(dir / "Records" / "scores"), Fixture("score_v1.rec"));
}

TEST_F(RecordFileTest, StringIdsAreSixteenBytesWithoutATerminator) {
    Place("string_ids.rec");
    auto read = RecordFile<StringIdRecordItem>::GetFile("string_ids.rec");
    auto all = read->GetAllRecordsList();
    ASSERT_EQ(all.size(), 2u);
    // This id fills all 16 bytes, so the reader must stop at the slot's end and not look for a
    // zero. Shorter ids are padded with zeros.
    EXPECT_EQ(all[0]->stringId, "abcdefghijklmnop");
    EXPECT_EQ(all[1]->stringId, "short");

    auto file = RecordFile<StringIdRecordItem>::GetFile("strings");
    std::vector<StringIdRecordItem*> items{&file->GetRecord("abcdefghijklmnop"), &file->GetRecord("short")};
    file->SaveRecord(items);
    EXPECT_EQ(Bytes(dir / "Records" / "strings"), Fixture("string_ids.rec"));

    // GetRecord accepts the 17 characters; the length is checked only when the record is saved.
    auto& tooLong = file->GetRecord("abcdefghijklmnopq");
    EXPECT_EQ(ErrorOf([&] { file->SaveRecord(tooLong, true); }), "id=abcdefghijklmnopq longer than 16");
    // One byte per character: an accented id would read back as another id.
    auto& accented = file->GetRecord("caf\u00e9");
    EXPECT_EQ(ErrorOf([&] { file->SaveRecord(accented, true); }), "id=caf\u00e9 is not ASCII");
    // Both refused saves left the file's bytes untouched.
    EXPECT_EQ(Bytes(dir / "Records" / "strings"), Fixture("string_ids.rec"));
    // Each file takes one kind of id, fixed by its record type, and the lookup for the other kind
    // throws.
    EXPECT_EQ(ErrorOf([&] { file->GetRecord(3); }),
              "RecordFile(fileName=strings type=StringIdRecordItem intId=False) use stringId.");
    EXPECT_EQ(ErrorOf([] { RecordFile<IntIdRecordItem>::GetFile("ints")->GetRecord("x"); }),
              "RecordFile(fileName=ints type=IntIdRecordItem intId=True) use intId.");
}

TEST_F(RecordFileTest, SavingRules) {
    auto file = RecordFile<IntIdRecordItem>::GetFile("rules");
    IntIdRecordItem stranger;
    stranger.intId = 4;
    // The file now owns a record with the same id as stranger, so the refusal below rests on which
    // object is passed, not on its id.
    file->GetRecord(4);
    EXPECT_EQ(ErrorOf([&] { file->SaveRecord(stranger, true); }),
              "This item is not created by RecordFile(fileName=rules type=IntIdRecordItem intId=True) id=4");
    auto over = RecordFile<Oversize>::GetFile("over");
    EXPECT_EQ(
        ErrorOf([&] { over->SaveRecord(over->GetRecord(1), true); }),
        "RecordFile(fileName=over type=Oversize intId=True) is incorrect! ItemSize=4 index=8 type=Oversize");
    // Affects Oversize files only: file has another record type and is still open for the steps
    // below.
    RecordFile<Oversize>::ForgetAll();

    // Closing with force saves the unsaved record; afterwards the object writes nothing.
    file->CloseFile(true);
    // Record 4 was created by GetRecord and never saved on its own, so only the forced close can
    // have written it.
    EXPECT_EQ(Bytes(dir / "Records" / "rules"), Header(0, 36, 4) + Le(4));
    EXPECT_EQ(ErrorOf([&] { file->SaveRecord(file->GetRecord(4), true); }), "This file is closed: rules");
    file->CloseFile(false); // a second close does nothing
}

TEST_F(RecordFileTest, TheClearHookClosesOpenFiles) {
    auto kept = RecordFile<IntIdRecordItem>::GetFile("kept");
    // This flag decides what the hook does with unsaved records: record 1 is written, while record
    // 2 in the other file is lost.
    kept->forceSaveAllRecordsOnClear = true;
    kept->GetRecord(1);
    auto dropped = RecordFile<IntIdRecordItem>::GetFile("dropped");
    dropped->GetRecord(2);
    foundation::EventDispatcher<>::Clear();
    EXPECT_EQ(Bytes(dir / "Records" / "kept"), Header(0, 36, 4) + Le(1));
    EXPECT_EQ(Bytes(dir / "Records" / "dropped"), Header(0, 36, 4));
    // After the hook an explicit close throws, unlike the second close in SavingRules, which is
    // silent.
    EXPECT_EQ(ErrorOf([&] { kept->CloseFile(false); }), "This file is closed: kept");
    EXPECT_NE(RecordFile<IntIdRecordItem>::GetFile("kept"), kept);
}

TEST_F(RecordFileTest, BackupAndDelete) {
    auto file = RecordFile<IntIdRecordItem>::GetFile("main");
    file->SaveRecord(file->GetRecord(8), false);
    // A backup onto the file's own name is refused.
    EXPECT_EQ(ErrorOf([&] { file->BackupFile("main"); }), "Same file name: main");
    file->BackupFile("main.bak");
    // The backup contains record 8 although it was saved with false, so earlier saves must reach
    // the copy.
    EXPECT_EQ(Bytes(dir / "Records" / "main.bak"), Header(0, 36, 4) + Le(8));
    // An unsaved record plus the flag would be written on a clear; deleting must ignore both.
    file->GetRecord(9);
    file->forceSaveAllRecordsOnClear = true;
    RecordFile<IntIdRecordItem>::DeleteFile("main"); // nothing is saved first
    EXPECT_FALSE(fs::exists(dir / "Records" / "main"));
    // Reopening the name starts from an empty file: neither 8 nor 9 comes back.
    EXPECT_TRUE(RecordFile<IntIdRecordItem>::GetFile("main")->GetAllRecords().empty());
}

TEST_F(RecordFileTest, ATruncatedHeaderIsWrittenAgain) {
    auto path = Place("truncated_header.rec");
    auto file = RecordFile<IntIdRecordItem>::GetFile("truncated_header.rec");
    // The short header costs one warning and not an exception. The file then starts over, with the
    // new record at 36.
    EXPECT_EQ(warnings.size(), 1u);
    file->SaveRecord(file->GetRecord(3), true);
    EXPECT_EQ(Bytes(path), Header(0, 36, 4) + Le(3));
}

TEST_F(RecordFileTest, AStoredIdBeyondAsciiIsSavedBackAsItsBytes) {
    // Written by an earlier version or damaged: one id holds the byte 0xE9.
    std::string stored = Header(0, 36, 16) + std::string("caf\xE9", 4) + std::string(12, '\0') + "plain" +
                         std::string(11, '\0');
    // The temporary stream closes at the end of this statement, so the file is complete before
    // GetFile reads it.
    std::ofstream(dir / "Records" / "stored", std::ios::binary) << stored;
    auto file = RecordFile<StringIdRecordItem>::GetFile("stored");
    ASSERT_EQ(file->GetAllRecordsList().size(), 2u);
    // Gives the forced close something new to write beside the two stored records.
    file->GetRecord("added");
    file->CloseFile(true); // "save all"
    // The ASCII check that refuses new ids must not stop a stored one, or this close would fail.
    // The new id takes 5 bytes and 11 zeros.
    EXPECT_EQ(Bytes(dir / "Records" / "stored"), stored + "added" + std::string(11, '\0'));
    EXPECT_EQ(ErrorOf([&] { file->SaveRecord(file->GetRecord("x"), true); }), "This file is closed: stored");
}

TEST(ByteUtil, StringsAndNumbers) {
    std::vector<uint8_t> b(16);
    int i = 0;
    ByteUtil::PutFloat(b, i, 1.5f);
    ByteUtil::PutInt(b, i, -2);
    ByteUtil::PutString(b, i, "ab", 4, true);
    // The last argument is an end index, not a count: zeros are written from i up to 16.
    ByteUtil::PutZeros(b, i, 16);
    EXPECT_EQ(i, 16);
    // Numbers are stored lowest byte first: 1.5f is 0x3FC00000, so 00 00 C0 3F, and -2 is FE FF FF
    // FF.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0xC0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 0, 0}));
    i = 0;
    EXPECT_FLOAT_EQ(ByteUtil::GetFloat(b, i), 1.5f);
    EXPECT_EQ(ByteUtil::GetInt(b, i), -2);
    EXPECT_EQ(ByteUtil::GetString(b, i, 4), "ab");
    EXPECT_EQ(i, 12);

    // "é" is one character: one byte as ASCII (its low 8 bits), two as UTF-8.
    i = 0;
    ByteUtil::PutString(b, i, "\xC3\xA9", 1, true);
    EXPECT_EQ(b[0], 0xE9);
    i = 0;
    // The limit counts encoded bytes, not characters: one character needs two bytes here and only
    // one is allowed.
    EXPECT_EQ(ErrorOf([&] { ByteUtil::PutString(b, i, "\xC3\xA9", 1, false); }),
              "string is too long, str=\xC3\xA9 str.Length=1 convertBytes.Length=2 maxBytes=1");
    EXPECT_EQ(ErrorOf([&] { ByteUtil::PutString(b, i, "abc", 2, true); }),
              "string is too long, str=abc str.Length=3 maxBytes=2");
    // Only 2 of the 16 bytes are left at index 14, and an int needs 4.
    i = 14;
    EXPECT_THROW(ByteUtil::GetInt(b, i), std::out_of_range);
}

TEST_F(RecordFileTest, IntRecorderAppendsAndRewritesInPlace) {
    auto rec = IntRecorder::GetFile("values");
    EXPECT_TRUE(rec->Append(5, false));
    EXPECT_TRUE(rec->Append(9, true));
    // The same fixture as for RecordFile with int ids, so both classes must keep writing one
    // format.
    EXPECT_EQ(Bytes(dir / "Records" / "values"), Fixture("int_5_9.rec"));
    EXPECT_TRUE(rec->Set(0, 6, true));
    EXPECT_EQ(Bytes(dir / "Records" / "values"), Header(0, 36, 4) + Le(6) + Le(9));
    // Two values are stored, so index 2 is one past the end. Set replaces values and doesn't
    // append.
    EXPECT_THROW(rec->Set(2, 1, true), std::out_of_range);
    rec->CloseFile();
    EXPECT_THROW(rec->Append(1, true), std::logic_error);
    EXPECT_EQ(IntRecorder::GetFile("values")->GetAll(), (std::vector<int32_t>{6, 9}));
}

TEST_F(RecordFileTest, IntRecorderReadsAFileWithAPartialTail) {
    auto path = Place("int_partial.rec");
    auto rec = IntRecorder::GetFile("int_partial.rec");
    EXPECT_EQ(rec->GetAll(), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(warnings.size(), 1u);
    rec->Append(-1, true);
    // As with RecordFile, the append starts at 44 and covers the three stray bytes.
    EXPECT_EQ(Bytes(path), Fixture("int_5_9.rec") + Le(-1));
    // No fixture was placed under this name, so the open creates the file that DeleteFile then
    // removes.
    EXPECT_EQ(ErrorOf([] { IntRecorder::GetFile("int_5_9_v1", 0); }), "no error");
    IntRecorder::DeleteFile("int_5_9_v1");
    EXPECT_FALSE(fs::exists(dir / "Records" / "int_5_9_v1"));
}

} // namespace
