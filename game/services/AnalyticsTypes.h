#pragma once
// What an analytics event carries, and the two outside services the events go to: the analytics
// service (typed parameters) and the social SDK (app events). Game code reaches them only through
// WatermelonEvent and AnalyticsSDKManager.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

/// A parameter value as game code gives it. `std::monostate` stands for a value of a kind the
/// services cannot take (it goes out as the text "error").
using AnalyticsValue = std::variant<int, std::string, float, double, std::int64_t, bool, std::monostate>;

/// An event's parameters, in the order they were added (the order they go out in).
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

/// The double that a float's shortest decimal text reads as: 0.1f becomes 0.1, not 0.100000001.
inline double FloatAsDouble(float f) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, f);
    if (ec != std::errc()) return f;
    *end = '\0';
    return std::strtod(text, nullptr);
}

/// One typed parameter of the analytics service: an integer, a double or a text.
struct AnalyticsParameter {
    enum class Kind { Integer, Double, String };
    std::string name;
    Kind kind = Kind::String;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;

    static AnalyticsParameter Integer(std::string name, std::int64_t v) { return {std::move(name), Kind::Integer, v, 0, {}}; }
    static AnalyticsParameter Double(std::string name, double v) { return {std::move(name), Kind::Double, 0, v, {}}; }
    static AnalyticsParameter String(std::string name, std::string v) { return {std::move(name), Kind::String, 0, 0, std::move(v)}; }
};

/// The analytics service.
class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    /// Checks (and fixes where it can) what the service needs; `done` gets true when it is available
    /// and a short status text. `done` may run on any thread, at once or later.
    virtual void CheckAndFixDependenciesAsync(std::function<void(bool available, std::string status)> done) = 0;
    /// Logs an event by name alone.
    virtual void LogEvent(const std::string& name) = 0;
    /// Logs an event with its typed parameters.
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
    /// Logs an event with one text parameter.
    virtual void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) = 0;
};

/// The social SDK that receives the same events as app events.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    /// Starts the SDK; `onInitComplete` runs when it has finished (on any thread, at once or later).
    virtual void Init(std::function<void()> onInitComplete) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    /// Logs an app event with no value to sum; `parameters` is null for an event without any.
    virtual void LogAppEvent(const std::string& name, const AnalyticsParams* parameters) = 0;
};
