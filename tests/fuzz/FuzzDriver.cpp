// The fuzz targets' own runner, for builds without libFuzzer (the GCC debug
// and release builds that ctest runs): every file of the corpus folders,
// then a bounded number of mutated copies, each in a buffer of exactly its
// size so that a read past the end is a sanitizer report. It takes the same
// flags as a libFuzzer target (-runs=N, -max_len=N, -seed=N; others are
// ignored), so one test command serves both kinds of build. The mutations
// come from a fixed seed: a failure repeats on the next run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only there in a sanitizer build.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

// The input being run, written out when a sanitizer ends the process, so it
// can be replayed and kept in the corpus.
const std::vector<uint8_t>* running = nullptr;

void KeepCrashingInput() {
    if (!running) return;
    if (FILE* f = std::fopen("crash-input", "wb")) {
        std::fwrite(running->data(), 1, running->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "The input is in ./crash-input (%zu bytes)\n", running->size());
    }
}

using Bytes = std::vector<uint8_t>;

struct Random {
    uint64_t state;
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

// Bytes that tend to sit on a decoder's edges: lengths, counts, signs.
constexpr uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, '"', '{', '}', '[', ']', ':', ',', '&', '=', '%',
                              '|', '~', '<', '>', '/', '\\', '\n'};

void Mutate(Bytes& b, const std::vector<Bytes>& corpus, Random& r, size_t maxLen) {
    const int steps = 1 + static_cast<int>(r.Below(6));
    for (int i = 0; i < steps; ++i) {
        switch (r.Below(7)) {
            case 0:  // flip a bit
                if (!b.empty()) b[r.Below(b.size())] ^= static_cast<uint8_t>(1u << r.Below(8));
                break;
            case 1:  // an edge byte in place
                if (!b.empty()) b[r.Below(b.size())] = kEdges[r.Below(std::size(kEdges))];
                break;
            case 2:  // insert a byte
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.Below(b.size() + 1)),
                         r.Below(2) ? kEdges[r.Below(std::size(kEdges))] : static_cast<uint8_t>(r.Next()));
                break;
            case 3:  // cut a run
                if (!b.empty()) {
                    size_t at = r.Below(b.size());
                    size_t n = 1 + r.Below(std::min<size_t>(16, b.size() - at));
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
                }
                break;
            case 4:  // repeat a run
                if (!b.empty()) {
                    size_t at = r.Below(b.size());
                    size_t n = 1 + r.Below(std::min<size_t>(32, b.size() - at));
                    Bytes run(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.Below(b.size() + 1)), run.begin(), run.end());
                }
                break;
            case 5:  // splice with another input
                if (!corpus.empty()) {
                    const Bytes& other = corpus[r.Below(corpus.size())];
                    size_t keep = r.Below(b.size() + 1);
                    size_t from = r.Below(other.size() + 1);
                    b.resize(keep);
                    b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                }
                break;
            default:  // truncate
                b.resize(r.Below(b.size() + 1));
                break;
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

void Run(const Bytes& input) {
    running = &input;
    // A copy of exactly the input's size, so the sanitizer sees any overread.
    auto* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
    if (!input.empty()) std::memcpy(copy, input.data(), input.size());
    LLVMFuzzerTestOneInput(copy, input.size());
    std::free(copy);
}

bool Flag(std::string_view arg, std::string_view name, uint64_t& out) {
    if (!arg.starts_with(name)) return false;
    out = std::strtoull(std::string(arg.substr(name.size())).c_str(), nullptr, 10);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(KeepCrashingInput);
    uint64_t runs = 1000, maxLen = 4096, seed = 1;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (Flag(arg, "-runs=", runs) || Flag(arg, "-max_len=", maxLen) || Flag(arg, "-seed=", seed)) continue;
        if (arg.starts_with("-")) continue;  // a libFuzzer flag this runner has no use for
        std::filesystem::path path(arg);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const Bytes& input : corpus) Run(input);
    Run({});
    Random random{seed * 0x9E3779B97F4A7C15ull + 1};
    for (uint64_t i = 0; i < runs; ++i) {
        Bytes input = corpus.empty() ? Bytes{} : corpus[random.Below(corpus.size())];
        Mutate(input, corpus, random, maxLen);
        Run(input);
    }
    std::printf("%zu corpus inputs and %llu mutations ran\n", corpus.size(), static_cast<unsigned long long>(runs));
    return 0;
}
