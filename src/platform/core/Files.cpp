/*
 * Wraps std::filesystem and POSIX calls for checking, deleting, writing and reading files. Writing
 * goes through create, write, fsync, close and rename in that order, so the target name gets its
 * new content only at the last step. Reading loads a whole regular file into memory, and
 * ReadFirstLine cuts its result from that.
 */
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
    // The error_code overload reports through ec instead of throwing; a path that cannot be
    // examined reads as false.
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

namespace {

// A temporary name beside `path` that no other writer uses: mkstemp picks it
// and creates the file owner-only, so two processes writing one folder never
// share a temporary file.
int CreateUniqueTemporary(const std::string& path, std::string& tmp) {
    // The file must sit in the target's folder, because rename cannot cross filesystems; mkostemp
    // overwrites the six X characters in place.
    tmp = path + ".tmp.XXXXXX";
    return ::mkostemp(tmp.data(), O_CLOEXEC);
}

}  // namespace

std::string WriteAllAtomic(const std::string& path, std::string_view bytes) {
    std::string tmp;
    int fd = CreateUniqueTemporary(path, tmp);
    if (fd < 0) return std::strerror(errno);
    size_t written = 0;
    while (written < bytes.size()) {
        // write may accept only part of the data: after 4096 of 10000 bytes the next call starts
        // at offset 4096 with 5904 left.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The message is taken first because close and unlink can change errno.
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
    auto fail = [&](int code) -> std::optional<std::string> {
        if (error) *error = std::strerror(code);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        ::close(fd);
        return fail(code);
    }
    std::string out;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        // Zero bytes means end of file, so an empty file yields an empty string, not nullopt.
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<std::string> ReadFirstLine(const std::string& path, std::string* error) {
    auto all = ReadAll(path, error);
    if (!all) return std::nullopt;
    size_t nl = all->find('\n');
    // Without a newline the whole text is the line; otherwise the newline is dropped but a
    // carriage return before it stays.
    return nl == std::string::npos ? *all : all->substr(0, nl);
}

}  // namespace plat::files
