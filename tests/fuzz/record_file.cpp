// A record file found on disk ("Records/<name>"), of int or string ids: opened,
// a record added, and closed with every record saved; or read as a file of integers.
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "records/IntIdRecordItem.h"
#include "records/IntRecorder.h"
#include "records/RecordFile.h"
#include "records/StringIdRecordItem.h"

using namespace quokka;
using namespace quokka::records;

namespace {
template <class T, class Id> void Exercise(const Id& newId) {
    std::shared_ptr<RecordFile<T>> file;
    try {
        file = RecordFile<T>::GetFile("fuzz.rec");
    } catch (const std::runtime_error&) {
        return; // a file of a newer version or with duplicate ids is refused as a whole
    } catch (const std::logic_error&) {
        return;
    }
    for (const auto& r : file->GetAllRecordsList())
        r->ToString();
    file->SaveRecord(file->GetRecord(newId), true);
    // "Save all" must close any file that opened.
    file->CloseFile(true);
    RecordFile<T>::ForgetAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& home = fuzz::Home();
    uint8_t kind = fuzz::Pick(data, size) % 3;
    fuzz::WriteFile(home / "Records" / "fuzz.rec", fuzz::Text(data, size));
    if (kind == 0) {
        Exercise<IntIdRecordItem>(123456);
    } else if (kind == 1) {
        Exercise<StringIdRecordItem>(std::string("fuzz-new-id"));
    } else {
        std::shared_ptr<IntRecorder> ints;
        try {
            ints = IntRecorder::GetFile("fuzz.rec");
        } catch (const std::runtime_error&) {
            return 0;
        }
        ints->Append(7, false);
        ints->Set(ints->Count() - 1, ints->Get(0), true);
        ints->CloseFile();
        IntRecorder::CloseAll();
    }
    return 0;
}
