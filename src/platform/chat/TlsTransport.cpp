// The TLS link: one I/O thread per connection attempt. It connects,
// handshakes, writes what the main thread queued and splits what it reads
// into frames for the main thread's Drain. An eventfd wakes it for sends.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/chat/TlsStream.h"
#include "platform/chat/Transport.h"

namespace plat::chat {

namespace {

// The caller's thread and the I/O thread meet only in `outgoing` and `incoming`, both under
// `mutex`, in the atomic `stop` and in the eventfd. The TlsStream is local to Run, so it needs no
// lock.
class TlsTransport final : public Transport {
public:
    explicit TlsTransport(TlsTransportOptions o) : options(std::move(o)), wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TlsTransport() override {
        Close();
        // Closed only after Close has joined the thread, which polls this descriptor.
        if (wake >= 0) ::close(wake);
    }

    void Open() override {
        // Joins the thread of an earlier connection first: assigning to a joinable std::thread
        // ends the process. Close also empties both queues, so messages sent before Open are
        // dropped.
        Close();
        stop = false;
        thread = std::thread([this] { Run(); });
    }

    void Close() override {
        stop = true;
        // Comes after `stop` is set, so the thread wakes from poll and sees it at once instead of
        // after up to a second.
        Wake();
        if (thread.joinable()) thread.join();
        // Cleared after the join, so no late event of the old connection can reach the next Drain.
        std::lock_guard lock(mutex);
        outgoing.clear();
        incoming.clear();
    }

    void Send(const Json& message) override {
        {
            std::lock_guard lock(mutex);
            outgoing.push_back(Frame(message));
        }
        Wake();
    }

    void Drain(std::vector<TransportEvent>& out) override {
        std::lock_guard lock(mutex);
        for (auto& e : incoming) out.push_back(std::move(e));
        incoming.clear();
    }

private:
    void Wake() {
        // An eventfd takes writes of 8 bytes and adds them up, so several wakes are cleared by one
        // read.
        uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
    }

    void Post(TransportEvent::Kind kind, std::string body = {}) {
        std::lock_guard lock(mutex);
        incoming.push_back({kind, std::move(body)});
    }

    void Run() {
        // A write to a closed connection fails instead of ending the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        auto ctx = ClientContext(options.caFile);
        int fd = ctx ? ConnectTcp(options.host, options.port, options.connectTimeoutMs) : -1;
        SSL* ssl = fd >= 0 ? ClientSsl(ctx.get(), fd, options.host) : nullptr;
        if (!ssl) {
            // No TlsStream owns the socket yet, so it is closed here.
            if (fd >= 0) ::close(fd);
            // Called only to empty this thread's error queue; the text is not used.
            TlsErrors();
            Post(TransportEvent::Kind::Closed);
            return;
        }
        TlsStream stream(fd, ssl, false);
        bool opened = false;
        while (!stop) {
            {
                std::lock_guard lock(mutex);
                // Until the handshake is done, messages stay in `outgoing` and keep their order.
                if (stream.Handshaken())
                    for (auto& f : outgoing) stream.Queue(f);
                if (stream.Handshaken()) outgoing.clear();
            }
            if (!stream.Pump()) break;
            if (stream.Handshaken() && !opened) {
                // Opened is posted before any frame: bodies read in the same Pump stay in the
                // stream until the next pass.
                opened = true;
                Post(TransportEvent::Kind::Opened);
                continue;  // what was queued before the handshake goes out now
            }
            for (auto& body : stream.TakeFrames()) Post(TransportEvent::Kind::Frame, std::move(body));
            pollfd p[2] = {{stream.Fd(), stream.PollEvents(), 0}, {wake, POLLIN, 0}};
            ::poll(p, 2, 1000);
            uint64_t drained;
            if (p[1].revents & POLLIN) [[maybe_unused]] auto n = ::read(wake, &drained, sizeof drained);
        }
        // The Pump that ended the loop may have read complete frames first; they are handed over
        // ahead of Closed.
        for (auto& body : stream.TakeFrames()) Post(TransportEvent::Kind::Frame, std::move(body));
        // Reports only an end the owner did not ask for; after its own Close no event follows.
        if (!stop) Post(TransportEvent::Kind::Closed);
    }

    TlsTransportOptions options;
    int wake;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> outgoing;
    std::vector<TransportEvent> incoming;
};

}  // namespace

std::unique_ptr<Transport> MakeTlsTransport(TlsTransportOptions options) {
    return std::make_unique<TlsTransport>(std::move(options));
}

}  // namespace plat::chat
