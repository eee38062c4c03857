#pragma once
// Per-world log with pluggable sinks. A redaction hook runs before any sink
// sees a line, so secrets registered with it never leave the process.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warn(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // Sinks get every line after redaction. Returns an index usable with RemoveSink.
    size_t AddSink(Sink sink);
    void RemoveSink(size_t index);
    void SetEchoToStderr(bool echo) { echoToStderr = echo; }

    // Any occurrence of `secret` in a logged line is replaced by "***".
    void AddSecret(std::string secret);

    // Lines kept in memory for tests and the developer console.
    const std::vector<LogLine>& Recorded() const { return recorded; }
    void SetRecording(bool on) { recording = on; }
    void ClearRecorded() { recorded.clear(); }
    bool Contains(LogLevel level, std::string_view fragment) const;

private:
    std::string Redact(std::string_view text) const;

    std::vector<Sink> sinks;
    std::vector<std::string> secrets;
    std::vector<LogLine> recorded;
    bool recording = true;
    bool echoToStderr = false;
};

}  // namespace plat
