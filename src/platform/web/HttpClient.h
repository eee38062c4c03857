#pragma once
// The web client of one peer: GETs and form POSTs on libcurl's multi
// interface, pumped once per frame just before the routines phase, so a
// request never blocks the frame and its completion is seen at a frame
// boundary. A routine waits with `co_await request;`.
//
// Every address passes the URL policy (https, or http to a loopback literal);
// certificates are always verified; no proxy, no cookies, no headers of our
// own; POSTs never follow redirects, GETs follow at most five hops, each hop
// checked again. Time-outs and broken transfers are transport failures.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/WorldSystem.h"
#include "platform/web/Form.h"

namespace plat::web {

enum class HttpResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError, Aborted };

enum class ReplyKind { Text, Image };

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct HttpClientOptions {
    double connectTimeoutS = 15;
    double stallTimeoutS = 30;  // no byte for this long: a transport failure
    double totalTimeoutS = 120;
    double imageTimeoutS = 20;
    std::string userAgent;  // empty: no User-Agent header
    // A certificate bundle that replaces the system's trust store. Set in code
    // only (tests with their own certificate); verification stays on.
    std::string caBundle;
    std::size_t maxTextBytes = std::size_t{1} << 20;
    std::size_t maxImageBytes = std::size_t{2} << 20;
    int maxImageSide = 1024;
    int maxRedirects = 5;
};

struct GetOptions {
    ReplyKind kind = ReplyKind::Text;
    // An extra test every hop must pass (the avatar host for thumbnails).
    std::function<bool(std::string_view url)> allowHop;
};

// One request. Its state changes only inside HttpClient::Pump (or Abort).
class HttpRequest final : public AsyncOperation {
public:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool IsDone() const override { return done; }
    bool Done() const { return done; }
    HttpResult Result() const { return result; }
    long Status() const { return status; }  // 0 until a status line arrived
    // The body exactly as received: no trimming, no BOM or newline changes.
    const std::string& Text() const { return body; }
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
    }
    // The transport error text; empty on success.
    const std::string& Error() const { return error; }
    float DownloadProgress() const { return progress; }
    std::uint64_t DownloadedBytes() const { return downloaded; }
    const DecodedImage* Image() const { return image ? image.get() : nullptr; }
    const std::string& Url() const { return url; }
    bool IsPost() const { return post; }
    // Ends the request at once as Aborted; a late reply is dropped.
    void Abort();

private:
    friend class HttpClient;
    HttpRequest() = default;

    std::string url;
    bool post = false;
    bool done = false;
    bool abortRequested = false;
    HttpResult result = HttpResult::InProgress;
    long status = 0;
    std::string body;
    std::string error;
    float progress = 0;
    std::uint64_t downloaded = 0;
    std::unique_ptr<DecodedImage> image;
};

inline auto operator co_await(const std::shared_ptr<HttpRequest>& request) { return WaitFor(request); }

class HttpClient final : public WorldSystem {
public:
    // Made per world through World::State<HttpClient>(); pumps itself.
    explicit HttpClient(World& world);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void Configure(HttpClientOptions options);
    const HttpClientOptions& Options() const;

    std::shared_ptr<HttpRequest> Get(std::string url, GetOptions options = {});
    // POST with Content-Type application/x-www-form-urlencoded.
    std::shared_ptr<HttpRequest> PostForm(std::string url, const Form& form);

    // Moves every transfer on without blocking and completes finished ones.
    void Pump();
    void OnBeforeRoutines() override { Pump(); }

    // Waits up to `timeoutMs` for socket activity; for tests and tools that
    // step frames while a transfer runs. Never called by the game.
    void WaitForActivity(int timeoutMs);
    std::size_t ActiveCount() const;

private:
    struct Impl;
    World& world;
    std::unique_ptr<Impl> impl;
};

// "<code> <reason phrase>" from our own table, "<code> HTTP Error" otherwise.
std::string StatusErrorText(long status);

struct TransportFailure {
    HttpResult result;
    std::string error;
};
// The failure of a libcurl result code; `connected` tells a time-out after
// the connection was made from one before it.
TransportFailure MapCurlFailure(int curlCode, bool connected);

// Decodes a PNG or JPEG to RGBA8 after checking its size. Returns an error
// text ("Reply too large", "Image could not be decoded"), empty on success.
std::string DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, DecodedImage& out);

}  // namespace plat::web
