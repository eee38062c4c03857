// The game client. By default it opens the desktop window (OpenGL, sound,
// keyboard and mouse) and plays from the start-up scene; --headless runs the
// same game with the null backends on a fixed clock, for servers and tools.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "game/account/BackendSettings.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Project.h"
#include "platform/core/World.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/discord/StandInDiscord.h"
#include "platform/net/EnetLink.h"
#include "platform/net/NetworkRunner.h"
#include "platform/web/ContentDownloads.h"

namespace {

// The scene names --scene takes: the build list of the content's project.
std::string SceneNames(const std::string& contentDir) {
    plat::Log log;
    std::string out;
    // An entry such as "Scenes/Levels/Level 0.scene" is cut at its last slash to "Level 0.scene"
    // and then loses its ending, which leaves "Level 0".
    for (const std::string& path : plat::ProjectSettings::Load(contentDir, log).buildScenes) {
        size_t slash = path.find_last_of('/');
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Six is the length of ".scene"; a path with another ending keeps it.
        if (name.ends_with(".scene")) name.resize(name.size() - 6);
        // The indent is two columns deeper than the help's description column, so the names stand
        // out under the --scene entry.
        out += "                       " + name + "\n";
    }
    return out.empty() ? "                       (none: the content folder has no build list)\n" : out;
}

// The list of scenes is read from the given content folder at the moment of the call, so which
// folder is passed decides what the help shows.
void PrintHelp(const std::string& contentDir) {
    // The names go in through the one %s and not into the format itself, so a percent sign in a
    // scene name prints as it is. The temporary string behind c_str() lives until printf has
    // returned.
    std::printf(
        "Usage: vayle [options]\n"
        "  Opens the game window and plays from the start-up scene. The window's\n"
        "  screen mode and frame-rate cap come from the player preferences\n"
        "  (\"Fullscreen\", \"FPS\").\n"
        "\n"
        "  --headless         no window, sound or GPU: the null backends on a fixed\n"
        "                     60 frames a second clock (default 600 frames)\n"
        "  --frames N         stop after N frames (windowed: run until closed)\n"
        "  --screenshot PATH  save the last frame as a PNG; the frames then run on a\n"
        "                     fixed 60 frames a second clock\n"
        "  --scene NAME       start from this scene instead of the start-up scene;\n"
        "                     the scenes of the build list:\n"
        "%s"
        "  --size WxH         window size in windowed mode (default 1280x720)\n"
        "  --content DIR      content folder\n"
        "  --data DIR         persistent data folder (preferences, and the saved login\n"
        "                     file DIR/config.tolvane)\n"
        "  --settings FILE    deployment settings: the web backend and its values\n"
        "                     (default: the development settings of this checkout)\n"
        "  --session-server HOST:PORT  play shared sessions on this session server\n"
        "                     (its TLS front door; also the setting \"sessionServer\");\n"
        "                     without one, sessions stay inside this process\n"
        "  --session-ca FILE  the certificate the session server is trusted by (also\n"
        "                     \"sessionServerCa\"; default: the system's trust store)\n"
        "  --chat-server HOST:PORT  the chat service (TLS; also \"chatServer\"), trusted\n"
        "                     by \"chatServerCa\" or else the session server's certificate;\n"
        "                     without one the chat stays silent\n"
        "  --content-packages DIR|URL  where the store build's content packages come\n"
        "                     from (a folder, or https://...); without one they are\n"
        "                     taken as installed\n"
        "  --discord-user ID:NAME  a stand-in Discord client on this machine, with\n"
        "                     this Discord user logged in to it (this build cannot\n"
        "                     reach the real one; without it \"Continue with\n"
        "                     Discord\" is off)\n",
        SceneNames(contentDir).c_str());
}

// The defaults stand for options that were not given. An empty string means "not given", which
// lets the Choose functions fall back to the settings file or leave a service alone.
struct Args {
    bool help = false;
    bool headless = false;
    // Unset and 0 differ. Unset means 600 frames headless, 120 with a screenshot and no limit in a
    // plain window, while 0 runs no frame.
    std::optional<int> frames;
    std::string screenshot;
    std::string scene = "Startup";
    int width = 1280, height = 720;
    std::string contentDir = VAYLE_CONTENT_DIR;
    std::string dataDir;
    std::string settings = VAYLE_DEV_SETTINGS;
    std::string sessionServer;
    std::string sessionCa;
    std::string chatServer;
    std::string contentPackages;
    std::string discordUser;
};

// 0: go on; otherwise the process exit code.
int ParseArgs(int argc, char** argv, Args& a) {
    // Starts at 1 because argv[0] is the program. Options are applied from left to right, so a
    // repeated one takes its last value.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not read that word again as an option. At the
        // end of the command line it gives an empty string, and each option decides whether it
        // accepts that.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--help" || arg == "-h") {
            // Only a flag here: the loop goes on, so a mistake in a later option still ends with
            // code 2 instead of the help.
            a.help = true;
        } else if (arg == "--settings") {
            a.settings = next();
        } else if (arg == "--session-server") {
            a.sessionServer = next();
        } else if (arg == "--chat-server") {
            a.chatServer = next();
        } else if (arg == "--discord-user") {
            a.discordUser = next();
        } else if (arg == "--content-packages") {
            a.contentPackages = next();
        } else if (arg == "--session-ca") {
            a.sessionCa = next();
        } else if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--frames") {
            auto n = plat::ParseInt32(next());
            // Zero passes; a negative count is refused here, so the frame loops never see one.
            if (!n || *n < 0) {
                std::fprintf(stderr, "--frames needs a whole number\n");
                return 2;
            }
            a.frames = *n;
        } else if (arg == "--screenshot") {
            a.screenshot = next();
            if (a.screenshot.empty()) {
                std::fprintf(stderr, "--screenshot needs a file name\n");
                return 2;
            }
        } else if (arg == "--scene") {
            a.scene = next();
        } else if (arg == "--size") {
            std::string size = next();
            size_t x = size.find('x');
            // "1920x1080" has its x at 4 and gives 1920 and 1080. The test for npos matters
            // because npos + 1 wraps to 0: without it "800" would be read a second time as the
            // height.
            auto w = plat::ParseInt32(size.substr(0, x)), h = plat::ParseInt32(x == std::string::npos ? "" : size.substr(x + 1));
            if (!w || !h || *w < 64 || *h < 64) {
                std::fprintf(stderr, "--size needs WIDTHxHEIGHT, at least 64x64\n");
                return 2;
            }
            // Stored only once both numbers have passed, so a refused size changes neither.
            a.width = *w;
            a.height = *h;
        } else if (arg == "--content") {
            a.contentDir = next();
        } else if (arg == "--data") {
            a.dataDir = next();
        } else {
            std::fprintf(stderr, "Unknown option %s\n", arg.c_str());
            // Uses the content folder known so far; a --content further along the command line has
            // not been read yet.
            PrintHelp(a.contentDir);
            return 2;
        }
    }
    if (a.help) {
        // After the other options, so the list is that of --content's folder.
        PrintHelp(a.contentDir);
        // Not zero, so main stops, and negative, so main can tell a request for help from a
        // mistake and exit with 0.
        return -1;
    }
    return 0;
}

// Reads only contentDir from the options, so the caller must have set that field before the call;
// the project found there supplies the two folder names.
std::string DefaultDataDir(const plat::WorldOptions& options) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An XDG_DATA_HOME that is set but empty counts as unset. With HOME as "/home/player" the base
    // is then "/home/player/.local/share", and with no HOME at all it is "/tmp/.local/share".
    std::string base = xdg && *xdg ? xdg : std::string(home ? home : "/tmp") + "/.local/share";
    plat::Log log;
    const plat::ProjectSettings project = plat::ProjectSettings::Load(options.contentDir, log);
    return base + "/" + project.companyName + "/" + project.productName;
}

// The network transport: the session server over ENet when one is given on
// the command line or in the settings file, else the in-process service.
bool ChooseTransport(plat::World& world, const Args& a) {
    // The command line comes first: the file below fills in only what is still empty. The game
    // name has no option and can come only from the file.
    std::string server = a.sessionServer, ca = a.sessionCa, gameName;
    if (std::ifstream in{a.settings}) {
        // The last argument turns exceptions off. Broken JSON then gives a discarded value, which
        // is not an object, so the file is passed over as if it held none of these settings.
        auto j = plat::Json::parse(in, nullptr, false);
        if (j.is_object()) {
            // A missing key yields the null default and fails is_string, as does a value of
            // another type, so the conversion to a string runs only on a string.
            if (server.empty() && j.value("sessionServer", plat::Json()).is_string()) server = j["sessionServer"];
            if (ca.empty() && j.value("sessionServerCa", plat::Json()).is_string()) ca = j["sessionServerCa"];
            if (j.value("gameName", plat::Json()).is_string()) gameName = j["gameName"];
        }
    }
    // Having no server is a valid choice and leaves openLink untouched. False is kept for an
    // address that cannot be split, which main turns into exit code 2.
    if (server.empty()) return true;
    plat::net::EnetLinkOptions options;
    if (!plat::net::SplitHostPort(server, options.frontDoor.host, options.frontDoor.port)) {
        std::fprintf(stderr, "--session-server needs HOST:PORT\n");
        return false;
    }
    options.frontDoor.caFile = ca;
    options.appName = gameName;
    // The options are captured by copy because the function is called after this one has returned.
    // Each call makes a new link from the same values.
    world.State<plat::net::NetworkEnvironment>().openLink = [options]() -> std::shared_ptr<plat::net::ILink> {
        return std::make_shared<plat::net::EnetLink>(options);
    };
    std::printf("Shared sessions go to the session server at %s.\n", server.c_str());
    return true;
}

// The chat service: the endpoint from the command line or the settings file.
bool ChooseChatService(plat::World& world, const Args& a) {
    // Begins with the session server's certificate from the command line as the fallback for the
    // chat.
    std::string server = a.chatServer, ca = a.sessionCa;
    if (std::ifstream in{a.settings}) {
        auto j = plat::Json::parse(in, nullptr, false);
        if (j.is_object()) {
            if (server.empty() && j.value("chatServer", plat::Json()).is_string()) server = j["chatServer"];
            // The order here differs from ChooseTransport: "chatServerCa" in the file wins even
            // over --session-ca, and "sessionServerCa" counts only when both are absent. With
            // --session-ca a.pem and a "chatServerCa" of b.pem, the chat uses b.pem.
            if (j.value("chatServerCa", plat::Json()).is_string()) ca = j["chatServerCa"];
            else if (ca.empty() && j.value("sessionServerCa", plat::Json()).is_string()) ca = j["sessionServerCa"];
        }
    }
    if (server.empty()) return true;
    plat::chat::TlsTransportOptions options;
    if (!plat::net::SplitHostPort(server, options.host, options.port)) {
        std::fprintf(stderr, "--chat-server needs HOST:PORT\n");
        return false;
    }
    options.caFile = ca;
    // Captured by copy, as the local options are gone by the time a transport is opened.
    world.State<plat::chat::ChatEnvironment>().openTransport = [options] { return plat::chat::MakeTlsTransport(options); };
    std::printf("Chat goes to the chat service at %s.\n", server.c_str());
    return true;
}

void ChooseContentPackages(plat::World& world, const Args& a) {
    // The service already in the world, if there is one, is left as it is.
    if (a.contentPackages.empty()) return;
    plat::web::ContentSource source;
    // Only these two beginnings make the value a URL; any other text is taken as a folder. Just
    // one of the two source fields is filled.
    if (a.contentPackages.starts_with("https://") || a.contentPackages.starts_with("http://"))
        source.baseUrl = a.contentPackages;
    else
        source.directory = a.contentPackages;
    world.State<plat::web::ContentEnvironment>().service =
        std::make_shared<plat::web::PackageDownloads>(world, std::move(source));
    std::printf("Content packages come from %s.\n", a.contentPackages.c_str());
}

// The stand-in Discord client of --discord-user.
bool ChooseDiscord(plat::World& world, const Args& a) {
    if (a.discordUser.empty()) return true;
    const size_t colon = a.discordUser.find(':');
    // Without a colon this parses the whole text, so "42" gives a good id and is refused only by
    // the npos test below.
    auto id = plat::ParseInt64(a.discordUser.substr(0, colon));
    if (colon == std::string::npos || !id || *id <= 0) {
        std::fprintf(stderr, "--discord-user needs ID:NAME, with a positive whole-number id\n");
        return false;
    }
    plat::discord::StandInDiscord discord;
    // The first colon splits, so "42:Ann:B" is id 42 with the name "Ann:B". An empty name, as in
    // "42:", is accepted.
    discord.SetCurrentUser(plat::discord::User{*id, a.discordUser.substr(colon + 1)});
    discord.Install(world.States());
    std::printf("A stand-in Discord client runs, logged in as %s.\n", a.discordUser.substr(colon + 1).c_str());
    return true;
}

// Nothing waits between frames, so the run goes as fast as the machine allows while the game sees
// a steady 1/60 second for each frame.
int RunHeadless(plat::World& world, const Args& a) {
    // The default of 600 frames is 600 / 60 = 10 seconds of game time.
    int frames = a.frames.value_or(600);
    std::printf("Running headless for %d frames.\n", frames);
    // A quit request is looked at before each frame, so one made while the scene was loading ends
    // the run before its first frame.
    for (int i = 0; i < frames && !world.QuitRequested(); ++i) world.Frame(1.0 / 60.0);
    std::printf("Scene after %d frames: %s\n", frames, world.ActiveScene().name.c_str());
    return 0;
}

// The client works on main's world, which outlives it. Returns 1 when the window or the screenshot
// fails, else 0.
int RunWindowed(plat::World& world, const Args& a) {
    plat::Prefs& prefs = world.GetPrefs();
    plat::desktop::ClientOptions options;
    options.width = a.width;
    options.height = a.height;
    options.fullscreen = prefs.GetInt("Fullscreen", 0) != 0;
    std::string error;
    auto client = plat::desktop::DesktopClient::Open(world, options, error);
    if (!client) {
        std::fprintf(stderr, "%s\nNo window could be opened; --headless runs without one.\n", error.c_str());
        return 1;
    }
    // The frame-rate cap: the stored "FPS", else the display's refresh rate.
    world.App().targetFrameRate = prefs.HasKey("FPS") ? prefs.GetInt("FPS") : world.App().refreshRate;

    // For a screenshot the time in the picture must depend on the frame count and not on the
    // machine's speed, so real time is ignored and the frame-rate cap is skipped.
    const bool fixedClock = !a.screenshot.empty();
    using Clock = std::chrono::steady_clock;
    // Taken just before the loop, so the first measured step is close to zero and does not include
    // the time spent opening the window.
    auto last = Clock::now();
    for (int frame = 0; !a.frames || frame < *a.frames; ++frame) {
        auto start = Clock::now();
        double dt = fixedClock ? 1.0 / 60.0 : std::chrono::duration<double>(start - last).count();
        last = start;
        // With 120 frames this is true at index 119. A screenshot run has a frame count by now,
        // because main fills one in.
        bool lastFrame = a.frames && frame + 1 == *a.frames;
        // Only the last frame of a screenshot run is asked for its pixels. A false result ends the
        // loop early, whether or not frames are left.
        if (!client->Frame(dt, fixedClock && lastFrame)) break;
        // Read again on every pass, so a change made to the cap during play takes effect at the
        // next wait.
        int cap = world.App().targetFrameRate;
        // The wait counts from the start of the frame, so the work is part of it: at a cap of 60 a
        // frame has about 16.7 ms, and one that took 5 ms sleeps for about 11.7. A cap of zero or
        // less means no wait and must not reach the division.
        if (!fixedClock && cap > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / cap));
    }
    if (fixedClock) {
        // No pixels means the loop ended before its last frame, for example because the window was
        // closed, and that is reported as a failure instead of writing a picture.
        if (client->Captured().pixels.empty() || !plat::desktop::WritePng(a.screenshot, client->Captured())) {
            std::fprintf(stderr, "The screenshot %s could not be written\n", a.screenshot.c_str());
            return 1;
        }
        std::printf("Saved %s (%dx%d) of scene %s\n", a.screenshot.c_str(), client->Captured().width,
                    client->Captured().height, world.ActiveScene().name.c_str());
    }
    return 0;
}

}  // namespace

// Exit code 2 stands for a command line that cannot be used, and 1 for a scene, window or
// screenshot that failed.
int main(int argc, char** argv) {
    Args args;
    if (int code = ParseArgs(argc, argv, args)) return code < 0 ? 0 : code;
    if (args.headless && !args.screenshot.empty()) {
        std::fprintf(stderr, "--screenshot needs the window; leave out --headless\n");
        return 2;
    }
    // A screenshot is taken on the last frame, so there must be one: without a count the windowed
    // loop has no end. 120 frames are two seconds on the fixed clock.
    if (!args.screenshot.empty() && !args.frames) args.frames = 120;

    plat::WorldOptions options;
    // Must be set before DefaultDataDir is called below, which looks up the project in this
    // folder.
    options.contentDir = args.contentDir;
    options.memoryPrefs = false;
    options.echoLog = true;
    options.headless = args.headless;
    options.types = &game::GameTypes();
    options.dataDir = args.dataDir.empty() ? DefaultDataDir(options) : args.dataDir;
    // The game's calendar (dates written into comments and edits) is the
    // device's own: the wall clock at start and the local time zone.
    const auto now = std::chrono::system_clock::now();
    options.clockStartUnixUs =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t nowSeconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // tm_gmtoff is in seconds east of UTC, so 19800 becomes 330 minutes and -12600 becomes -210.
    // If the conversion fails, the offset keeps its default.
    if (localtime_r(&nowSeconds, &local)) options.timeZoneOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    plat::World world(options);
    world.MakeCurrent();
    world.GetLog().SetRecording(false);
    // Done before the scene loads, so the start-up scene already finds the chosen services. The
    // first one that fails stops the rest.
    if (!ChooseTransport(world, args) || !ChooseChatService(world, args) || !ChooseDiscord(world, args)) return 2;
    ChooseContentPackages(world, args);

    // The web backend and its values; a missing or invalid file shows the
    // configuration panel once the start-up scene is up, and the offline
    // choice still works.
    const bool settingsLoaded = game::BackendSettings::Get().Load(args.settings);

    if (!world.LoadSceneNow(args.scene)) {
        std::fprintf(stderr, "The scene %s could not be loaded\n", args.scene.c_str());
        return 1;
    }
    if (!settingsLoaded) game::BackendSettings::ShowConfigurationError();
    return args.headless ? RunHeadless(world, args) : RunWindowed(world, args);
}
