#pragma once
// What the game asks of the application and the device: identity texts, the
// data folder, the clipboard, links, quit and the screen.
#include <string>
#include <vector>

namespace plat {

class Log;

struct DeviceInfo {
    std::string uniqueIdentifier;
    std::string model = "PC";
    std::string operatingSystem;
    std::string platform = "LinuxPlayer";
    std::string productName;
    std::string companyName;
    std::string version;
    bool isDebugBuild = false;
    bool isEditor = false;
    bool isAndroid = false;
    bool isWebBuild = false;
    bool isLinuxDesktop = true;
};

// Reads a stable operating-system id (the machine id); where none is
// readable, makes a random per-install id kept owner-only in `dataDir`.
std::string ReadDeviceIdentifier(const std::string& dataDir, Log& log);
DeviceInfo ReadDeviceInfo(const std::string& dataDir, Log& log);

class Application {
public:
    DeviceInfo device;
    std::string persistentDataPath;  // no trailing separator
    bool headless = true;

    // Links: only "https://", "http://" and "mailto:" with no spaces or control
    // characters. Real runs hand them to xdg-open as one argument; headless
    // runs only record them.
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls; }
    static bool IsOpenableUrl(const std::string& url);

    std::string GetClipboard() const { return clipboard; }
    void SetClipboard(std::string text) { clipboard = std::move(text); }

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    // Screen and quality.
    int screenWidth = 1920, screenHeight = 1080;
    bool fullScreen = false;
    int targetFrameRate = -1;
    int refreshRate = 60;
    int qualityLevel = 0;
    std::vector<std::string> qualityNames;
    void SetResolution(int w, int h, bool full) {
        screenWidth = w;
        screenHeight = h;
        fullScreen = full;
    }
    bool runInBackground = true;
    bool storeBuild = false;

    Log* log = nullptr;

private:
    std::string clipboard;
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
};

}  // namespace plat
