// The session server: sessions, lobbies and session lists over UDP (ENet),
// behind a TLS front door that verifies accounts with the web backend.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/sessionserver/ChatModule.h"
#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/SessionServer.h"

namespace {

// Set by the signal handler and handed to Run, so it must be atomic: the signal can arrive on
// whichever thread has it unblocked.
std::atomic<bool> stopRequested{false};

// Only stores a flag, because few calls are allowed inside a signal handler; printing or locking
// here could deadlock.
void OnSignal(int) { stopRequested = true; }

void PrintHelp() {
    std::printf(
        "Usage: vayle-sessionserver --settings FILE\n"
        "  Hosts the game's sessions: regions, lobbies, session lists and the relay\n"
        "  of state, poses and remote calls over UDP, with a TLS front door that\n"
        "  checks each player's account with the web backend and hands out one-use\n"
        "  tickets. SIGTERM or SIGINT stops it cleanly, telling every client.\n"
        "\n"
        "  --settings FILE  the server's settings (JSON), kept outside the source tree:\n"
        "      udpListen        \"host:port\" of the session traffic (default 127.0.0.1:27016);\n"
        "                       worker i listens on the port plus i\n"
        "      workers          worker threads, each with its own UDP port and sessions\n"
        "                       (default one a core, at most 8)\n"
        "      peers            [\"host:port\", ...]: the front doors of the other server\n"
        "                       processes of the same regions; new sessions go to the\n"
        "                       least loaded (peerCaFile, peerStatusMs, peerTimeoutMs)\n"
        "      frontDoorListen  \"host:port\" of the TLS front door (default 127.0.0.1:27015)\n"
        "      certificate, key PEM files of the front door\n"
        "      regions          {\"eu\": \"host:port\", ...}: the regions served and the UDP\n"
        "                       address of worker 0 given to their clients (\"\": this\n"
        "                       server's own)\n"
        "      deployment       a deployment settings file to take token, backendBase\n"
        "                       and gameName from\n"
        "      token, backendBase, appName, appVersion, backendCaFile, tickRate,\n"
        "      limits {maxConnections, maxPlayersPerSession, messagesPerSecond,\n"
        "              rpcsPerSecond, droppedPerSecond}\n"
        "      chatListen, chatAppName, chatAppSecret, chatData: the chat service\n"
        "                       (TLS, the front door's certificate); off without chatListen\n"
        "  --help           this text\n");
}

}  // namespace

// Exit codes: 0 after the help text or a finished run, 2 for a bad command line or settings that
// do not load, 1 when the server or the chat service fails to start.
int main(int argc, char** argv) {
    std::string settingsPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        } else if (arg == "--settings" && i + 1 < argc) {
            // Takes the next argument as the value, so the last --settings wins. A --settings with
            // nothing after it fails the test above and is reported as an unknown option.
            settingsPath = argv[++i];
        } else {
            std::fprintf(stderr, "Unknown option %s\n", arg.c_str());
            PrintHelp();
            return 2;
        }
    }
    // Also catches an empty value given to --settings.
    if (settingsPath.empty()) {
        std::fprintf(stderr, "vayle-sessionserver needs --settings FILE\n");
        PrintHelp();
        return 2;
    }
    sessionserver::ServerSettings settings;
    std::string error;
    if (!sessionserver::LoadServerSettings(settingsPath, settings, error)) {
        std::fprintf(stderr, "vayle-sessionserver: %s\n", error.c_str());
        return 2;
    }
    // Without this, writing to a connection the peer has closed would end the whole process; now
    // the write fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    // The flags stay zero, so there is no SA_RESTART and a blocking call can return early with
    // EINTR. The handlers go in before Start, so a signal during start-up sets the flag instead of
    // killing the process.
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    sessionserver::SessionServer server(settings, [](const std::string& line) {
        std::fprintf(stdout, "sessionserver: %s\n", line.c_str());
        // Flushed line by line, since stdout is usually fully buffered when it goes to a file or
        // pipe.
        std::fflush(stdout);
    });
    if (!server.Start(error)) {
        std::fprintf(stderr, "vayle-sessionserver: %s\n", error.c_str());
        return 1;
    }
    // Built after the server has started, as it takes the server's verifier. Locals are destroyed
    // in reverse order, so chat goes before the server.
    sessionserver::ChatModule chat(settingsPath, settings, server.Verifier(), [](const std::string& line) {
        std::fprintf(stdout, "chat: %s\n", line.c_str());
        std::fflush(stdout);
    });
    if (!chat.Start(error)) {
        std::fprintf(stderr, "vayle-sessionserver: %s\n", error.c_str());
        return 1;
    }
    server.Run(stopRequested);
    return 0;
}
