#pragma once
// The session service inside this process: any number of runners (in one
// world or in several) link to one SessionCore. Nothing moves until Pump:
// packets are processed in global send order, and each leg may be delayed
// by whole frames. Deterministic: no threads, no wall clock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/net/Link.h"
#include "platform/net/SessionCore.h"

namespace plat::net {

struct InProcOptions {
    CoreConfig core;
    int latencyFrames = 0;          // delay of each leg, runner to service and back
    double frameSeconds = 1.0 / 60.0;  // for the reported round-trip time
    int dropPosePercent = 0;        // pose messages and their acknowledgements lost, either way
    uint64_t seed = 1;
    bool pumpedByRunners = false;   // true: each runner's frame advances and pumps it
};

class InProcLink;

class InProcSessionService : public std::enable_shared_from_this<InProcSessionService> {
public:
    explicit InProcSessionService(InProcOptions options = {});
    ~InProcSessionService();
    InProcSessionService(const InProcSessionService&) = delete;
    InProcSessionService& operator=(const InProcSessionService&) = delete;

    // A private service for one single-player session: no login, never listed.
    static std::shared_ptr<InProcSessionService> MakePrivate();

    std::shared_ptr<InProcLink> OpenLink();
    // Processes every packet that is due, in send order, and hands the
    // answers to the links.
    void Pump();
    // One driver frame has passed.
    void AdvanceFrame(int64_t dtUs);

    SessionCore& Core() { return core; }
    const InProcOptions& Options() const { return options; }
    void SetLatencyFrames(int frames) { options.latencyFrames = frames < 0 ? 0 : frames; }
    uint64_t Frame() const { return frame; }
    uint64_t BytesRelayed() const { return bytesRelayed; }

private:
    friend class InProcLink;
    struct Packet {
        ConnId from = 0;
        uint64_t due = 0;
        std::vector<uint8_t> bytes;
        bool close = false;
    };
    void Enqueue(ConnId from, std::vector<uint8_t> bytes, bool close);
    void Detach(ConnId id);
    std::vector<uint8_t> DropPoses(const std::vector<uint8_t>& packet);

    InProcOptions options;
    SessionCore core;
    uint64_t frame = 0;
    int64_t nowUs = 0;
    uint64_t lastRunnerFrame = ~0ull;
    ConnId nextConn = 1;
    std::deque<Packet> inbound;
    std::map<ConnId, InProcLink*> links;
    uint64_t bytesRelayed = 0;
    uint64_t rng;
};

class InProcLink final : public ILink {
public:
    InProcLink(std::shared_ptr<InProcSessionService> service, ConnId id);
    ~InProcLink() override;

    void Connect(const ConnectRequest& request) override;
    void Send(std::vector<uint8_t> packet) override;
    bool Poll(std::vector<uint8_t>& packet) override;
    void Close() override;
    double RttSeconds() const override;
    uint64_t BytesSent() const override { return bytesSent; }
    void BeginFrame(uint64_t frame, int64_t nowUs) override;
    void EndFrame() override;

    ConnId Id() const { return id; }
    InProcSessionService& Service() { return *service; }

private:
    friend class InProcSessionService;
    std::shared_ptr<InProcSessionService> service;
    ConnId id;
    bool closed = false;
    uint64_t bytesSent = 0;
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> inbox;
};

}  // namespace plat::net
