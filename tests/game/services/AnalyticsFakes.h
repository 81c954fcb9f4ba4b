#pragma once
// Analytics service and social SDK that write down what reaches them, for the manager's tests.
#include <memory>
#include <string>
#include <vector>

#include "game/services/AnalyticsSDKManager.h"

namespace analyticstest {

struct Received {
    std::string destination;  ///< "analytics" or "social"
    std::string name;
    std::vector<AnalyticsParameter> typed;  ///< analytics: the parameters as the service got them
    bool byNameAlone = false;               ///< analytics: logged without an array
    bool withMap = false;                   ///< social: a parameter map came along
    AnalyticsParams map;                    ///< social: that map
    std::size_t logLinesBefore = 0;         ///< log lines written before it arrived
};

struct Journal {
    std::vector<Received> got;
    std::vector<std::string> log;  ///< every log line, "tag: message"
    std::function<void(bool, std::string)> dependencyAnswer;
    std::function<void()> socialAnswer;
    bool socialInited = false;

    [[nodiscard]] std::vector<std::string> Names(const std::string& destination) const {
        std::vector<std::string> out;
        for (const auto& r : got)
            if (r.destination == destination) out.push_back(r.name);
        return out;
    }
    [[nodiscard]] std::size_t LogCount(const std::string& needle) const {
        std::size_t n = 0;
        for (const auto& l : log)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
};

class FakeAnalytics final : public IAnalyticsService {
public:
    explicit FakeAnalytics(std::shared_ptr<Journal> j) : m_J(std::move(j)) {}
    void CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) override { m_J->dependencyAnswer = std::move(done); }
    void LogEvent(const std::string& name) override { m_J->got.push_back({"analytics", name, {}, true, false, {}, m_J->log.size()}); }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& p) override {
        m_J->got.push_back({"analytics", name, p, false, false, {}, m_J->log.size()});
    }
    void LogEvent(const std::string& name, const std::string& key, const std::string& value) override {
        m_J->got.push_back({"analytics", name, {AnalyticsParameter::String(key, value)}, false, false, {}, m_J->log.size()});
    }

private:
    std::shared_ptr<Journal> m_J;
};

class FakeSocial final : public ISocialSdk {
public:
    explicit FakeSocial(std::shared_ptr<Journal> j) : m_J(std::move(j)) {}
    void Init(std::function<void()> done) override { m_J->socialAnswer = std::move(done); }
    [[nodiscard]] bool IsInitialized() const override { return m_J->socialInited; }
    void ActivateApp() override {}
    void LogAppEvent(const std::string& name, const AnalyticsParams* p) override {
        m_J->got.push_back({"social", name, {}, false, p != nullptr, p ? *p : AnalyticsParams{}, m_J->log.size()});
    }

private:
    std::shared_ptr<Journal> m_J;
};

/// Puts the fakes in for the next AnalyticsSDKManager of this run.
inline std::shared_ptr<Journal> UseFakes() {
    auto j = std::make_shared<Journal>();
    AnalyticsSDKManager::SetServiceFactory([j] {
        AnalyticsSDKManager::Services s;
        s.analytics = std::make_unique<FakeAnalytics>(j);
        s.social = std::make_unique<FakeSocial>(j);
        return s;
    });
    return j;
}

}  // namespace analyticstest
