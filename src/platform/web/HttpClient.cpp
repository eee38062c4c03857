/*
 * Runs HTTP requests without blocking, on one libcurl multi handle. Get and PostForm hand a
 * request to Impl::Begin, which checks the address and lets Start set up an easy handle; a request
 * refused there waits in failedAtStart. Pump then does the work: it drops aborted transfers,
 * reports the early failures, lets libcurl move data, passes ended transfers to Finish and updates
 * progress. Finish either completes the request or starts the next redirect hop with a new handle.
 * Callers share the HttpRequest and read its state, while the Transfer around it belongs to the
 * client.
 */
#include "platform/web/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/World.h"
#include "platform/web/UrlPolicy.h"

namespace plat::web {

namespace {

constexpr const char* kAddressNotAllowed = "Address not allowed";
constexpr const char* kTooLarge = "Reply too large";

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Milliseconds(double seconds) { return static_cast<long>(std::llround(std::max(0.001, seconds) * 1000.0)); }

}  // namespace

std::string StatusErrorText(long status) {
    struct Phrase {
        long code;
        const char* text;
    };
    static constexpr Phrase kPhrases[] = {
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // A status outside the table still gets a text: 404 gives "404 Not Found", 599 gives "599 HTTP
    // Error".
    for (const auto& p : kPhrases)
        if (p.code == status) return std::to_string(status) + " " + p.text;
    return std::to_string(status) + " HTTP Error";
}

TransportFailure MapCurlFailure(int curlCode, bool connected) {
    const auto code = static_cast<CURLcode>(curlCode);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return {HttpResult::ConnectionError, "Cannot resolve destination host"};
        case CURLE_COULDNT_CONNECT: return {HttpResult::ConnectionError, "Cannot connect to destination host"};
        // One libcurl code covers both kinds of timeout; connected tells whether time ran out
        // before or after a connection was made.
        case CURLE_OPERATION_TIMEDOUT:
            return {HttpResult::ConnectionError,
                    connected ? "Request timed out" : "Cannot connect to destination host"};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {HttpResult::ConnectionError, "TLS handshake or certificate check failed"};
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return {HttpResult::ConnectionError, "Connection closed before the reply was complete"};
        case CURLE_UNSUPPORTED_PROTOCOL: return {HttpResult::ConnectionError, kAddressNotAllowed};
        case CURLE_FILESIZE_EXCEEDED: return {HttpResult::DataProcessingError, kTooLarge};
        default: return {HttpResult::ConnectionError, "Transport error " + std::to_string(curlCode)};
    }
}

// Ends the request for its holder at once, but the curl handle stays until the next Pump sees
// abortRequested and releases it. A finished request keeps its result.
void HttpRequest::Abort() {
    if (done) return;
    abortRequested = true;
    done = true;
    result = HttpResult::Aborted;
    error = "Request aborted";
    progress = 0;
}

struct HttpClient::Impl {
    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string currentUrl;
        std::string postBody;
        ReplyKind kind = ReplyKind::Text;
        std::function<bool(std::string_view)> allowHop;
        int hops = 0;
        std::size_t cap = 0;
        bool overflow = false;
        std::string buffer;
    };

    CURLM* multi = nullptr;
    HttpClientOptions options;
    // Held by pointer because libcurl keeps each Transfer's address, which must not move when the
    // vector grows or shrinks.
    std::vector<std::unique_ptr<Transfer>> active;
    std::vector<std::pair<std::shared_ptr<HttpRequest>, TransportFailure>> failedAtStart;

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // A reply of exactly cap bytes still fits: with cap 100 and 90 held, 10 more pass and 11
        // do not.
        if (t->buffer.size() + n > t->cap) {
            t->overflow = true;
            return 0;  // libcurl ends the transfer with a write error
        }
        t->buffer.append(data, n);
        return n;
    }

    // The handle leaves the multi before it is destroyed, as libcurl requires, and the headers go
    // after it. Pointers are nulled, so a second call does nothing; Pump relies on that for
    // finished transfers.
    void Release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headers) {
            curl_slist_free_all(t.headers);
            t.headers = nullptr;
        }
    }

    // Makes the easy handle for the transfer's current address and adds it.
    bool Start(Transfer& t) {
        // A redirect reuses the transfer, so bytes of the previous reply must go.
        t.buffer.clear();
        t.overflow = false;
        t.easy = curl_easy_init();
        if (!t.easy) return false;
        CURL* h = t.easy;
        auto parts = ParseUrl(t.currentUrl);
        // Plain http is offered only when this address is http on a loopback host; otherwise
        // libcurl itself refuses anything but https.
        const bool loopback = parts && parts->scheme == "http" && IsLoopbackHost(parts->host);
        const char* protocols = loopback ? "http,https" : "https";
        curl_easy_setopt(h, CURLOPT_URL, t.currentUrl.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        // Redirects are followed by Finish instead, so that each new address passes the same
        // checks as the first.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!options.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caBundle.c_str());
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.connectTimeoutS));
        const double total = t.kind == ReplyKind::Image ? options.imageTimeoutS : options.totalTimeoutS;
        // Counts per handle, so each redirect hop starts with the full time again.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, Milliseconds(total));
        // Together with the next option this is the stall timeout: under 1 byte per second for
        // that long ends the transfer. Whole seconds only, at least 1, since 0 would switch it
        // off; 0.4 becomes 1.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(std::lround(options.stallTimeoutS))));
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        if (!options.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::Write);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
        if (t.request->post) {
            // An empty Expect header stops libcurl from asking for a 100-continue reply and
            // waiting for it before sending a larger body.
            t.headers = curl_slist_append(t.headers, "Expect:");
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers);
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // The size must be set before COPYPOSTFIELDS, which otherwise takes the length with
            // strlen.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, t.postBody.c_str());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        return curl_multi_add_handle(multi, h) == CURLM_OK;
    }

    static void Complete(HttpRequest& r, HttpResult result, std::string error) {
        r.done = true;
        r.result = result;
        r.error = std::move(error);
        r.progress = result == HttpResult::Success ? 1.0f : r.progress;
    }

    // Returns true when the transfer is over (the request is then done).
    bool Finish(Transfer& t, CURLcode code) {
        HttpRequest& r = *t.request;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        // Checked first, because an overflow also shows up as a write error in code and would
        // otherwise get the generic message.
        if (t.overflow) {
            Complete(r, HttpResult::DataProcessingError, kTooLarge);
            return true;
        }
        if (code != CURLE_OK) {
            curl_off_t connectUs = 0;
            long requestSize = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
            curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &requestSize);
            // Either sign shows a connection existed: time spent connecting, or request bytes
            // sent. With both 0, a timeout reads "Cannot connect to destination host".
            auto failure = MapCurlFailure(code, connectUs > 0 || requestSize > 0);
            Complete(r, failure.result, std::move(failure.error));
            return true;
        }
        if (status >= 400) {
            Complete(r, HttpResult::ProtocolError, StatusErrorText(status));
            return true;
        }
        // Only a GET follows redirects. A POST answered with 302, or a GET whose 3xx reply has no
        // target, goes on as a success, so callers have to look at the status.
        if (!r.post && status >= 300 && status < 400) {
            char* location = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            if (location && *location) {
                // The text belongs to the easy handle, which Release destroys below, so it is
                // copied.
                std::string next = location;
                // With maxRedirects 3, the redirects met at hops 0, 1 and 2 are followed and a
                // fourth fails.
                if (t.hops >= options.maxRedirects) {
                    Complete(r, HttpResult::ConnectionError,
                             "Transport error " + std::to_string(static_cast<int>(CURLE_TOO_MANY_REDIRECTS)));
                    return true;
                }
                if (!IsAllowedUrl(next) || (t.allowHop && !t.allowHop(next))) {
                    Complete(r, HttpResult::ConnectionError, kAddressNotAllowed);
                    return true;
                }
                Release(t);
                t.hops++;
                t.currentUrl = std::move(next);
                if (!Start(t)) {
                    Complete(r, HttpResult::ConnectionError, "Transport error 2");
                    return true;
                }
                return false;
            }
        }
        // Moved in before decoding, since DecodeImage reads r.Bytes(). A failed decode leaves the
        // body in place but reports an error.
        r.body = std::move(t.buffer);
        r.downloaded = r.body.size();
        if (t.kind == ReplyKind::Image) {
            auto image = std::make_unique<DecodedImage>();
            std::string err = DecodeImage(r.Bytes(), options.maxImageSide, *image);
            if (!err.empty()) {
                Complete(r, HttpResult::DataProcessingError, std::move(err));
                return true;
            }
            r.image = std::move(image);
        }
        Complete(r, HttpResult::Success, {});
        return true;
    }

    std::shared_ptr<HttpRequest> Begin(std::shared_ptr<HttpRequest> request, std::string postBody, ReplyKind kind,
                                       std::function<bool(std::string_view)> allowHop) {
        if (!IsAllowedUrl(request->url) || (allowHop && !allowHop(request->url))) {
            // The failure waits for the next Pump, so a request is not completed inside Get or
            // PostForm.
            failedAtStart.emplace_back(request, TransportFailure{HttpResult::ConnectionError, kAddressNotAllowed});
            return request;
        }
        auto t = std::make_unique<Transfer>();
        t->request = request;
        t->currentUrl = request->url;
        t->postBody = std::move(postBody);
        t->kind = kind;
        t->allowHop = std::move(allowHop);
        t->cap = kind == ReplyKind::Image ? options.maxImageBytes : options.maxTextBytes;
        if (!Start(*t)) {
            Release(*t);
            failedAtStart.emplace_back(request, TransportFailure{HttpResult::ConnectionError, "Transport error 2"});
            return request;
        }
        active.push_back(std::move(t));
        return request;
    }
};

HttpClient::HttpClient(World& w) : world(w), impl(std::make_unique<Impl>()) {
    GlobalInitOnce();
    impl->multi = curl_multi_init();
    world.AddSystem(this);
}

HttpClient::~HttpClient() {
    world.RemoveSystem(this);
    // Easy handles have to leave before curl_multi_cleanup. Callers may still hold the requests,
    // so each is aborted to give them a final state.
    for (auto& t : impl->active) {
        impl->Release(*t);
        t->request->Abort();
    }
    impl->active.clear();
    if (impl->multi) curl_multi_cleanup(impl->multi);
}

// Takes effect as handles are made: running ones keep their timeouts, a later redirect hop uses
// the new ones, and the byte cap stays as set in Begin.
void HttpClient::Configure(HttpClientOptions options) { impl->options = std::move(options); }

const HttpClientOptions& HttpClient::Options() const { return impl->options; }

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, GetOptions options) {
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->url = std::move(url);
    return impl->Begin(std::move(request), {}, options.kind, std::move(options.allowHop));
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(std::string url, const Form& form) {
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->url = std::move(url);
    request->post = true;
    return impl->Begin(std::move(request), form.Encode(), ReplyKind::Text, {});
}

void HttpClient::Pump() {
    Impl& m = *impl;
    // Aborted requests leave first, so nothing of theirs is read again.
    for (auto it = m.active.begin(); it != m.active.end();) {
        if ((*it)->request->abortRequested) {
            m.Release(**it);
            it = m.active.erase(it);
        } else {
            ++it;
        }
    }
    // A request aborted before this point is already done and keeps its Aborted result.
    for (auto& [request, failure] : m.failedAtStart)
        if (!request->done) Impl::Complete(*request, failure.result, failure.error);
    m.failedAtStart.clear();
    if (m.active.empty()) return;

    int running = 0;
    curl_multi_perform(m.multi, &running);
    int queued = 0;
    bool restarted = false;
    while (CURLMsg* msg = curl_multi_info_read(m.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Impl::Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        // Copied now, because msg is no longer valid once Finish or Release removes the handle.
        const CURLcode code = msg->data.result;
        // Only the handle goes here; the Transfer stays in active until the sweep below erases it.
        if (m.Finish(*t, code)) m.Release(*t);
        else restarted = true;
    }
    // A redirect hop added a handle: let it start this frame.
    if (restarted) curl_multi_perform(m.multi, &running);

    for (auto it = m.active.begin(); it != m.active.end();) {
        Impl::Transfer& t = **it;
        if (t.request->done) {
            m.Release(t);
            it = m.active.erase(it);
            continue;
        }
        // Stays -1 when the server sends no length, and progress is then 0. With 50 of 200 bytes
        // it is 0.25.
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.request->downloaded = t.buffer.size();
        t.request->progress =
            (length > 0 && !t.buffer.empty())
                ? std::min(1.0f, static_cast<float>(static_cast<double>(t.buffer.size()) / static_cast<double>(length)))
                : 0.0f;
        ++it;
    }
}

// Blocks until a socket is active or the time is up, but finishes nothing itself; Pump has to
// follow. Requests that failed at start need no waiting, so active alone is checked.
void HttpClient::WaitForActivity(int timeoutMs) {
    if (impl->active.empty()) return;
    int fds = 0;
    curl_multi_poll(impl->multi, nullptr, 0, timeoutMs, &fds);
}

// An aborted transfer still counts until the next Pump removes it.
std::size_t HttpClient::ActiveCount() const { return impl->active.size() + impl->failedAtStart.size(); }

}  // namespace plat::web
