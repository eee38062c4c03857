/*
 * Runs a TLS listener and its connections on one thread and feeds their frames to a
 * ChatServerCore. Start prepares the context, socket, eventfd and core before it launches Loop,
 * which runs posted tasks, polls, accepts, services and then reaps. The core answers through the
 * Host callbacks, which queue bytes or mark a connection as closing; a connection is erased only
 * in Reap or when Loop ends. Other threads hand work in through Post, which fills a locked queue
 * and wakes the poll.
 */
#include "platform/chat/ChatServer.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "platform/chat/TlsStream.h"

namespace plat::chat {

namespace {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time for the core, whose message times are stored on disk and must still mean
// something after a restart. Idle times use SteadyMs, which clock changes cannot move.
int64_t UtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct ChatServer::Impl : std::enable_shared_from_this<ChatServer::Impl> {
    struct Conn {
        std::unique_ptr<TlsStream> stream;
        // Moves forward only when a pump yields a whole frame, so a partial frame does not
        // postpone the idle time-out.
        int64_t lastHeardMs = 0;
        bool closing = false;  // flush what is queued, then close
    };

    ChatServerOptions options;
    ChatServiceSettings settings;
    NameVerifier verifier;
    Log log;
    std::shared_ptr<SSL_CTX> ctx;
    int listenFd = -1;
    int wake = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
    // Guards `posted` and also the closing of `wake`: Post writes to the descriptor under this
    // lock, so it can't hit one that Stop has just closed.
    std::mutex postMutex;
    std::vector<std::function<void(ChatServerCore&)>> posted;
    std::map<ConnId, Conn> conns;
    ConnId nextId = 1;
    std::unique_ptr<ChatServerCore> core;

    void Wake() {
        uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
    }

    void Post(std::function<void(ChatServerCore&)> task) {
        std::lock_guard lock(postMutex);
        posted.push_back(std::move(task));
        Wake();
    }

    void MakeCore() {
        ChatServerCore::Host host;
        host.send = [this](ConnId id, const Json& j) {
            auto it = conns.find(id);
            if (it != conns.end() && !it->second.closing) it->second.stream->Queue(Frame(j));
        };
        host.close = [this](ConnId id) {
            auto it = conns.find(id);
            // Only marks the connection. Erasing it here would leave Service, which may be running
            // the core for this very connection, with a dangling reference.
            if (it != conns.end()) it->second.closing = true;
        };
        // The verifier may answer after the server is gone.
        host.post = [self = weak_from_this()](std::function<void()> task) {
            if (auto impl = self.lock()) impl->Post([t = std::move(task)](ChatServerCore&) { t(); });
        };
        host.nowMs = UtcMs;
        host.log = log;
        core = std::make_unique<ChatServerCore>(settings, std::move(host), verifier);
    }

    void Accept() {
        for (;;) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            // At the limit the connection is still accepted and closed at once; left in the
            // backlog it would keep the listening socket readable and poll would never sleep.
            SSL* ssl = conns.size() < options.maxConnections ? SSL_new(ctx.get()) : nullptr;
            if (!ssl) {
                ::close(fd);
                continue;
            }
            SSL_set_fd(ssl, fd);
            const ConnId id = nextId++;
            conns[id] = Conn{std::make_unique<TlsStream>(fd, ssl, true), SteadyMs(), false};
            core->Opened(id);
        }
    }

    void RunPosted() {
        std::vector<std::function<void(ChatServerCore&)>> tasks;
        {
            std::lock_guard lock(postMutex);
            // Swapping the queue out lets tasks run without the lock, so a task may itself call
            // Post; what it adds runs on the next round.
            tasks.swap(posted);
        }
        for (auto& t : tasks) t(*core);
    }

    void Service(ConnId id, Conn& c, short revents, int64_t now) {
        // Without an event a connection is still pumped when it has work pending, such as a chat
        // line that another connection's frame queued for it.
        if (revents == 0 && !c.stream->Pending()) return;
        const bool alive = c.stream->Pump();
        auto frames = c.stream->TakeFrames();
        if (!frames.empty()) c.lastHeardMs = now;
        for (auto& body : frames) {
            if (c.closing) break;
            core->Received(id, body);
        }
        if (!alive) c.closing = true;
    }

    void Loop() {
        while (!stop) {
            RunPosted();
            // Slots 0 and 1 are the listener and the wake descriptor, so ids[i] matches fds[i +
            // 2]. The poll below waits at most a second, which lets Reap find idle connections
            // when nothing happens.
            std::vector<pollfd> fds{{listenFd, POLLIN, 0}, {wake, POLLIN, 0}};
            std::vector<ConnId> ids;
            for (auto& [id, c] : conns) {
                fds.push_back({c.stream->Fd(), c.stream->PollEvents(), 0});
                ids.push_back(id);
            }
            ::poll(fds.data(), fds.size(), 1000);
            if (fds[1].revents & POLLIN) {
                uint64_t n;
                [[maybe_unused]] auto r = ::read(wake, &n, sizeof n);
            }
            if (fds[0].revents & POLLIN) Accept();
            const int64_t now = SteadyMs();
            for (size_t i = 0; i < ids.size(); ++i) {
                auto it = conns.find(ids[i]);
                if (it != conns.end()) Service(ids[i], it->second, fds[i + 2].revents, now);
            }
            Reap(now);
        }
        for (auto& [id, c] : conns) core->Closed(id);
        conns.clear();
    }

    void Reap(int64_t now) {
        for (auto it = conns.begin(); it != conns.end();) {
            Conn& c = it->second;
            const bool idle = now - c.lastHeardMs > options.idleTimeoutMs;
            // A closing connection stays until its output is flushed or pumping fails. With the
            // default limit, 90,000 ms of silence is still allowed and 90,001 is not.
            if (idle || c.stream->Failed() || (c.closing && (!c.stream->Pending() || !c.stream->Pump()))) {
                core->Closed(it->first);
                it = conns.erase(it);
            } else {
                ++it;
            }
        }
    }
};

ChatServer::ChatServer(ChatServerOptions options, ChatServiceSettings settings, NameVerifier verifier, Log log)
    : impl(std::make_shared<Impl>()) {
    impl->options = std::move(options);
    impl->settings = std::move(settings);
    impl->verifier = std::move(verifier);
    impl->log = log ? std::move(log) : [](const std::string&) {};
}

ChatServer::~ChatServer() { Stop(); }

bool ChatServer::Start(std::string& error) {
    impl->ctx = ServerContext(impl->options.certificate, impl->options.key, error);
    if (!impl->ctx) return false;
    // `port` receives the bound port, so a configured 0 ends up as the real number in Port() and
    // the log.
    impl->listenFd = ListenTcp(impl->options.host, impl->options.port, port);
    if (impl->listenFd < 0) {
        error = "the chat cannot listen on " + impl->options.host + ":" + std::to_string(impl->options.port);
        return false;
    }
    impl->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl->MakeCore();
    impl->stop = false;
    impl->thread = std::thread([this] { impl->Loop(); });
    impl->log("listening: chat (TLS) " + impl->options.host + ":" + std::to_string(port));
    return true;
}

void ChatServer::Stop() {
    // Covers a server that never started or has already stopped, so the destructor may call this
    // again. Call it from outside the loop's thread, which cannot join itself.
    if (!impl->thread.joinable()) return;
    impl->stop = true;
    impl->Wake();
    impl->thread.join();
    ::close(impl->listenFd);
    impl->listenFd = -1;
    std::lock_guard lock(impl->postMutex);
    ::close(impl->wake);
    impl->wake = -1;
}

void ChatServer::Post(std::function<void(ChatServerCore&)> task) { impl->Post(std::move(task)); }

}  // namespace plat::chat
