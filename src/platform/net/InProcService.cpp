/*
 * Relays packets between links and a session core in the same process, with a delay counted in
 * frames and an optional loss of pose messages. A link's Send queues into `inbound`; Pump gives
 * the core what is due and puts its output into the links' inboxes, where Poll finds it once its
 * own delay is over. Time moves only through AdvanceFrame, which the links' BeginFrame calls when
 * runners do the pumping. Links keep the service through a shared pointer, while the service knows
 * them by raw pointer until they detach.
 */
#include "platform/net/InProcService.h"

namespace plat::net {

std::vector<uint8_t> EncodeHello(const ConnectRequest& request) {
    std::vector<uint8_t> msg{static_cast<uint8_t>(Msg::Hello)};
    Writer w(msg);
    w.U32(kProtocolVersion);
    w.Str(request.appVersion);
    w.Str(request.region);
    WriteIdentity(w, request.identity);
    auto& entries = request.auth.Entries();
    w.VarU(entries.size());
    for (auto& [k, v] : entries) {
        w.Str(k);
        w.Str(v);
    }
    return msg;
}

// Setting the lowest bit makes seeds 2 and 3 drop the same messages.
InProcSessionService::InProcSessionService(InProcOptions opts)
    : options(std::move(opts)), core(options.core), rng(options.seed | 1) {}

InProcSessionService::~InProcSessionService() {
    for (auto& [id, link] : links) link->closed = true;
}

std::shared_ptr<InProcSessionService> InProcSessionService::MakePrivate() {
    InProcOptions o;
    o.core.requireAuth = false;
    o.core.listSessions = false;
    o.pumpedByRunners = true;
    return std::make_shared<InProcSessionService>(std::move(o));
}

// Needs a service owned by a shared_ptr, as MakePrivate makes it, because of shared_from_this.
std::shared_ptr<InProcLink> InProcSessionService::OpenLink() {
    ConnId id = nextConn++;
    auto link = std::make_shared<InProcLink>(shared_from_this(), id);
    links[id] = link.get();
    core.Connect(id);
    return link;
}

// A close waits in the same queue as data, so it cannot overtake packets sent before it.
void InProcSessionService::Enqueue(ConnId from, std::vector<uint8_t> bytes, bool close) {
    if (options.dropPosePercent > 0 && !close) bytes = DropPoses(bytes);
    inbound.push_back(Packet{from, frame + static_cast<uint64_t>(options.latencyFrames), std::move(bytes), close});
}

void InProcSessionService::Detach(ConnId id) { links.erase(id); }

std::vector<uint8_t> InProcSessionService::DropPoses(const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> kept;
    ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
        if (kind == Msg::Pose || kind == Msg::PoseChanges || kind == Msg::PoseAck) {
            // The draw uses the high bits, as the low bits of such a generator repeat quickly. At
            // 25 percent, draws 0 to 24 drop the message.
            rng = rng * 6364136223846793005ull + 1442695040888963407ull;
            if (static_cast<int>((rng >> 33) % 100) < options.dropPosePercent) return;
        }
        std::vector<uint8_t> msg{static_cast<uint8_t>(kind)};
        msg.insert(msg.end(), body.begin(), body.end());
        AppendMessage(kept, msg);
    });
    return kept;
}

// Input goes first, so without latency a request and its answer pass in one call. With a latency
// of 2, a packet sent in frame 10 reaches the core in 12 and its answer is readable in 14.
void InProcSessionService::Pump() {
    while (!inbound.empty() && inbound.front().due <= frame) {
        Packet p = std::move(inbound.front());
        inbound.pop_front();
        if (p.close) core.Disconnect(p.from);
        else core.Receive(p.from, p.bytes);
    }
    for (auto& [to, bytes] : core.TakeOutput()) {
        auto it = links.find(to);
        if (it == links.end() || it->second->closed) continue;
        bytesRelayed += bytes.size();
        uint64_t due = frame + static_cast<uint64_t>(options.latencyFrames);
        if (options.dropPosePercent > 0) it->second->inbox.emplace_back(due, DropPoses(bytes));
        else it->second->inbox.emplace_back(due, std::move(bytes));
    }
    core.TakeClosed();  // their last packet (Refused or Kick) tells the runner
}

void InProcSessionService::AdvanceFrame(int64_t dtUs) {
    ++frame;
    nowUs += dtUs;
    core.Advance(nowUs);
}

InProcLink::InProcLink(std::shared_ptr<InProcSessionService> s, ConnId i) : service(std::move(s)), id(i) {}

InProcLink::~InProcLink() {
    // Close queues the disconnect by id; Detach then removes the raw pointer before it dangles.
    Close();
    service->Detach(id);
}

void InProcLink::Connect(const ConnectRequest& request) {
    std::vector<uint8_t> packet;
    AppendMessage(packet, EncodeHello(request));
    Send(std::move(packet));
}

void InProcLink::Send(std::vector<uint8_t> packet) {
    if (closed || packet.empty()) return;
    bytesSent += packet.size();
    service->Enqueue(id, std::move(packet), false);
}

bool InProcLink::Poll(std::vector<uint8_t>& packet) {
    if (inbox.empty() || inbox.front().first > service->frame) return false;
    packet = std::move(inbox.front().second);
    inbox.pop_front();
    return true;
}

void InProcLink::Close() {
    if (closed) return;
    closed = true;
    inbox.clear();
    service->Enqueue(id, {}, true);
}

double InProcLink::RttSeconds() const {
    return 2.0 * service->options.latencyFrames * service->options.frameSeconds;
}

void InProcLink::BeginFrame(uint64_t frame, int64_t nowUs) {
    if (!service->options.pumpedByRunners) return;
    // Only the first link to report a new frame advances the service; others in that frame just
    // pump. While lastRunnerFrame is ~0 the number is merely recorded.
    if (service->lastRunnerFrame != frame) {
        if (service->lastRunnerFrame != ~0ull) service->AdvanceFrame(nowUs - service->nowUs);
        service->lastRunnerFrame = frame;
    }
    service->Pump();
}

void InProcLink::EndFrame() {
    // Passes on what was sent during the frame without waiting for the next BeginFrame.
    if (service->options.pumpedByRunners) service->Pump();
}

}  // namespace plat::net
