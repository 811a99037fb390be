// Opening a record file of 100 000 records, and saving one record in place.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/base/Application.h"
#include "records/ByteUtil.h"
#include "records/IntIdRecordItem.h"
#include "records/RecordFile.h"

using namespace quokka;
using namespace quokka::records;
namespace fs = std::filesystem;

namespace {

class Score : public IntIdRecordItem {
public:
    float points = 0;
    int level = 0;
    // Must equal the bytes ToData writes: four each for points and level, which leaves four for
    // the base part.
    int GetItemSize() const override { return 12; }
    // Reads in the same order as ToData writes, base part first. Each call moves i on, so swapping
    // two lines would mix up the fields.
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

constexpr int kRecords = 100000;

fs::path Setup() {
    // The static's initializer runs once, on the first call, so both benchmarks share one file and
    // building it stays outside their timed loops.
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quokka-bench-records-" + std::to_string(::getpid()));
        fs::remove_all(d);
        engine::Application::SetPersistentDataPath(d.string());
        auto file = RecordFile<Score>::GetFile("scores");
        for (int id = 0; id < kRecords; ++id) {
            auto& s = file->GetRecord(id);
            s.points = static_cast<float>(id);
            s.level = id % 50;
            file->SaveRecord(s, false);
        }
        file->CloseFile(false);
        return d;
    }();
    return dir;
}

void BM_OpenFileOf100000Records(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        auto file = RecordFile<Score>::GetFile("scores");
        // The count check turns an incomplete load into an error instead of a fast time.
        if (file->GetAllRecords().size() != kRecords) state.SkipWithError("wrong record count");
        // Closing is part of the timed work, since the next iteration has to start from a closed
        // file.
        file->CloseFile(false);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenFileOf100000Records)->Unit(benchmark::kMillisecond);

void BM_SaveOneRecordInPlace(benchmark::State& state) {
    Setup();
    auto file = RecordFile<Score>::GetFile("scores");
    // This reference to record 50000 is used until the loop ends, so the file is closed only
    // afterwards.
    auto& s = file->GetRecord(kRecords / 2);
    for (auto _ : state) {
        // Changes the record so that each save has new content.
        s.level += 1;
        file->SaveRecord(s, true);
    }
    file->CloseFile(false);
}
BENCHMARK(BM_SaveOneRecordInPlace);

} // namespace

// A main of its own, because the directory is shared by the benchmarks and can go only after the
// last one. The path must match the one in Setup. With the error_code overload a failed removal
// does not throw, and a directory that was never made is no error.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("quokka-bench-records-" + std::to_string(::getpid())), ec);
}
