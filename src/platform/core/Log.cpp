/*
 * Turns each message into one redacted LogLine and passes that same line to stderr, to the sinks
 * in index order and last to the in-memory record. Contains therefore searches redacted text, and
 * a secret covers only the lines written after it was added.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace plat {

namespace {
constexpr size_t kMaxRecorded = 20000;
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, Redact(text)};
    if (echoToStderr) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.text.c_str());
    for (auto& sink : sinks)
        if (sink) sink(line);
    if (recording) {
        // Drops the oldest 10000 lines in one go at the limit, so the costly shift of the vector
        // comes once per 10000 writes and not on each one.
        if (recorded.size() >= kMaxRecorded) recorded.erase(recorded.begin(), recorded.begin() + kMaxRecorded / 2);
        recorded.push_back(std::move(line));
    }
}

size_t Log::AddSink(Sink sink) {
    sinks.push_back(std::move(sink));
    return sinks.size() - 1;
}

void Log::RemoveSink(size_t index) {
    // Emptied, not erased, so the indices AddSink gave out earlier still fit; Write skips empty
    // slots.
    if (index < sinks.size()) sinks[index] = nullptr;
}

void Log::AddSecret(std::string secret) {
    // An empty secret would match at every position and keep the loop in Redact running forever.
    if (!secret.empty()) secrets.push_back(std::move(secret));
}

bool Log::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& line : recorded)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::string Log::Redact(std::string_view text) const {
    std::string out(text);
    for (const auto& secret : secrets) {
        size_t pos = 0;
        while ((pos = out.find(secret, pos)) != std::string::npos) {
            out.replace(pos, secret.size(), "***");
            // Steps past the inserted text, so a secret such as "*" cannot match its own
            // replacement again.
            pos += 3;
        }
    }
    return out;
}

}  // namespace plat
