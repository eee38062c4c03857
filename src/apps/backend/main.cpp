// The local backend for local play: serves the web backend's protocol on a
// loopback port from a SQLite file, with the development deployment settings
// that the client uses too.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/backend/LocalBackend.h"
#include "game/account/DeploymentSettings.h"
#include "platform/core/Format.h"
#include "platform/web/UrlPolicy.h"

namespace {

// The handler does nothing but set this flag, because little else is allowed inside a signal
// handler; main polls it and does the actual stopping.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

void PrintHelp() {
    std::printf(
        "Usage: vayle-backend [--port N] [--db FILE] [--settings FILE] [--verbose]\n"
        "  Serves the game's web backend on 127.0.0.1 for local play.\n"
        "  --port N         port to listen on (default: the port of the settings' backendBase; 0 = any)\n"
        "  --db FILE        SQLite database file (default vayle-backend.db; \":memory:\" keeps nothing)\n"
        "  --settings FILE  deployment settings shared with the client (default config/deployment.dev.json)\n"
        "  --verbose        print the method and path of each request\n"
        "  Prints the address it listens on, then serves until interrupted. It sends no\n"
        "  mail: password-reset codes are written to standard error.\n");
}

// Files the start-up and the menu download, made once for a new database:
// no banned devices, no minimum version, no news, no discounts, no donors.
void SeedDefaultFiles(backend::LocalBackend& server) {
    // Called at each start, but SeedFile leaves an existing file alone, so content changed in the
    // database survives a restart.
    server.SeedFile("banned-devices.txt", "");
    server.SeedFile("version.txt", "0");
    server.SeedFile("news.txt", "");
    server.SeedFile("discounts.txt", "&NO DISCOUNTS");
    server.SeedFile("donors.txt", "");
}

// The shop's entries as the menu scene lists them (name, price, required
// rank), so that what the menu offers is what this backend prices.
void SeedCatalogueFromTheMenu(backend::LocalBackend& server, const std::string& menuScene) {
    std::ifstream in(menuScene);
    // The last argument turns off exceptions: a missing file or broken JSON gives a value that is
    // not an object, and the function returns with the catalogue unchanged.
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) return;
    for (const auto& object : scene["objects"]) {
        if (!object.is_object() || !object.contains("components") || !object["components"].is_array()) continue;
        for (const auto& component : object["components"]) {
            if (!component.is_object() || component.value("type", "") != "MenuSkin") continue;
            // A component without "fields" or "skins" falls back to an empty array, so the loop
            // simply has nothing to do.
            const auto& skins = component.value("fields", nlohmann::json::object()).value("skins", nlohmann::json::array());
            for (const auto& skin : skins) {
                // A missing name defaults to null, which is not a string, so the entry is skipped
                // before skin["name"] is read below.
                if (!skin.is_object() || !skin.value("name", nlohmann::json()).is_string()) continue;
                const auto price = skin.value("price", nlohmann::json(0));
                // A price that is missing or not an integer becomes 0: 250 stays 250, while 12.5
                // or "250" gives 0. Entries are set again at each start, so the scene's values
                // replace those stored under the same name.
                server.SetCatalogueItem(skin["name"].get<std::string>(), price.is_number_integer() ? price.get<int32_t>() : 0,
                                        skin.value("requiredRank", std::string("0")));
            }
        }
    }
}

}  // namespace

// Returns 2 for a bad command line, 1 when the settings or the start fail, and 0 after the help
// text or a normal stop.
int main(int argc, char** argv) {
    std::string settingsPath = "config/deployment.dev.json";
    std::string database = "vayle-backend.db";
    // Marks the port as not given; 0 cannot do that because it asks for any free port.
    int port = -1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves `i` on to the value, so the loop does not then read it as an option. At the end of
        // the line it gives an empty string.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        } else if (arg == "--port") {
            auto n = plat::ParseInt32(next());
            if (!n || *n < 0 || *n > 65535) {
                std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
                return 2;
            }
            port = *n;
        } else if (arg == "--db") {
            database = next();
        } else if (arg == "--settings") {
            settingsPath = next();
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "Unknown option %s\n", arg.c_str());
            PrintHelp();
            return 2;
        }
    }
    auto load = game::LoadDeploymentSettings(settingsPath);
    if (!load.settings) {
        std::fprintf(stderr, "Cannot use %s: %s\n", settingsPath.c_str(), load.error.c_str());
        return 1;
    }
    // The client uses the same settings, so this makes sure they point at this machine before
    // their token is put to use here.
    if (!load.settings->BackendIsLoopback()) {
        std::fprintf(stderr, "The settings' backendBase is not a loopback address; refusing to serve it.\n");
        return 1;
    }
    // Without --port, listens where the settings send the client. An explicit 0 is kept, since
    // only a negative value means none was given.
    if (port < 0) port = plat::web::ParseUrl(load.settings->backendBase)->port;

    backend::LocalBackendOptions options;
    options.token = load.settings->token;
    options.database = database;
    options.port = port;
    options.allowedUserAgent = load.settings->userAgent;
    options.printRequests = verbose;
    // With recording on, each request would be kept in memory until the process ends.
    options.record = false;
    backend::LocalBackend server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "Cannot start: %s\n", error.c_str());
        return 1;
    }
    // The seeding writes to the database, which Start opens, so it cannot come earlier.
    SeedDefaultFiles(server);
    SeedCatalogueFromTheMenu(server, VAYLE_CONTENT_DIR "/Scenes/Menu.scene");
    std::printf("Listening on %s (database %s)\n", server.Origin().c_str(), database.c_str());
    // Output to a pipe or file is buffered, so without the flush a program waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    // Installed after start-up, so until here an interrupt ends the process in the default way;
    // from here on it leads to the orderly stop below.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();
    std::printf("Stopped.\n");
    return 0;
}
