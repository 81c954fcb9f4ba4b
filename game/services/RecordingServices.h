#pragma once
// The analytics service and social SDK of this game: each event becomes one line
//   {"time": "...Z", "destination": "analytics" | "social", "name": "...",
//    "parameters": [{"name": "...", "type": "...", "value": ...}, ...]}
// handed to a recorder (the events file, the collector or nothing) and to the `--events` mirror.
#include <memory>
#include <string>
#include <vector>

#include "game/services/AnalyticsTypes.h"
#include "game/services/EventLog.h"

class RecordingAnalyticsService final : public IAnalyticsService {
public:
    explicit RecordingAnalyticsService(std::shared_ptr<IEventRecorder> recorder) : m_Recorder(std::move(recorder)) {}
    /// Needs nothing: available at once.
    void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
    void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) override;

private:
    std::shared_ptr<IEventRecorder> m_Recorder;
};

class RecordingSocialSdk final : public ISocialSdk {
public:
    explicit RecordingSocialSdk(std::shared_ptr<IEventRecorder> recorder) : m_Recorder(std::move(recorder)) {}
    /// Ready at once; `onInitComplete` runs before Init returns.
    void Init(std::function<void()> onInitComplete) override;
    [[nodiscard]] bool IsInitialized() const override { return m_Inited; }
    /// Nothing to record: the game sends its own activation event.
    void ActivateApp() override {}
    void LogAppEvent(const std::string& name, const AnalyticsParams* parameters) override;

private:
    std::shared_ptr<IEventRecorder> m_Recorder;
    bool m_Inited = false;
};

/// The recorder the settings ask for: "analytics_provider" "local" (events.jsonl in the data
/// folder, the default), "http" (batches to "analytics_url"), "off". An unknown provider, or
/// "http" without an address, records nothing, with a log line.
std::shared_ptr<IEventRecorder> MakeEventRecorderFromSettings();
