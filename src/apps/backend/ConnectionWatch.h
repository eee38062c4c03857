#pragma once
// Guards the backend's HTTP server against clients that hold its workers:
// a connection that has not delivered its whole request within the deadline
// is shut, and one address may hold only so many connections at once (the
// newest beyond that are shut). The HTTP library accepts connections itself,
// so the watch finds them among the process's open sockets: those whose
// local port is the server's and that are not the listening socket.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace backend {

struct ConnectionWatchOptions {
    int port = 0;
    std::chrono::milliseconds requestDeadline{10'000};
    int maxPerAddress = 32;
    std::chrono::milliseconds scanInterval{100};
};

class ConnectionWatch {
public:
    explicit ConnectionWatch(ConnectionWatchOptions options);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // The request of the connection from this peer ("address:port") has
    // been read whole: its deadline no longer applies.
    void RequestRead(const std::string& peer);

private:
    struct Seen {
        std::chrono::steady_clock::time_point since;
        std::string address;  // the peer's address without the port
        std::string peer;     // "address:port"
    };
    void Run();
    void Scan();

    ConnectionWatchOptions options;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::pair<int, uint64_t>, Seen> seen;  // by (fd, socket inode)
    std::set<std::string> readPeers;
    std::thread thread;
};

}  // namespace backend
