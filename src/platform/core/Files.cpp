#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plat::files {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string Delete(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return ec ? ec.message() : std::string();
}

std::string RemoveRecursive(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return ec ? ec.message() : std::string();
}

std::string CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return ec ? ec.message() : std::string();
}

std::string WriteAllAtomic(const std::string& path, std::string_view bytes) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return err;
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string err = std::strerror(errno);
        ::unlink(tmp.c_str());
        return err;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string err = std::strerror(errno);
        ::unlink(tmp.c_str());
        return err;
    }
    return {};
}

std::optional<std::string> ReadAll(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> ReadFirstLine(const std::string& path, std::string* error) {
    auto all = ReadAll(path, error);
    if (!all) return std::nullopt;
    size_t nl = all->find('\n');
    return nl == std::string::npos ? *all : all->substr(0, nl);
}

}  // namespace plat::files
