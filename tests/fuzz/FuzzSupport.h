#pragma once
// Shared set-up of the fuzz targets: a private data directory for the whole run
// (never the user's own), the console silenced, and small file helpers.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Resources.h"
#include "foundation/Log.h"

namespace quokka::fuzz {

namespace fs = std::filesystem;

inline const fs::path& Home() {
    // Never destroyed: the clean-up at exit still needs it.
    static const fs::path* home = [] {
        std::string pattern = (fs::temp_directory_path() / "quokka-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        ::setenv("QUOKKA_HOME", pattern.c_str(), 1);
        ::unsetenv("QUOKKA_GAMESDK_SETTINGS");
        ::unsetenv("QUOKKA_SETTINGS");
        ::unsetenv("QUOKKA_CAMPAIGN_FILE");
        engine::Application::SetPersistentDataPath(pattern);
        // The engine console would cost more than the input itself.
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        foundation::Log::OUTPUT_OPTION = foundation::Log::Console;
        // An input that crashes skips this: the runners give each run a temporary
        // directory of its own and remove it.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Home(), ec);
        });
        return new fs::path(pattern);
    }();
    return *home;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the input at the first occurrence of sep: a selector and the rest.
inline uint8_t Pick(const uint8_t*& data, size_t& size) {
    if (size == 0) return 0;
    uint8_t b = data[0];
    ++data;
    --size;
    return b;
}

} // namespace quokka::fuzz
