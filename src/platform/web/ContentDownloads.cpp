/*
 * Fetches content packages a step at a time and installs each one whole or not at all.
 * DownloadDependencies queues a Job, and Pump gives each unfinished job a turn: first the
 * manifest, then its files one after another, over HTTP or from a directory. Each file is compared
 * with its manifest entry as it completes, and only after the last one are they parsed as JSON and
 * put into the world's assets. Callers watch the shared Job through the ContentDownload interface,
 * and Fail ends a job from any step. With no service configured, a backend that reports success at
 * once is used instead.
 */
#include "platform/web/ContentDownloads.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/web/HttpClient.h"

namespace plat::web {

namespace {

// Everything is installed with the game: done at once, nothing to fetch.
class InstalledDownload final : public ContentDownload {
public:
    bool IsDone() const override { return true; }
    bool IsValid() const override { return true; }
    bool Succeeded() const override { return true; }
    float PercentComplete() const override { return 1; }
    DownloadStatus GetDownloadStatus() const override { return {}; }
    const std::string& ErrorText() const override { return none; }

private:
    // ErrorText returns a reference, so the empty text needs an object that lives as long as the
    // download.
    std::string none;
};

class InstalledContent final : public ContentDownloadService {
public:
    std::shared_ptr<ContentDownload> DownloadDependencies(const std::string&) override {
        return std::make_shared<InstalledDownload>();
    }
    void Release(const std::shared_ptr<ContentDownload>&) override {}
};

// A label becomes the manifest's file name, so it takes no dots or slashes: "level_1" passes,
// "../a" and an empty label do not.
bool IsSafeLabel(const std::string& label) {
    return !label.empty() && label.size() <= 100 && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Upper-case digits are refused because the text is later compared directly with Sha256Hex, which
// writes lower case.
bool IsHex64(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// Of the characters IsSafePackagePath lets through, four are escaped and slashes stay as
// separators. "Entity Test.scene" becomes "Entity%20Test.scene".
std::string PercentEncodePath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c == ' ' || c == '=' || c == '(' || c == ')') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

bool IsSafePackagePath(const std::string& path) {
    if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/') return false;
    std::size_t start = 0;
    // Checks each step between slashes. In "a//b" the second step is empty and refused; in "a/b"
    // start ends at 4, past the size of 3, which stops the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == ".." || step.front() == ' ') return false;
        start = end + 1;
    }
    return std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '_' || c == '-' || c == '=' || c == '(' || c == ')' || c == '/';
    });
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

ContentDownloadService& ContentDownloads(World& world) {
    auto& environment = world.State<ContentEnvironment>();
    if (environment.service) return *environment.service;
    return world.State<InstalledContent>();
}

// ---------------------------------------------------------------------------
// The real backend

struct PackageDownloads::Job final : public ContentDownload {
    struct File {
        std::string path;
        std::int64_t bytes = 0;
        std::string sha256;
        std::string data;
    };
    enum class Step { Manifest, Files, Done };

    std::string label;
    Step step = Step::Manifest;
    bool valid = true;
    bool succeeded = false;
    std::string error;
    std::vector<File> files;
    // Index into files of the one being read; below files.size() while step is Files.
    std::size_t current = 0;
    std::int64_t totalBytes = 0;
    std::int64_t finishedBytes = 0;  // of the files read completely
    std::int64_t currentBytes = 0;   // of the file being read
    std::shared_ptr<HttpRequest> request;
    std::ifstream reading;
    bool readingOpen = false;

    bool IsDone() const override { return step == Step::Done; }
    bool IsValid() const override { return valid; }
    bool Succeeded() const override { return succeeded; }
    float PercentComplete() const override {
        if (step == Step::Done) return succeeded ? 1.0f : 0.0f;
        // The total stays 0 until the manifest is taken, and for a package of empty files, so the
        // division is skipped.
        if (totalBytes <= 0) return 0;
        // With files of 100 and 300 bytes, halfway through the second this is (100 + 150) / 400 =
        // 0.625.
        return static_cast<float>(static_cast<double>(finishedBytes + currentBytes) / static_cast<double>(totalBytes));
    }
    DownloadStatus GetDownloadStatus() const override {
        if (step == Step::Manifest) return {};
        // A file longer than its manifest entry is refused only once it is read, so until then the
        // count is held at the total.
        return {totalBytes, std::min(totalBytes, finishedBytes + currentBytes)};
    }
    const std::string& ErrorText() const override { return error; }

    // The message is its own copy, so it survives clearing files even when a caller built it from
    // a path in there.
    void Fail(std::string text) {
        error = std::move(text);
        step = Step::Done;
        succeeded = false;
        finishedBytes = currentBytes = 0;  // nothing of a failed package counts
        files.clear();
        if (request) request->Abort();
        request.reset();
    }

    // Reads the manifest; all or nothing.
    bool TakeManifest(const std::string& text, std::size_t maxFileBytes) {
        Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object() || !json.contains("files") || !json["files"].is_array() ||
            json["files"].empty() || json["files"].size() > 1000)
            return false;
        std::vector<File> read;
        std::int64_t total = 0;
        for (const Json& entry : json["files"]) {
            if (!entry.is_object()) return false;
            auto path = entry.find("path");
            auto bytes = entry.find("bytes");
            auto sha = entry.find("sha256");
            if (path == entry.end() || !path->is_string() || bytes == entry.end() || !bytes->is_number_integer() ||
                sha == entry.end() || !sha->is_string())
                return false;
            File file{path->get<std::string>(), bytes->get<std::int64_t>(), sha->get<std::string>(), {}};
            if (!IsSafePackagePath(file.path) || !IsHex64(file.sha256) || file.bytes < 0 ||
                static_cast<std::uint64_t>(file.bytes) > maxFileBytes)
                return false;
            total += file.bytes;
            read.push_back(std::move(file));
        }
        // Members change only after every entry has passed, so a refused manifest leaves the job
        // as it was.
        files = std::move(read);
        totalBytes = total;
        return true;
    }

    // The file just read matches its manifest entry.
    bool CheckCurrent() const {
        const File& file = files[current];
        // The size is compared first, which spares the hash for a file of the wrong length.
        return static_cast<std::int64_t>(file.data.size()) == file.bytes && Sha256Hex(file.data) == file.sha256;
    }
};

PackageDownloads::PackageDownloads(World& w, ContentSource s) : world(w), source(std::move(s)) {
    world.AddSystem(this);
}

PackageDownloads::~PackageDownloads() {
    world.RemoveSystem(this);
    for (auto& job : jobs) {
        if (job->request) job->request->Abort();
        job->valid = false;
    }
}

std::shared_ptr<ContentDownload> PackageDownloads::DownloadDependencies(const std::string& label) {
    auto job = std::make_shared<Job>();
    job->label = label;
    // A bad label still returns a job, already done with an error, so callers have one way to see
    // failure; Pump skips it.
    if (!IsSafeLabel(label)) job->Fail("Unknown content label: " + label);
    jobs.push_back(job);
    return job;
}

// Matches by pointer; an unknown or already released download is ignored. step is left alone, so a
// download released midway never becomes done, and waiters need IsValid as well.
void PackageDownloads::Release(const std::shared_ptr<ContentDownload>& download) {
    auto it = std::find_if(jobs.begin(), jobs.end(), [&](const auto& job) { return job == download; });
    if (it == jobs.end()) return;
    if ((*it)->request) (*it)->request->Abort();
    (*it)->valid = false;
    jobs.erase(it);
}

void PackageDownloads::Pump() {
    const bool overHttp = !source.baseUrl.empty();
    auto url = [&](const std::string& path) { return source.baseUrl + "/" + PercentEncodePath(path); };
    auto file = [&](const std::string& path) { return source.directory + "/" + path; };
    for (auto& job : jobs) {
        // The manifest and the first file take separate turns. TakeManifest refuses an empty list,
        // so files[0] exists when the Files step begins.
        if (job->step == Job::Step::Manifest) {
            const std::string manifest = job->label + ".json";
            std::string text;
            if (overHttp) {
                if (!job->request) job->request = world.State<HttpClient>().Get(url(manifest));
                if (!job->request->Done()) continue;
                // Moving the request out leaves job->request null, which is what makes the next
                // step start a fresh Get.
                auto request = std::move(job->request);
                // Success alone is not enough, since HttpClient also reports success for 204 or an
                // unfollowed redirect. With no error text the status is worded instead, as in "204
                // HTTP Error".
                if (request->Result() != HttpResult::Success || request->Status() != 200) {
                    job->Fail("Package list could not be fetched: " +
                              (request->Error().empty() ? StatusErrorText(request->Status()) : request->Error()));
                    continue;
                }
                text = request->Text();
            } else {
                std::ifstream in(file(manifest), std::ios::binary);
                if (!in) {
                    job->Fail("Package list not found: " + manifest);
                    continue;
                }
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            if (!job->TakeManifest(text, source.maxFileBytes)) {
                job->Fail("Package list is malformed: " + manifest);
                continue;
            }
            job->step = Job::Step::Files;
            continue;
        }
        if (job->step != Job::Step::Files) continue;
        auto& current = job->files[job->current];
        bool complete = false;
        if (overHttp) {
            if (!job->request) job->request = world.State<HttpClient>().Get(url(current.path));
            job->currentBytes = static_cast<std::int64_t>(job->request->DownloadedBytes());
            if (!job->request->Done()) continue;
            auto request = std::move(job->request);
            if (request->Result() != HttpResult::Success || request->Status() != 200) {
                job->Fail("Package file could not be fetched: " + current.path);
                continue;
            }
            current.data = request->Text();
            complete = true;
        } else {
            if (!job->readingOpen) {
                job->reading = std::ifstream(file(current.path), std::ios::binary);
                job->readingOpen = true;
                if (!job->reading) {
                    job->Fail("Package file not found: " + current.path);
                    continue;
                }
            }
            // One chunk per turn. At the default 262144 a 42015-byte file ends in one turn, as the
            // short read sets eof; a file of exactly 262144 bytes needs a second, empty read to
            // reach it.
            std::string chunk(source.bytesPerFrame, '\0');
            job->reading.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.resize(static_cast<std::size_t>(job->reading.gcount()));
            current.data += chunk;
            job->currentBytes = static_cast<std::int64_t>(current.data.size());
            if (current.data.size() > source.maxFileBytes) {
                job->Fail("Package file is too large: " + current.path);
                continue;
            }
            complete = job->reading.eof();
            if (complete) {
                job->reading = std::ifstream();
                job->readingOpen = false;
            }
        }
        if (!complete) continue;
        if (!job->CheckCurrent()) {
            job->Fail("Package file failed its checksum: " + current.path);
            continue;
        }
        // Moves the file's bytes from the running count to the finished one; without the reset of
        // currentBytes they would count twice.
        job->finishedBytes += current.bytes;
        job->currentBytes = 0;
        if (++job->current < job->files.size()) continue;
        // Every file checked: only now is anything of the package used.
        std::vector<std::pair<std::string, Json>> parsed;
        // Parses all files before installing one. The loop stops at the first bad file, so
        // parsed.size() is its index: if the second of three fails, one is parsed and files[1] is
        // named.
        for (auto& f : job->files) {
            Json json = Json::parse(f.data, nullptr, false);
            if (json.is_discarded()) break;
            parsed.emplace_back(f.path, std::move(json));
        }
        if (parsed.size() != job->files.size()) {
            job->Fail("Package file is not content: " + job->files[parsed.size()].path);
            continue;
        }
        for (auto& [path, json] : parsed) world.GetAssets().PutJson(path, std::move(json));
        // Frees the raw bytes; the byte counts stay, so the status still shows the full total.
        job->files.clear();
        job->succeeded = true;
        job->step = Job::Step::Done;
    }
}

}  // namespace plat::web
