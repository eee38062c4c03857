/*
 * Serves HTTP or HTTPS from a listener thread and a pool of workers, while the owning program
 * inspects and steers it from outside. A routed request goes through Handle: the per-address
 * limit, then recording and protocol checks when enabled, then a scripted reply if one is queued
 * for its path, otherwise the backend logic over the store. One mutex guards the store, recorder,
 * scripts and clock against the workers, and one condition variable wakes waits for requests,
 * released hangs and shutdown. Start opens the store and builds the logic before it listens, and
 * Stop joins the listener thread before it destroys the server.
 */
#include "apps/backend/LocalBackend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/backend/ConnectionWatch.h"
#include "apps/backend/Endpoints.h"
#include "apps/backend/PasswordStorage.h"
#include "platform/web/HttpClient.h"

namespace backend {

namespace {

// The HTTP library can add these connection details to the header map itself. The client never
// sent them, so recording them would make Check report headers that were not on the wire.
bool IsPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Header names are case-insensitive in HTTP, so "content-type" equals "Content-Type". The cast to
// unsigned char matters because std::tolower is undefined for negative char values.
bool SameHeader(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The HTTP library's servers, listening on a socket made here: the library's
// own binds allow a second server on the same port (SO_REUSEPORT) and keep a
// backlog of five.
template <class Base>
class OwnSocketServer : public Base {
public:
    using Base::Base;
    // Puts a socket that is already listening where the library keeps its own, so
    // listen_after_bind can accept on it without a bind by the library.
    void Adopt(int fd) { this->svr_sock_ = fd; }
};

constexpr int kListenBacklog = 128;

// A listening TCP socket on host:port (0: any free port); -1 and the reason
// when the port is taken or the host unknown.
int ListenSocket(const std::string& host, int port, int* boundPort, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        *error = "cannot listen on " + host + ": not a numeric address";
        return -1;
    }
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    int yes = 1;
    // Lets a restart bind again while old connections on the port are still in TIME_WAIT.
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The three calls run in order and stop at the first failure, so errno still belongs to that
    // one when the message is built; close comes afterwards because it may change errno.
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::freeaddrinfo(found);
        return -1;
    }
    ::freeaddrinfo(found);
    // With port 0 the system picks the port, so the real one is read back from the socket.
    // sockaddr_storage has room for either address family, and the port arrives in network byte
    // order.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *boundPort = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(addr).sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in&>(addr).sin_port);
    return fd;
}

}  // namespace

ScriptedReply ScriptedReply::Text(std::string body, int status) {
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

ScriptedReply ScriptedReply::Text404() { return Text("Error 404: Page Not Found!"); }

// Drops everything up to the first space, so a text such as "404 Not Found" would give the body
// "Not Found". Without a space, find returns npos, adding 1 wraps to 0 and the whole text is kept.
ScriptedReply ScriptedReply::Status(int status) {
    std::string reason = plat::web::StatusErrorText(status);
    return Text(reason.substr(reason.find(' ') + 1), status);
}

ScriptedReply ScriptedReply::Truncate(std::string body, size_t declared) {
    ScriptedReply r;
    r.kind = Kind::Truncate;
    r.body = std::move(body);
    r.declaredLength = declared;
    return r;
}

ScriptedReply ScriptedReply::Delay(std::chrono::milliseconds delay, std::string body) {
    ScriptedReply r;
    r.kind = Kind::Delay;
    r.delay = delay;
    r.body = std::move(body);
    return r;
}

ScriptedReply ScriptedReply::Hang() {
    ScriptedReply r;
    r.kind = Kind::Hang;
    return r;
}

ScriptedReply ScriptedReply::Redirect(int status, std::string location) {
    ScriptedReply r;
    r.kind = Kind::Redirect;
    r.status = status;
    r.location = std::move(location);
    return r;
}

// The clock is read from the member `options`, not from the moved-from parameter. This relies on
// `options` being declared before `clock` in the class, since members are initialised in that
// order.
LocalBackend::LocalBackend(LocalBackendOptions o) : options(std::move(o)), clock(options.clock) {}

// A std::thread destroyed while still joinable ends the program, so the listener has to be joined
// here at the latest.
LocalBackend::~LocalBackend() { Stop(); }

// Handle, Seed and the logic call this with the mutex already held, so it must not lock it: the
// mutex is not recursive.
int64_t LocalBackend::Now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A second call while running changes nothing and succeeds. `started` is not guarded by the mutex,
// so Start and Stop belong on one controlling thread.
bool LocalBackend::Start(std::string* error) {
    if (started) return true;
    if (!store.Open(options.database, error)) return false;
    auto log = options.log;
    if (!log) log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    // The logic asks Now() each time it needs the time, so a clock set later through SetClock
    // takes effect without a restart.
    logic = std::make_unique<BackendLogic>(store, [this] { return Now(); }, std::move(log));
    requestLimits = std::make_unique<AddressLimits>(AddressLimits::Rule{options.requestsPerMinutePerAddress, 60});
    if (!Listen(error)) return false;
    {
        // Clears what an earlier Stop left behind; with `stopping` still true, scripted delays and
        // hangs would end at once.
        std::lock_guard lock(mutex);
        stopping = false;
        listenEnded = false;
    }
    thread = std::thread([this] {
        server->listen_after_bind();
        {
            std::lock_guard lock(mutex);
            listenEnded = true;
        }
        changed.notify_all();
    });
    // The server only takes a stop once its accept loop runs; until then a
    // stop would be lost and the loop would wait for ever. The loop gives no
    // signal on entry, so its state is polled.
    {
        // wait_for gives up the mutex while it sleeps, which lets the listener thread set
        // listenEnded if it fails straight away.
        std::unique_lock lock(mutex);
        while (!server->is_running() && !listenEnded) changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    // Set before the check below because Stop returns at once when `started` is false, which would
    // leave the listener thread unjoined.
    started = true;
    if (!server->is_running()) {
        Stop();
        if (error) *error = "the server stopped before it listened";
        return false;
    }
    return true;
}

bool LocalBackend::Listen(std::string* error) {
    std::string reason;
    // `port` is written only on success, and from then on holds the actual port, which Origin and
    // the connection watch use.
    int fd = ListenSocket(options.host, options.port, &port, &reason);
    if (fd < 0) {
        if (error) *error = reason;
        return false;
    }
    if (!options.tlsCertificate.empty()) {
        auto tls = std::make_unique<OwnSocketServer<httplib::SSLServer>>(options.tlsCertificate.c_str(),
                                                                         options.tlsKey.c_str());
        // The socket has not been adopted yet at this point, so it has to be closed by hand on
        // failure.
        if (!tls->is_valid()) {
            if (error) *error = "cannot use the TLS certificate or key";
            ::close(fd);
            return false;
        }
        tls->Adopt(fd);
        server = std::move(tls);
    } else {
        auto plain = std::make_unique<OwnSocketServer<httplib::Server>>();
        plain->Adopt(fd);
        server = std::move(plain);
    }
    // State changes are serialised by the mutex; the workers let a slow
    // client wait without holding the others.
    const int workers = std::max(1, options.workers);
    server->new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
    // These five seconds bound a single wait on the socket, so a client sending a byte now and
    // then could stay within them; the request deadline handed to the watch covers the whole
    // request.
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    server->set_payload_max_length(options.maxBodyBytes);
    // One request per connection, so an idle connection never holds a worker.
    server->set_keep_alive_max_count(1);
    // One handler takes every path, so unknown paths are recorded and checked too. PUT and DELETE
    // are routed for the same reason, although without a script they end in a 404.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    // Created after ListenSocket has filled in `port`, because with options.port 0 the number is
    // not known earlier.
    watch = std::make_unique<ConnectionWatch>(
        ConnectionWatchOptions{port, options.requestDeadline, options.maxConnectionsPerAddress});
    return true;
}

void LocalBackend::Stop() {
    if (!started) return;
    {
        std::lock_guard lock(mutex);
        // Workers sitting in a scripted delay or hang wait for this flag. The accept loop cannot
        // finish until its workers return, so it must be set before the server is stopped.
        stopping = true;
    }
    changed.notify_all();
    // One stop, sent while the accept loop runs (a second would find the
    // socket already closed); then wait for the loop to end.
    bool stopSent = false;
    {
        std::unique_lock lock(mutex);
        while (!listenEnded) {
            if (!stopSent && server->is_running()) {
                server->stop();
                stopSent = true;
            }
            changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    // Only after the join is it certain that the listener thread no longer uses the server. The
    // watch goes last because Handle, run by the server's workers, uses it.
    if (thread.joinable()) thread.join();
    server.reset();
    watch.reset();
    started = false;
}

std::string LocalBackend::Origin() const {
    const bool v6 = options.host.find(':') != std::string::npos;
    const char* scheme = options.tlsCertificate.empty() ? "http://" : "https://";
    return scheme + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
}

void LocalBackend::Handle(const httplib::Request& req, httplib::Response& res) {
    if (watch) watch->RequestRead(req.remote_addr + ":" + std::to_string(req.remote_port));
    {
        std::lock_guard lock(mutex);
        // Runs before anything is recorded, so a request turned away with 429 does not appear in
        // Requests or Violations and does not use up a scripted reply.
        if (!requestLimits->Take(req.remote_addr, Now())) {
            res.status = 429;
            res.set_content("Too Many Requests", "text/plain");
            return;
        }
    }
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    // The query is taken undecoded from the request target: "/a?x=%20" gives "x=%20". Without a
    // "?" it stays empty.
    if (size_t q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers)
        if (!IsPseudoHeader(name)) r.headers.emplace_back(name, value);
    r.body = req.body;
    // A malformed body leaves `fields` empty, which looks the same as no fields; Check parses the
    // raw body again to tell the two apart.
    if (auto fields = ParseFormBody(req.body)) r.fields = std::move(*fields);
    // Uses the steady clock rather than Now(), so gaps between recorded requests are real even
    // when a test sets the backend's clock.
    r.time = std::chrono::steady_clock::now();
    if (options.printRequests) std::printf("%s %s\n", r.method.c_str(), r.path.c_str());

    std::optional<ScriptedReply> script;
    {
        std::lock_guard lock(mutex);
        // Numbering and recording under one lock keeps `recorded` in ascending order of seq.
        r.seq = ++seq;
        if (options.record) {
            Check(r);
            recorded.push_back(r);
        }
        // A used-up queue stays in the map as an empty deque, so finding the path is not enough to
        // take a reply from it.
        if (auto it = scripts.find(r.path); it != scripts.end() && !it->second.empty()) {
            script = std::move(it->second.front());
            it->second.pop_front();
        }
    }
    changed.notify_all();
    // Played without the mutex held: Play locks it for its own waits, and a hang must not block
    // the other workers.
    if (script) {
        Play(*script, res);
        return;
    }

    // The lock was given up after recording, so another request may be answered in between;
    // replies need not follow the order of seq.
    std::lock_guard lock(mutex);
    std::optional<BackendReply> reply;
    if (r.method == "GET") {
        reply = logic->Get(r.path);
    } else if (r.method == "POST" && FindEndpoint(r.path)) {
        // Parsed anew to keep a malformed body distinct from an empty one. The token must come
        // last and is removed before the logic sees the fields: "a=1&token=T" reaches it as just
        // a=1. A bad token is answered with status 200 and a text, not with an HTTP error.
        auto fields = ParseFormBody(r.body);
        if (!fields || fields->empty() || fields->back().name != "token" || fields->back().value != options.token) {
            reply = BackendReply{200, "TEST-BACKEND: bad token"};
        } else {
            fields->pop_back();
            reply = logic->Post(r.path, *fields, req.remote_addr);
        }
    }
    if (!reply) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    res.status = reply->status;
    res.set_content(reply->body, reply->contentType.c_str());
}

// Must be called without the mutex. Kinds that `break` end in the common reply at the bottom,
// while those that `return` have already filled in the response.
void LocalBackend::Play(const ScriptedReply& script, httplib::Response& res) {
    switch (script.kind) {
        case ScriptedReply::Kind::Reply: break;
        case ScriptedReply::Kind::Delay: {
            std::unique_lock lock(mutex);
            // Remembers the generation at the start of the wait, so ReleaseHangs ends the waits
            // now in progress and not later ones. A wait that began at 3 ends when the counter
            // becomes 4; one that begins at 4 waits for 5.
            const uint64_t generation = hangGeneration;
            changed.wait_for(lock, script.delay, [&] { return stopping || hangGeneration != generation; });
            break;
        }
        case ScriptedReply::Kind::Hang: {
            std::unique_lock lock(mutex);
            const uint64_t generation = hangGeneration;
            changed.wait(lock, [&] { return stopping || hangGeneration != generation; });
            // A released hang still has to produce a response, so it finishes as an empty 200.
            res.status = 200;
            res.set_content("", "text/plain");
            return;
        }
        case ScriptedReply::Kind::Redirect:
            res.status = script.status;
            res.set_header("Location", script.location);
            res.set_content("Moved", "text/plain");
            return;
        case ScriptedReply::Kind::Truncate: {
            // The library calls the provider after Play has returned, when the script is already
            // gone, so the lambda needs its own copy of the body. With a declared length of 100
            // and the body "abc", three bytes go out before the connection closes.
            std::string body = script.body;
            res.status = 200;
            res.set_content_provider(script.declaredLength, "text/plain",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                                         return false;  // the connection closes short of the length
                                     });
            return;
        }
    }
    res.status = script.status;
    res.set_content(script.body, "text/plain; charset=utf-8");
}

// The caller holds the mutex, since this appends to `violations`. It only takes notes: a request
// that breaks the rules is still answered, and one request can add several entries.
void LocalBackend::Check(const RecordedRequest& r) {
    auto fail = [&](const std::string& what) {
        violations.push_back("#" + std::to_string(r.seq) + " " + r.method + " " + r.path + ": " + what);
    };
    for (const auto& [name, value] : r.headers) {
        // Anything not listed counts as a violation, including Content-Type on a request other
        // than a POST and a User-Agent that differs from the allowed one in any character.
        const bool standard = SameHeader(name, "Host") || SameHeader(name, "Accept") ||
                              SameHeader(name, "Content-Length") ||
                              (SameHeader(name, "Content-Type") && r.method == "POST") ||
                              (SameHeader(name, "User-Agent") && !options.allowedUserAgent.empty() &&
                               value == options.allowedUserAgent);
        if (!standard) fail("header " + name);
    }
    const EndpointSpec* known = FindEndpoint(r.path);
    if (!known) {
        fail("unknown path");
        return;
    }
    if (known->post != (r.method == "POST")) {
        fail("wrong method");
        return;
    }
    if (!known->post) {
        if (!r.body.empty()) fail("a body on a GET");
        // Looks for the token's name in the query and for its value in the path or query. The
        // emptiness test is needed because searching for an empty string always succeeds.
        if (r.query.find("token") != std::string::npos ||
            (!options.token.empty() && (r.path + "?" + r.query).find(options.token) != std::string::npos))
            fail("a token on a GET");
        return;
    }
    bool typeOk = false;
    // The value must match exactly, so one with "; charset=utf-8" appended fails, as does a
    // missing header. If the header is repeated, the last one decides.
    for (const auto& [name, value] : r.headers)
        if (SameHeader(name, "Content-Type")) typeOk = value == "application/x-www-form-urlencoded";
    if (!typeOk) fail("content type");
    auto fields = ParseFormBody(r.body);
    if (!fields) {
        fail("malformed form body");
        return;
    }
    if (fields->empty() || fields->back().name != "token") {
        fail("token is not the last field");
        return;
    }
    // Does not return, so a wrong token and wrong fields are both reported for the same request.
    if (fields->back().value != options.token) fail("wrong token");
    std::vector<std::string_view> names;
    // Stops before the last field, which is the token. The return above guarantees at least one
    // field.
    for (size_t i = 0; i + 1 < fields->size(); ++i) {
        names.push_back((*fields)[i].name);
        if (!(*fields)[i].hasValue) fail("field without '=': " + (*fields)[i].name);
    }
    // Compares order and repeats as well as names: "b,a" fails where "a,b" is expected.
    if (names != known->fields) {
        std::string got;
        for (auto n : names) got += std::string(got.empty() ? "" : ",") + std::string(n);
        fail("fields " + got);
    }
}

// ---- recorder ----

std::vector<RecordedRequest> LocalBackend::Requests() const {
    std::lock_guard lock(mutex);
    return recorded;
}

std::vector<RecordedRequest> LocalBackend::To(std::string_view path) const {
    std::lock_guard lock(mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : recorded)
        if (r.path == path) out.push_back(r);
    return out;
}

size_t LocalBackend::Count(std::string_view path) const {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (const auto& r : recorded)
        if (r.path == path) ++n;
    return n;
}

bool LocalBackend::WaitFor(std::string_view path, size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    // The predicate is tested before the first wait, so requests that have already arrived count.
    // Requests removed by Clear do not, and false means the timeout passed first.
    return changed.wait_for(lock, timeout, [&] {
        size_t n = 0;
        for (const auto& r : recorded)
            if (r.path == path) ++n;
        return n >= count;
    });
}

// Leaves `seq` and the queued scripts alone, so numbering continues after a clear.
void LocalBackend::Clear() {
    std::lock_guard lock(mutex);
    recorded.clear();
    violations.clear();
}

std::vector<std::string> LocalBackend::Violations() const {
    std::lock_guard lock(mutex);
    return violations;
}

// ---- scripts ----

void LocalBackend::Script(const std::string& path, const ScriptedReply& reply, int times) {
    std::lock_guard lock(mutex);
    // Adds to the end of the path's queue, so replies from several calls play in the order they
    // were scripted; zero times adds nothing.
    for (int i = 0; i < times; ++i) scripts[path].push_back(reply);
}

// Drops only replies still queued. One already taken by a request plays on, and ReleaseHangs is
// what ends its wait.
void LocalBackend::ClearScripts() {
    std::lock_guard lock(mutex);
    scripts.clear();
}

void LocalBackend::ReleaseHangs() {
    {
        std::lock_guard lock(mutex);
        ++hangGeneration;
    }
    changed.notify_all();
}

// ---- state ----

bool LocalBackend::Seed(Account account, const std::vector<std::string>& devices) {
    std::lock_guard lock(mutex);
    if (account.creationDate.empty()) account.creationDate = BackendLogic::DateText(Now());
    // Has to follow the creation date's default, which it copies.
    if (account.editDate.empty()) account.editDate = account.creationDate;
    auto sealed = SealPassword(account.password);
    // Sealing comes before the insert, so a failure here leaves the store untouched and the plain
    // text is never written.
    if (!sealed) return false;
    account.password = *sealed;
    if (!store.Insert(account)) return false;
    for (const auto& d : devices) {
        store.RememberDevice(account.id, d, Now());
        store.AddOwnerDevice(account.id, d);
    }
    return true;
}

std::optional<Account> LocalBackend::AccountNamed(std::string_view username) {
    std::lock_guard lock(mutex);
    return store.ByName(username);
}

std::optional<std::string> LocalBackend::ResetCode(std::string_view username) {
    std::lock_guard lock(mutex);
    auto a = store.ByName(username);
    if (!a || a->code.empty()) return std::nullopt;
    return a->code;
}

void LocalBackend::Ban(std::string_view username, const std::string& reason) {
    std::lock_guard lock(mutex);
    // Reading and writing back under one lock keeps a request from changing the account in
    // between, which the update would overwrite. An unknown name is ignored.
    if (auto a = store.ByName(username)) {
        a->ban = reason;
        store.Update(*a);
    }
}

void LocalBackend::BanName(std::string_view username) {
    std::lock_guard lock(mutex);
    store.BanName(username);
}

void LocalBackend::SetLoggedOut(std::string_view id, bool loggedOut) {
    std::lock_guard lock(mutex);
    if (auto a = store.ById(id)) {
        a->loggedOut = loggedOut;
        store.Update(*a);
    }
}

void LocalBackend::SetBanList(const std::string& text) {
    std::lock_guard lock(mutex);
    store.SetFile("banned-devices.txt", text);
}

void LocalBackend::SetDonors(const std::string& text) {
    std::lock_guard lock(mutex);
    store.SetFile("donors.txt", text);
}

void LocalBackend::SetFile(const std::string& name, const std::string& text) {
    std::lock_guard lock(mutex);
    store.SetFile(name, text);
}

void LocalBackend::SeedFile(const std::string& name, const std::string& text) {
    std::lock_guard lock(mutex);
    if (!store.File(name)) store.SetFile(name, text);
}

void LocalBackend::SetCatalogueItem(const std::string& name, int32_t price, const std::string& rank) {
    std::lock_guard lock(mutex);
    store.SetCatalogueItem(name, CatalogueItem{price, rank});
}

bool LocalBackend::KnowsDevice(std::string_view id, std::string_view device) {
    std::lock_guard lock(mutex);
    return store.KnowsDevice(id, device);
}

bool LocalBackend::PasswordIs(std::string_view username, std::string_view sentText) {
    std::lock_guard lock(mutex);
    auto a = store.ByName(username);
    // The stored password is a salted hash, so it cannot be compared with the sent text directly;
    // an unknown user gives false.
    return a && PasswordMatches(sentText, a->password);
}

int64_t LocalBackend::ReportCount() {
    std::lock_guard lock(mutex);
    return store.ReportCount();
}

void LocalBackend::SetClock(std::function<int64_t()> c) {
    // Handlers read the clock under this mutex, so the swap cannot meet a call in progress. An
    // empty function brings back the system clock.
    std::lock_guard lock(mutex);
    clock = std::move(c);
}

}  // namespace backend
