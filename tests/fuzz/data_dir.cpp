// A whole data directory made from the input: each of its files (and folders) is a file with
// fuzzed bytes, a large sparse file, a link to a file or folder outside, a link to a device or
// nowhere, a FIFO or a folder. Everything that opens the directory's files then runs over it:
// the store, the log, the queue, the device id, the tamper-resistant clock, a record file, a
// cached server configuration and the statistics settings. Nothing may block, crash, or change
// anything outside the directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/RecyclerFile.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PostRound.h"
#include "gamesdk/GameSdkConfig.h"
#include "records/ByteFileRecorder.h"
#include "remote/ServerConfigManager.h"

using namespace quokka;
namespace fs = std::filesystem;

namespace {

const char* const kPlaces[] = {
    "prefs.sqlite",      "prefs.sqlite-wal", "prefs.sqlite-shm", "post_datas.txt",        "Log",
    "Log/log.txt",       "device_id",        "secure_clock",     "gamesdk_settings.json", "ServerConfigs",
    "ServerConfigs/cfg", "Records",          "Records/fuzz.rec"};

enum class Kind : uint8_t {
    Bytes,
    Sparse,
    LinkToFile,
    LinkToFolder,
    LinkToDevice,
    Dangling,
    Fifo,
    Folder,
    Count
};

const std::string kSentinel = "outside, never to change";

void Place(const fs::path& at, Kind kind, std::string_view bytes, const fs::path& outside) {
    std::error_code ec;
    // Under a folder an earlier entry made a link (the harness itself would write outside) or
    // something else, there is no place for this one.
    if (auto up = fs::symlink_status(at.parent_path(), ec);
        fs::exists(up) && up.type() != fs::file_type::directory)
        return;
    fs::remove_all(at, ec);
    fs::create_directories(at.parent_path(), ec);
    auto write = [&] {
        std::ofstream(at, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    switch (kind) {
    case Kind::Bytes:
        write();
        break;
    case Kind::Sparse:
        write();
        (void)::truncate(at.c_str(), 64 << 20);
        break;
    case Kind::LinkToFile:
        fs::create_symlink(outside / "file", at, ec);
        break;
    case Kind::LinkToFolder:
        fs::create_directory_symlink(outside / "folder", at, ec);
        break;
    case Kind::LinkToDevice:
        fs::create_symlink("/dev/zero", at, ec);
        break;
    case Kind::Dangling:
        fs::create_symlink(outside / "nowhere", at, ec);
        break;
    case Kind::Fifo:
        (void)::mkfifo(at.c_str(), 0644);
        break;
    case Kind::Folder:
    case Kind::Count:
        fs::create_directories(at / "inside", ec);
        break;
    }
}

void Touch(const fs::path& home) {
    engine::Application::SetPersistentDataPath(home.string());
    engine::PlayerPrefs::Open((home / "prefs.sqlite").string());
    engine::PlayerPrefs::SetInt("fuzz", 1);
    engine::PlayerPrefs::Save();

    engine::SystemInfo::DeviceUniqueIdentifier();
    engine::SecureClock::Reset();
    engine::SecureClock::Now();
    engine::SecureClock::Persist();

    fuzz::PostRound(3);

    {
        auto log = foundation::RecyclerFile::GetFile("log.txt", 4096);
        log->ReadAllItems();
        log->Write("a line");
        log->ReadAllItems();
    }
    foundation::RecyclerFile::CloseAll();

    {
        records::ByteFileRecorder recorder((home / "Records").string(), "fuzz.rec");
        std::vector<uint8_t> buffer(64);
        int at = 0;
        recorder.Read(buffer, 64, at);
        recorder.CloseFileStream();
        at = 0;
        recorder.Write(buffer, 0, 16, at, true);
        recorder.CloseFileStream();
    }

    remote::ServerConfigManager::Instance().FetchCachedConfig(
        "cfg", [](const std::string&, const std::optional<std::string>&, const nlohmann::json*) {});
    try {
        gamesdk::GameSdkConfig::Load();
    } catch (const engine::ResourceError&) {
        // Only the packaged configuration raises; the settings in the directory are only logged.
    }
    engine::PlayerPrefs::Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& base = fuzz::Home();
    const fs::path home = base / "tree", outside = base / "outside";
    static bool made = [&] {
        fs::create_directories(outside / "folder");
        fuzz::WriteFile(outside / "file", kSentinel);
        return true;
    }();
    (void)made;
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home);
    // Entries of place, kind, length, bytes, until the input runs out.
    while (size >= 3) {
        const char* place = kPlaces[fuzz::Pick(data, size) % std::size(kPlaces)];
        auto kind = static_cast<Kind>(fuzz::Pick(data, size) % static_cast<uint8_t>(Kind::Count));
        size_t length = std::min<size_t>(fuzz::Pick(data, size) * 16u, size);
        Place(home / place, kind, std::string_view(reinterpret_cast<const char*>(data), length), outside);
        data += length;
        size -= length;
    }
    Touch(home);

    std::ifstream in(outside / "file", std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), {});
    if (now != kSentinel || !fs::is_empty(outside / "folder") || fs::exists(outside / "nowhere")) {
        std::fprintf(stderr, "data directory: a file outside it was written through a link\n");
        std::abort();
    }
    return 0;
}
