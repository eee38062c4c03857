/*
 * Builds the texts that identify the device and decides which links may leave the program.
 * ReadDeviceInfo takes the identifier from ReadDeviceIdentifier and the model and system names
 * from files and uname, keeping a default where a source can't be read. A link must pass
 * IsOpenableUrl before OpenUrl records it, and only a run that isn't headless goes on to start
 * xdg-open.
 */
#include "platform/core/Application.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

extern char** environ;

namespace plat {

namespace {
// The casts matter: isspace is undefined for the negative values that bytes above 0x7F have where
// char is signed.
std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string OsReleaseName() {
    auto text = files::ReadAll("/etc/os-release");
    if (!text) return "Linux";
    size_t pos = text->find("PRETTY_NAME=");
    if (pos == std::string::npos) return "Linux";
    size_t end = text->find('\n', pos);
    // The key with its equals sign is 12 characters long. A last line without a newline leaves
    // `end` at npos, and the rest of the text is taken.
    std::string v = text->substr(pos + 12, end == std::string::npos ? std::string::npos : end - pos - 12);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}
}  // namespace

std::string ReadDeviceIdentifier(const std::string& dataDir, Log& log) {
    // A random identifier of this install, kept owner-only in the data folder.
    // The operating system's id is readable by every local user, so it never
    // stands for the device.
    std::string path = dataDir + "/device-id";
    if (auto line = files::ReadFirstLine(path)) {
        std::string id = Trim(*line);
        // 16 random bytes make 32 hex digits; a stored line of any other length counts as absent
        // and is replaced below.
        if (id.size() == 32) {
            ::chmod(path.c_str(), 0600);
            return id;
        }
    }
    std::byte bytes[16];
    SecureRandomBytes(bytes);
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (std::byte b : bytes) {
        id += hex[static_cast<unsigned>(b) >> 4];
        id += hex[static_cast<unsigned>(b) & 15];
    }
    std::string err = files::WriteAllAtomic(path, id + "\n");
    if (!err.empty()) log.Warn("Could not store the device id: " + err);
    return id;
}

DeviceInfo ReadDeviceInfo(const std::string& dataDir, Log& log) {
    DeviceInfo d;
    d.uniqueIdentifier = ReadDeviceIdentifier(dataDir, log);
    if (auto name = files::ReadFirstLine("/sys/class/dmi/id/product_name")) {
        std::string n = Trim(*name);
        if (!n.empty()) d.model = n;
    }
    struct utsname u {};
    std::string kernel = "Linux";
    if (uname(&u) == 0) {
        std::string release = u.release;
        // Keeps major and minor only: in "6.8.0-41" the second dot is at index 3, which gives
        // "6.8". With fewer than two dots, npos keeps the whole release.
        size_t second = release.find('.', release.find('.') + 1);
        kernel = std::string(u.sysname) + " " + release.substr(0, second);
    }
    d.operatingSystem = kernel + " " + OsReleaseName() + " 64bit";
#ifndef NDEBUG
    d.isDebugBuild = true;
#endif
    return d;
}

bool Application::IsOpenableUrl(const std::string& url) {
    if (!(url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:"))) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would compare
    // below 0x20 and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool Application::OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        if (log) log->Warn("Refused to open a link that is not http(s) or mailto");
        return false;
    }
    openedUrls.push_back(url);
    if (headless) return true;
    // One argument vector, no shell.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        if (log) log->Warn("Could not start xdg-open");
        return false;
    }
    return true;
}

}  // namespace plat
