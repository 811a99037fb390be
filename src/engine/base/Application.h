#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace quokka::engine {

enum class SystemLanguage { English, Portuguese, Japanese, Chinese, Spanish, Other };
enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

// Facts about the application and the device. Each is a setting with a sensible
// desktop default, so tests and the command line can set them.
class Application {
public:
    // Where progress, queue files and logs live: QUOKKA_HOME, else $XDG_DATA_HOME/quokka-spinner,
    // else ~/.local/share/quokka-spinner. Created on first use.
    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // From LANG/LC_ALL unless set.
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);

    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    static const std::string& Identifier();
    static const std::string& Version();
    static void SetIdentity(std::string identifier, std::string version);

    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    static bool IsFocused();

    // Records the address and, when enabled and a desktop session exists, hands it to xdg-open.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs();
    static void SetOpenUrlWithDesktop(bool enabled);

    // Asks the program to end; the main loop reads QuitRequested().
    static void Quit();
    static bool QuitRequested();
    static void ClearQuit();

    // Starts a desktop helper (xdg-open and the like) without a shell; false when it could not start.
    static bool LaunchDesktop(const std::string& program, const std::string& argument);
    static bool HasDesktop();

private:
    friend class Engine;
    static void SetFocused(bool focused);
};

class Screen {
public:
    static int Width();
    static int Height();
    static Rect SafeArea();
    static void SetSize(int width, int height);
    static void SetSafeArea(Rect area);
    // Dots per inch of the display.
    static float Dpi();
    static void SetDpi(float dpi);
};

class SystemInfo {
public:
    static const std::string& DeviceModel();
    static void SetDeviceModel(std::string model);
    // A random identifier made once and kept in the persistent data directory.
    static const std::string& DeviceUniqueIdentifier();
    static const std::string& OperatingSystem();
};

} // namespace quokka::engine
