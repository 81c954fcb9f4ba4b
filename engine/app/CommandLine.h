#pragma once
// A small command-line parser: long flags, with or without one value.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct FlagDef {
    std::string name;        ///< without the leading "--"
    std::string valueName;   ///< empty for a switch; e.g. "N", "DIR"
    std::string help;        ///< one line
};

class CommandLine {
public:
    explicit CommandLine(std::vector<FlagDef> flags) : m_Flags(std::move(flags)) {}

    /// Parses argv; false with Error() set on an unknown flag, a missing value or a stray word.
    bool Parse(int argc, const char* const* argv);
    [[nodiscard]] const std::string& Error() const { return m_Error; }

    [[nodiscard]] bool Has(const std::string& name) const { return m_Values.count(name) != 0; }
    [[nodiscard]] std::optional<std::string> Value(const std::string& name) const;
    /// The value as a number; nullopt (and Error() set) when absent or not a number.
    [[nodiscard]] std::optional<long long> Integer(const std::string& name);
    [[nodiscard]] std::optional<double> Number(const std::string& name);

    /// The usage text: one line a flag.
    [[nodiscard]] std::string Help(const std::string& program, const std::string& summary) const;

private:
    std::vector<FlagDef> m_Flags;
    std::map<std::string, std::string> m_Values;
    std::string m_Error;
};

}  // namespace eng
