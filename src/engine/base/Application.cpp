/*
 * Holds the process-wide facts about application, screen and device in one state object that the
 * static methods read and write. Some values are worked out when asked for: the data path and
 * language come from the environment unless set, and the device id is read from a file in the data
 * path or made there. OpenURL records each address before it may start a desktop helper. The data
 * path has to be set before anything asks for it if the default directory is not to be created.
 */
#include "engine/base/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/base/AtomicFile.h"
#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"

// POSIX leaves this to the program to declare. LaunchDesktop passes it on, so the helper sees
// DISPLAY and the rest of the environment.
extern char** environ;

namespace quokka::engine {
namespace {
// An empty dataPath or deviceId means not yet determined. The languageSet and safeSet flags tell a
// value that was set from one still to be derived.
struct AppState {
    std::string dataPath;
    bool languageSet = false;
    SystemLanguage language = SystemLanguage::English;
    NetworkReachability reach = NetworkReachability::ReachableViaLocalArea;
    std::string identifier = "com.quokka.spinner";
    std::string version = "1.0.0";
    int targetFps = -1;
    bool focused = true;
    std::vector<std::string> urls;
    bool urlDesktop = true;
    bool quit = false;
    int width = 1080, height = 1920;
    bool safeSet = false;
    Rect safe;
    float dpi = 96;
    std::string model = "Linux desktop";
    std::string deviceId;
    std::string os = "Linux";
};
// Built on first call, so code that runs during static initialization can already use it.
AppState& S() {
    static AppState s;
    return s;
}
// Recursive because DeviceUniqueIdentifier calls PersistentDataPath while holding it.
std::recursive_mutex gMutex;

// A variable that is set but empty counts as unset. QUOKKA_HOME is used as it stands, while the
// other two get a subfolder: XDG_DATA_HOME=/data gives /data/quokka-spinner. With none of them,
// the data goes under the working directory.
std::string DefaultDataPath() {
    if (const char* h = std::getenv("QUOKKA_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/quokka-spinner";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quokka-spinner";
    return "./quokka-data";
}
} // namespace

const std::string& Application::PersistentDataPath() {
    std::lock_guard lock(gMutex);
    auto& s = S();
    // The choice is made once, so later changes to the environment have no effect. A failure to
    // create the directory is not reported here; the path is returned all the same.
    if (s.dataPath.empty()) {
        s.dataPath = DefaultDataPath();
        std::error_code ec;
        std::filesystem::create_directories(s.dataPath, ec);
    }
    return s.dataPath;
}

void Application::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(gMutex);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    S().dataPath = std::move(path);
    // The id belongs to the directory, so the next request reads or makes the one in the new path.
    S().deviceId.clear();
}

SystemLanguage Application::GetSystemLanguage() {
    std::lock_guard lock(gMutex);
    if (S().languageSet) return S().language;
    // LC_ALL overrides LANG, as in the C library. Only the start of the name is compared:
    // "pt_BR.UTF-8" gives Portuguese, "C.UTF-8" or nothing at all gives English, and "de_DE.UTF-8"
    // gives Other.
    const char* v = std::getenv("LC_ALL");
    if (!v || !*v) v = std::getenv("LANG");
    std::string lang = v ? v : "";
    if (lang.rfind("pt", 0) == 0) return SystemLanguage::Portuguese;
    if (lang.rfind("ja", 0) == 0) return SystemLanguage::Japanese;
    if (lang.rfind("zh", 0) == 0) return SystemLanguage::Chinese;
    if (lang.rfind("es", 0) == 0) return SystemLanguage::Spanish;
    if (lang.empty() || lang.rfind("en", 0) == 0 || lang == "C" || lang.rfind("C.", 0) == 0)
        return SystemLanguage::English;
    return SystemLanguage::Other;
}

void Application::SetSystemLanguage(SystemLanguage language) {
    std::lock_guard lock(gMutex);
    S().languageSet = true;
    S().language = language;
}

NetworkReachability Application::InternetReachability() {
    std::lock_guard lock(gMutex);
    return S().reach;
}
void Application::SetInternetReachability(NetworkReachability r) {
    std::lock_guard lock(gMutex);
    S().reach = r;
}

const std::string& Application::Identifier() {
    return S().identifier;
}
const std::string& Application::Version() {
    return S().version;
}
// Does not move the data: the default directory's name is fixed and not built from the identifier.
void Application::SetIdentity(std::string identifier, std::string version) {
    std::lock_guard lock(gMutex);
    S().identifier = std::move(identifier);
    S().version = std::move(version);
}

int Application::TargetFrameRate() {
    return S().targetFps;
}
void Application::SetTargetFrameRate(int fps) {
    S().targetFps = fps;
}
bool Application::IsFocused() {
    return S().focused;
}
void Application::SetFocused(bool focused) {
    S().focused = focused;
}

// One non-empty variable is enough, for either X11 or Wayland.
bool Application::HasDesktop() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

bool Application::LaunchDesktop(const std::string& program, const std::string& argument) {
    // Copies, because argv needs writable char pointers. They only have to last until posix_spawnp
    // returns.
    std::string prog = program, arg = argument;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid;
    // Looks the program up in PATH. True means only that it was started; its exit status is
    // dropped.
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reap in the background so no zombie is left; the helper's own result does not matter.
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void Application::OpenURL(const std::string& url) {
    bool desktop;
    {
        std::lock_guard lock(gMutex);
        S().urls.push_back(url);
        desktop = S().urlDesktop;
    }
    Debug::Log("OpenURL " + url);
    if (desktop && HasDesktop() && !LaunchDesktop("xdg-open", url))
        Debug::LogWarning("could not start xdg-open");
}
const std::vector<std::string>& Application::OpenedURLs() {
    return S().urls;
}
void Application::SetOpenUrlWithDesktop(bool enabled) {
    S().urlDesktop = enabled;
}

void Application::Quit() {
    S().quit = true;
}
bool Application::QuitRequested() {
    return S().quit;
}
void Application::ClearQuit() {
    S().quit = false;
}

int Screen::Width() {
    return S().width;
}
int Screen::Height() {
    return S().height;
}
Rect Screen::SafeArea() {
    auto& s = S();
    // Until an area is set, the whole screen is the safe area and follows SetSize: 1080 by 1920
    // gives {0, 0, 1080, 1920}. Once set, it no longer changes with the size.
    return s.safeSet ? s.safe : Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}
void Screen::SetSize(int width, int height) {
    S().width = width;
    S().height = height;
}
void Screen::SetSafeArea(Rect area) {
    S().safeSet = true;
    S().safe = area;
}

float Screen::Dpi() {
    return S().dpi;
}
void Screen::SetDpi(float dpi) {
    S().dpi = dpi;
}

const std::string& SystemInfo::DeviceModel() {
    return S().model;
}
void SystemInfo::SetDeviceModel(std::string model) {
    S().model = std::move(model);
}
const std::string& SystemInfo::OperatingSystem() {
    return S().os;
}

// Returns the cached id, else the one in the device_id file, else a new random one that is written
// there. Warnings are collected under the lock and told after it is released.
const std::string& SystemInfo::DeviceUniqueIdentifier() {
    std::vector<std::string> warnings;
    {
        std::lock_guard lock(gMutex);
        auto& s = S();
        if (!s.deviceId.empty()) return s.deviceId;
        std::string file = Application::PersistentDataPath() + "/device_id";
        DataFile::Text stored = DataFile::Read(file, 4096);
        if (std::string aside, why; stored.state == FileState::Refused) {
            // Kept aside, so the new id has a file of its own.
            warnings.push_back(stored.error +
                               (DataFile::SetAside(file, &aside, &why) ? "; kept as " + aside : "; " + why));
        } else if (!stored.error.empty()) {
            warnings.push_back(stored.error);
        }
        // The file holds the id and a newline. Without a newline find gives npos and the whole
        // text is taken; an empty text fails the length check below and leads to a new id.
        std::string id = stored.text.substr(0, stored.text.find('\n'));
        // Anything but 32 hex digits (a damaged or foreign file) is made again: the id goes into
        // every statistics record.
        bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                     });
        if (!valid) {
            std::ifstream ur("/dev/urandom", std::ios::binary);
            unsigned char raw[16] = {};
            ur.read(reinterpret_cast<char*>(raw), sizeof raw);
            static const char* hex = "0123456789abcdef";
            id.clear();
            // Each byte gives two digits, high half first, so 16 bytes make the 32 that the check
            // above expects: 0xA7 becomes "a7".
            for (unsigned char c : raw) {
                id += hex[c >> 4];
                id += hex[c & 15];
            }
            // If the write fails, the id still serves for this run, but a later run will not find
            // it.
            if (std::string error; !WriteFileAtomic(file, id + "\n", &error))
                warnings.push_back("the device id is not kept: " + error);
        }
        // Set before the warnings are told, so a log sink that asks for the id gets the cached one
        // instead of starting over.
        s.deviceId = id;
    }
    // Logged outside the lock: the log's sink may ask for the id.
    for (const auto& w : warnings)
        DataFile::Tell(w);
    return S().deviceId;
}

} // namespace quokka::engine
