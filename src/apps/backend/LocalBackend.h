#pragma once
// The local backend: the web backend's protocol on a loopback port, over
// SQLite. The game's tests start it in-process; `vayle-backend` runs it for
// local play.
//
// It records every request (method, path, headers, raw body and the form
// fields in the order they were sent), checks each against the endpoint
// table (field list and order, the token last and correct, no token on a
// GET, the content type, no headers beyond the standard ones), and can play
// scripted replies: a queue per path, taken before the normal handling.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "apps/backend/AddressLimits.h"
#include "apps/backend/BackendLogic.h"
#include "apps/backend/BackendStore.h"
#include "apps/backend/FormBody.h"

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

struct RecordedRequest {
    uint64_t seq = 0;
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<FormField> fields;  // decoded, in the order sent
    std::chrono::steady_clock::time_point time;
};

struct ScriptedReply {
    enum class Kind { Reply, Truncate, Delay, Hang, Redirect };
    Kind kind = Kind::Reply;
    int status = 200;
    std::string body;
    size_t declaredLength = 0;  // Truncate: the Content-Length announced
    std::chrono::milliseconds delay{0};
    std::string location;

    // Exactly these bytes with this status.
    static ScriptedReply Text(std::string body, int status = 200);
    // "Error 404: Page Not Found!" as a reply (status 200).
    static ScriptedReply Text404();
    // An error status with its reason as the body.
    static ScriptedReply Status(int status);
    // Announces `declared` bytes, sends `body`, then closes.
    static ScriptedReply Truncate(std::string body, size_t declared);
    static ScriptedReply Delay(std::chrono::milliseconds delay, std::string body);
    // Sends nothing until ReleaseHangs or the backend stops (a Delay ends
    // early the same way).
    static ScriptedReply Hang();
    static ScriptedReply Redirect(int status, std::string location);
};

struct LocalBackendOptions {
    std::string token;  // the deployment token every form post must end with
    std::string database = ":memory:";
    std::string host = "127.0.0.1";
    int port = 0;                   // 0: any free port
    std::string allowedUserAgent;   // a User-Agent header is allowed only when set
    std::function<int64_t()> clock;  // unix seconds; empty: the system clock
    bool printRequests = false;     // method and path of each request on stdout
    // The backend's own log, one line a call; empty: standard error. It has
    // no mail, so the password-reset codes it would send are written here.
    std::function<void(const std::string&)> log;
    // Serve https with this certificate and key (PEM files) instead of http.
    std::string tlsCertificate, tlsKey;
    // Keep the recorder and the protocol checks; `vayle-backend` keeps
    // nothing of a request once it is answered.
    bool record = true;
    // Bounds that keep one client from holding the server: workers, a
    // request body (413 beyond it, refused before it is read), the time to
    // deliver a whole request, connections per address, requests per
    // address in a minute (429 beyond it).
    int workers = 8;
    size_t maxBodyBytes = 64 * 1024;
    std::chrono::milliseconds requestDeadline{10'000};
    int maxConnectionsPerAddress = 32;
    int requestsPerMinutePerAddress = 1200;
};

class LocalBackend {
public:
    explicit LocalBackend(LocalBackendOptions options);
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Opens the database, binds and starts serving on its own thread;
    // returns once the server accepts connections. Stop always ends.
    bool Start(std::string* error = nullptr);
    void Stop();
    int Port() const { return port; }
    std::string Origin() const;

    // ---- recorder ----
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> To(std::string_view path) const;
    size_t Count(std::string_view path) const;
    bool WaitFor(std::string_view path, size_t count, std::chrono::milliseconds timeout) const;
    void Clear();
    std::vector<std::string> Violations() const;

    // ---- scripted replies ----
    void Script(const std::string& path, const ScriptedReply& reply, int times = 1);
    void ClearScripts();
    void ReleaseHangs();

    // ---- state ----
    // The account's password is the client's text; the store seals it.
    bool Seed(Account account, const std::vector<std::string>& devices = {});
    std::optional<Account> AccountNamed(std::string_view username);
    std::optional<std::string> ResetCode(std::string_view username);
    void Ban(std::string_view username, const std::string& reason);
    void BanName(std::string_view username);
    void SetLoggedOut(std::string_view id, bool loggedOut = true);
    void SetBanList(const std::string& text);
    void SetDonors(const std::string& text);
    void SetFile(const std::string& name, const std::string& text);
    // Sets the file only when the database has none of that name yet.
    void SeedFile(const std::string& name, const std::string& text);
    void SetCatalogueItem(const std::string& name, int32_t price, const std::string& rank = "0");
    bool KnowsDevice(std::string_view id, std::string_view device);
    // Whether the client's password text logs in to the account.
    bool PasswordIs(std::string_view username, std::string_view sentText);
    int64_t ReportCount();
    void SetClock(std::function<int64_t()> clock);

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    void Check(const RecordedRequest& r);
    void Play(const ScriptedReply& script, httplib::Response& res);
    int64_t Now() const;

    LocalBackendOptions options;
    bool Listen(std::string* error);

    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<class ConnectionWatch> watch;
    std::unique_ptr<AddressLimits> requestLimits;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    BackendStore store;
    std::unique_ptr<BackendLogic> logic;
    std::function<int64_t()> clock;
    std::vector<RecordedRequest> recorded;
    std::vector<std::string> violations;
    std::map<std::string, std::deque<ScriptedReply>> scripts;
    uint64_t seq = 0;
    uint64_t hangGeneration = 0;
    bool stopping = false;
    bool listenEnded = false;  // the listener thread has left its accept loop
    bool started = false;
};

}  // namespace backend
