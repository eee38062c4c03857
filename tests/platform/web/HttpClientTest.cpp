/*
 * Tests the HTTP client from its plain functions up to whole requests: first the error texts, then
 * image decoding, then requests that run on a world. Except for an abort, the requests here end
 * while a frame runs, so the tests call world.Frame(0) themselves or loop in StepUntilDone. No
 * server is needed, because images are built in memory and the requests go to refused addresses or
 * to a closed loopback port.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "platform/core/World.h"
#include "platform/web/HttpClient.h"

namespace plat::web {
namespace {

// A loopback port that nothing listens on: bound, then closed.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one.
    // getsockname then reads the choice back, so it has to come after bind and before close.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Steps frames without advancing game time until the request is done, for
// at most five seconds of real time.
bool StepUntilDone(World& world, HttpClient& client, const std::shared_ptr<HttpRequest>& request) {
    // The limit runs on the steady clock because the frames pass a time step of 0, so game time
    // would never reach a deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!request->Done() && std::chrono::steady_clock::now() < deadline) {
        // Waiting on the client between frames keeps this loop from spinning while the transfer is
        // under way.
        client.WaitForActivity(20);
        world.Frame(0);
    }
    // Asked once more, since the loop also ends when the deadline passes.
    return request->Done();
}

std::string Png(int w, int h) {
    // Four bytes per pixel. The width is widened to size_t first, so the product is not computed
    // in int.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0x7F);
    std::string out;
    // The writer passes &out back as `ctx` with each piece of the encoded file. The lambda
    // captures nothing, which lets it convert to the plain function pointer this C interface
    // takes.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

// The span only points into the string. A temporary, as in AsBytes(Png(2, 3)), lives until the end
// of the full expression, which covers the DecodeImage call around it.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(HttpErrorTextTest, StatusPhrasesComeFromOurTable) {
    EXPECT_EQ(StatusErrorText(500), "500 Internal Server Error");
    EXPECT_EQ(StatusErrorText(404), "404 Not Found");
    EXPECT_EQ(StatusErrorText(503), "503 Service Unavailable");
    // Codes without a phrase of their own, such as 499 and 600, still get a text.
    EXPECT_EQ(StatusErrorText(499), "499 HTTP Error");
    EXPECT_EQ(StatusErrorText(600), "600 HTTP Error");
}

TEST(HttpErrorTextTest, CurlCodesMapToTheGameTexts) {
    // `connected` matters for a timeout: before a connection it reads as a failure to connect,
    // afterwards as a timed-out request. An oversized reply is the one row that counts as a
    // processing error. A code without its own text falls back to its number, as with
    // CURLE_TOO_MANY_REDIRECTS, which is 47.
    struct Case {
        CURLcode code;
        bool connected;
        HttpResult result;
        const char* text;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, false, HttpResult::ConnectionError, "Cannot resolve destination host"},
        {CURLE_COULDNT_RESOLVE_PROXY, false, HttpResult::ConnectionError, "Cannot resolve destination host"},
        {CURLE_COULDNT_CONNECT, false, HttpResult::ConnectionError, "Cannot connect to destination host"},
        {CURLE_OPERATION_TIMEDOUT, false, HttpResult::ConnectionError, "Cannot connect to destination host"},
        {CURLE_OPERATION_TIMEDOUT, true, HttpResult::ConnectionError, "Request timed out"},
        {CURLE_PEER_FAILED_VERIFICATION, true, HttpResult::ConnectionError, "TLS handshake or certificate check failed"},
        {CURLE_SSL_CONNECT_ERROR, true, HttpResult::ConnectionError, "TLS handshake or certificate check failed"},
        {CURLE_SSL_CACERT_BADFILE, false, HttpResult::ConnectionError, "TLS handshake or certificate check failed"},
        {CURLE_PARTIAL_FILE, true, HttpResult::ConnectionError, "Connection closed before the reply was complete"},
        {CURLE_RECV_ERROR, true, HttpResult::ConnectionError, "Connection closed before the reply was complete"},
        {CURLE_GOT_NOTHING, true, HttpResult::ConnectionError, "Connection closed before the reply was complete"},
        {CURLE_FILESIZE_EXCEEDED, true, HttpResult::DataProcessingError, "Reply too large"},
        {CURLE_TOO_MANY_REDIRECTS, true, HttpResult::ConnectionError, "Transport error 47"},
    };
    for (const auto& c : cases) {
        auto failure = MapCurlFailure(c.code, c.connected);
        EXPECT_EQ(failure.result, c.result) << c.code;
        EXPECT_EQ(failure.error, c.text) << c.code;
    }
}

TEST(ImageDecodeTest, DecodesPngAndRefusesOversizeOrGarbage) {
    DecodedImage image;
    // An empty text means success. The pixels come out as RGBA, so 2 by 3 gives 24 bytes.
    EXPECT_EQ(DecodeImage(AsBytes(Png(2, 3)), 1024, image), "");
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.rgba.size(), 2u * 3u * 4u);
    DecodedImage big;
    EXPECT_EQ(DecodeImage(AsBytes(Png(1025, 1)), 1024, big), "Reply too large");
    EXPECT_TRUE(big.rgba.empty());
    DecodedImage bad;
    EXPECT_EQ(DecodeImage(AsBytes(std::string("\x89PNG\r\n\x1a\nnot really")), 1024, bad),
              "Image could not be decoded");
    EXPECT_EQ(DecodeImage({}, 1024, bad), "Image could not be decoded");
    // Only PNG reaches a decoder: a JPEG (here the start of one whose tables
    // once sent the decoder past its buffers) and a GIF are refused unread.
    const std::string jpeg("\xFF\xD8\xFF\xC4\x00\x05\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xD9", 15);
    // Both inputs are built with explicit lengths because they contain zero bytes, at which a
    // plain literal would end.
    EXPECT_EQ(DecodeImage(AsBytes(jpeg), 1024, bad), "Image could not be decoded");
    EXPECT_EQ(DecodeImage(AsBytes(std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)), 1024, bad),
              "Image could not be decoded");
    // An empty data chunk ahead of the real one is passed over.
    std::string empty = Png(2, 2);
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it starts
    // four bytes before its type name. The 12 bytes inserted there are a complete chunk of length
    // 0, whose checksum covers the type alone.
    const size_t data = empty.find("IDAT") - 4;
    empty.insert(data, std::string("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12));
    DecodedImage decoded;
    EXPECT_EQ(DecodeImage(AsBytes(empty), 1024, decoded), "");
    EXPECT_EQ(decoded.width, 2);
    // A chunk that claims more bytes than there are.
    std::string cut = Png(2, 2);
    // The end chunk takes 12 bytes, so cutting 20 also removes 8 from the data chunk, whose length
    // field still states the old size.
    cut.resize(cut.size() - 20);
    EXPECT_EQ(DecodeImage(AsBytes(cut), 1024, bad), "Image could not be decoded");
    // A list that stops inside an empty data chunk's header, with no end chunk.
    std::string stopped = Png(2, 2).substr(0, 33) + std::string("\0\0\0\0IDAT", 8);
    // The 33 bytes kept are the 8 of the signature and the 25 of the header chunk (4 + 4 + 13 +
    // 4).
    EXPECT_EQ(DecodeImage(AsBytes(stopped), 1024, bad), "Image could not be decoded");
    // A header that claims an enormous size is refused before any pixel.
    std::string huge = Png(2, 2);
    // Offset 16 is where the header's data begins: 8 bytes of signature, 4 of length and 4 of
    // type. Width and height follow, high byte first, and both become 2^31 - 1. The checksum is
    // left as it was, yet the expected error is the one about size.
    huge.replace(16, 8, std::string("\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF", 8));
    EXPECT_EQ(DecodeImage(AsBytes(huge), 1024, bad), "Reply too large");
    EXPECT_TRUE(bad.rgba.empty());
}

class HttpClientTest : public ::testing::Test {
protected:
    World world;
    // The client is part of the world's state, so the world has to be declared first and this
    // reference is valid only as long as it lives.
    HttpClient& client = world.State<HttpClient>();
};

TEST_F(HttpClientTest, RefusedAddressFailsAtTheNextPumpAndSendsNothing) {
    auto request = client.PostForm("http://192.0.2.1/id/login.php", Form{});
    // A refusal is not reported by the call itself: the request comes back unfinished and ends in
    // the next frame, so callers can treat it like any other failure.
    EXPECT_FALSE(request->Done());
    world.Frame(0);
    ASSERT_TRUE(request->Done());
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->Error(), "Address not allowed");
    EXPECT_EQ(client.ActiveCount(), 0u);
    // Here the callback given with the request turns the address down, and the error text is the
    // same.
    auto hop = client.Get("https://thumbs.example/a.png", {ReplyKind::Image, [](std::string_view) { return false; }});
    world.Frame(0);
    EXPECT_EQ(hop->Error(), "Address not allowed");
}

TEST_F(HttpClientTest, NothingListeningIsCannotConnect) {
    auto request = client.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/donors.php");
    ASSERT_TRUE(StepUntilDone(world, client, request));
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->Error(), "Cannot connect to destination host");
    // No reply arrived, so there is no HTTP status and the value is 0.
    EXPECT_EQ(request->Status(), 0);
}

TEST_F(HttpClientTest, AbortEndsTheRequestAtOnce) {
    auto request = client.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    // Abort settles the request without a frame. The frame that follows must neither replace the
    // result nor leave the request counted as active.
    request->Abort();
    EXPECT_TRUE(request->Done());
    EXPECT_EQ(request->Result(), HttpResult::Aborted);
    world.Frame(0);
    EXPECT_EQ(request->Result(), HttpResult::Aborted);
    EXPECT_EQ(client.ActiveCount(), 0u);
}

}  // namespace
}  // namespace plat::web
