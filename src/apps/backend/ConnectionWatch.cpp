/*
 * Polls the process's descriptor table through /proc and shuts accepted connections that are late
 * with their request or too many from one address. A thread started by the constructor scans,
 * sleeps for the interval and repeats until the destructor stops and joins it. A scan rebuilds the
 * set of live connections, carries over when each was first seen, then applies both limits.
 * RequestRead feeds it from outside under the shared mutex, exempting a peer from both.
 */
#include "apps/backend/ConnectionWatch.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace backend {

namespace {

struct Endpoint {
    std::string address;
    int port = -1;
};

Endpoint EndpointOf(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        return {text, ntohs(a.sin_port)};
    }
    if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        return {text, ntohs(a.sin6_port)};
    }
    return {};
}

// The socket's inode from /proc/self/fd, 0 when the descriptor is no socket.
uint64_t SocketInode(int fd) {
    char link[64];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // readlink writes no terminator, hence the byte held back for it. A link reading
    // "socket:[12345]" has its digits from index 8 and gives 12345.
    ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return 0;
    link[n] = '\0';
    std::string_view text(link, static_cast<size_t>(n));
    if (!text.starts_with("socket:[")) return 0;
    return std::strtoull(link + 8, nullptr, 10);
}

// The peer of an accepted connection to `port`, or nothing for any other
// descriptor (the listening socket, the process's own client sockets).
std::optional<Endpoint> AcceptedPeer(int fd, int port) {
    int listening = 0;
    socklen_t len = sizeof listening;
    // The listening socket has the same local port as the connections it accepts, so the port test
    // below could not tell them apart.
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening) return std::nullopt;
    sockaddr_storage local{}, remote{};
    socklen_t localLen = sizeof local, remoteLen = sizeof remote;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return std::nullopt;
    if (EndpointOf(local).port != port) return std::nullopt;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLen) != 0) return std::nullopt;
    return EndpointOf(remote);
}

std::vector<int> OpenDescriptors() {
    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return fds;
    // Reading the directory opens a descriptor that is listed too, but it is closed before the
    // caller sees the result.
    const int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) fds.push_back(fd);
    }
    ::closedir(dir);
    return fds;
}

}  // namespace

ConnectionWatch::ConnectionWatch(ConnectionWatchOptions o) : options(o) { thread = std::thread([this] { Run(); }); }

ConnectionWatch::~ConnectionWatch() {
    {
        // Setting the flag under the mutex keeps it from falling between Run's test and its sleep,
        // where the notification would be lost.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void ConnectionWatch::RequestRead(const std::string& peer) {
    std::lock_guard lock(mutex);
    readPeers.insert(peer);
}

void ConnectionWatch::Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        // Scan locks this same non-recursive mutex, so holding it across the call would deadlock.
        lock.unlock();
        Scan();
        lock.lock();
        wake.wait_for(lock, options.scanInterval, [&] { return stopping; });
    }
}

void ConnectionWatch::Scan() {
    const auto now = std::chrono::steady_clock::now();
    std::map<std::pair<int, uint64_t>, Seen> current;
    for (int fd : OpenDescriptors()) {
        const uint64_t inode = SocketInode(fd);
        if (inode == 0) continue;
        auto peer = AcceptedPeer(fd, options.port);
        if (!peer) continue;
        // The inode separates a new socket from an earlier one with the same descriptor number, so
        // it gets its own start time.
        const auto key = std::make_pair(fd, inode);
        std::lock_guard lock(mutex);
        auto it = seen.find(key);
        current[key] = it != seen.end() ? it->second
                                        : Seen{now, peer->address, peer->address + ":" + std::to_string(peer->port)};
    }
    std::lock_guard lock(mutex);
    std::map<std::string, int> perAddress;
    std::set<std::string> livePeers;
    for (const auto& [key, s] : current) {
        livePeers.insert(s.peer);
        const bool read = readPeers.contains(s.peer);
        // The deadline runs from the first scan that saw the connection, not from its accept.
        const bool late = !read && now - s.since > options.requestDeadline;
        const bool tooMany = ++perAddress[s.address] > options.maxPerAddress && !read;
        if (late || tooMany) ::shutdown(key.first, SHUT_RDWR);
    }
    // Forgetting peers that are gone keeps a later connection from the same address and port from
    // inheriting the exemption.
    std::erase_if(readPeers, [&](const std::string& p) { return !livePeers.contains(p); });
    seen = std::move(current);
}

}  // namespace backend
