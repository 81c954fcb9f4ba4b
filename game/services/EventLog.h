#pragma once
// Where analytics lines end up on this machine: one JSON object per line, written by the analytics
// service and the social SDK of our own (RecordingServices.h) and handed to a recorder chosen by
// the settings, and to the mirror of `--events` as well.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

/// One event line; its keys keep the order they were written in.
using EventLine = nlohmann::ordered_json;

/// Takes finished event lines. Never throws; failures are logged.
class IEventRecorder {
public:
    virtual ~IEventRecorder() = default;
    virtual void Record(const EventLine& line) = 0;
};

/// Records nothing (analytics switched off).
class NullEventRecorder final : public IEventRecorder {
public:
    void Record(const EventLine&) override {}
};

/// Appends each line to a file, flushed per line. When the file grows past `maxBytes` it becomes
/// "<name>.1<ext>" (replacing the older one) and a fresh file starts.
class LocalEventFile final : public IEventRecorder {
public:
    LocalEventFile(std::filesystem::path file, std::size_t maxBytes);
    void Record(const EventLine& line) override;
    [[nodiscard]] const std::filesystem::path& File() const { return m_File; }
    [[nodiscard]] std::filesystem::path RotatedFile() const;

private:
    std::filesystem::path m_File;
    std::size_t m_MaxBytes;
    bool m_Reported = false;  // one log line per run for a file that cannot be written
};

/// Posts lines in batches to a collector: {"events": [line, ...]} as JSON over the HTTP client.
/// Lines wait in an outbox file until the collector has taken them, so they survive a collector
/// that is away and a restart of the game; the outbox keeps at most `maxBytes`, the oldest lines
/// going first. A batch goes out once `batchSize` lines wait; after a failure the next try waits
/// `retrySeconds` and the next line.
class HttpEventBatches final : public IEventRecorder {
public:
    HttpEventBatches(std::string url, std::filesystem::path outbox, std::size_t batchSize, std::size_t maxBytes,
                     double retrySeconds = 30);
    void Record(const EventLine& line) override;
    /// Sends what waits now, whatever its size (unless a batch is on its way or a retry is due later).
    void Flush();
    [[nodiscard]] std::size_t Waiting() const;
    [[nodiscard]] bool Sending() const;

    struct State;

private:
    std::shared_ptr<State> m_State;
};

/// The copy of every line that `--events FILE|-` asks for. Process-wide.
class EventMirror {
public:
    /// "-" is standard output. False (nothing mirrored) when the file cannot be opened.
    static bool Open(const std::string& target);
    static void Close();
    static void Write(const EventLine& line);
    [[nodiscard]] static bool IsOpen();
};
