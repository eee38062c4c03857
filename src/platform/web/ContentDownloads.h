#pragma once
// Content packages fetched by label. A package is a manifest, "<label>.json":
//   {"files": [{"path": "Assets/Scenes/Levels/Entity Test.scene",
//               "bytes": 42015, "sha256": "<64 hex digits>"}]}
// beside its files, in a directory or under an http(s) address of our own
// content server. Every file is checked against its size and SHA-256 before
// anything of the package is used; a package with one bad file installs
// nothing. Installed files are JSON content and go into the world's asset
// cache under their content paths.
//
// The world finds its service through the state `ContentEnvironment`; with
// none set, everything is taken to be installed already (the headless
// backend): a download is done and succeeded at once with no bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/WorldSystem.h"

namespace plat {
class World;
}

namespace plat::web {

class HttpRequest;

struct DownloadStatus {
    std::int64_t totalBytes = 0;
    std::int64_t downloadedBytes = 0;
};

// One running download. Its state changes only inside the service's pump.
class ContentDownload {
public:
    virtual ~ContentDownload() = default;
    virtual bool IsDone() const = 0;
    // False once the service dropped the download (released, or the world
    // that ran it went away).
    virtual bool IsValid() const = 0;
    virtual bool Succeeded() const = 0;
    virtual float PercentComplete() const = 0;  // 0..1
    virtual DownloadStatus GetDownloadStatus() const = 0;
    virtual const std::string& ErrorText() const = 0;  // empty unless failed
};

class ContentDownloadService {
public:
    virtual ~ContentDownloadService() = default;
    virtual std::shared_ptr<ContentDownload> DownloadDependencies(const std::string& label) = 0;
    // Stops tracking the download; a running one is abandoned, nothing of
    // it is installed.
    virtual void Release(const std::shared_ptr<ContentDownload>& download) = 0;
};

// Where the content comes from: an http(s) address, or a directory.
struct ContentSource {
    std::string baseUrl;    // "https://host/packages" (http only to loopback)
    std::string directory;  // used when baseUrl is empty
    std::size_t bytesPerFrame = 256 * 1024;  // directory reads, for byte progress
    std::size_t maxFileBytes = std::size_t{64} << 20;
};

// Per world: the service its downloads go through (set by the client from its
// options, and by tests). Null: the headless backend.
struct ContentEnvironment {
    std::shared_ptr<ContentDownloadService> service;
};

// The world's service: the environment's, or the headless one.
ContentDownloadService& ContentDownloads(World& world);

// The real backend: fetches packages from a source and installs them into
// `world`'s assets. Pumps itself once per frame before the routines.
class PackageDownloads final : public ContentDownloadService, public WorldSystem {
public:
    PackageDownloads(World& world, ContentSource source);
    ~PackageDownloads() override;
    PackageDownloads(const PackageDownloads&) = delete;
    PackageDownloads& operator=(const PackageDownloads&) = delete;

    std::shared_ptr<ContentDownload> DownloadDependencies(const std::string& label) override;
    void Release(const std::shared_ptr<ContentDownload>& download) override;
    void OnBeforeRoutines() override { Pump(); }
    void Pump();

private:
    struct Job;
    World& world;
    ContentSource source;
    std::vector<std::shared_ptr<Job>> jobs;
};

// A package path is relative, without "." or ".." steps, of letters, digits,
// spaces and "._-=()/".
bool IsSafePackagePath(const std::string& path);
// Lower-case hex SHA-256 of `bytes`.
std::string Sha256Hex(const std::string& bytes);

}  // namespace plat::web
