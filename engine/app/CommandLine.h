#pragma once
// A small command-line parser: long flags, with or without one value, some also as one letter.
#include <map>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct FlagDef {
    std::string name;        ///< without the leading "--"
    std::string valueName;   ///< empty for a switch; e.g. "N", "DIR"
    std::string help;        ///< one line
    char letter = 0;         ///< also given as "-" and this letter ('h' for -h); 0 for none
};

class CommandLine {
public:
    explicit CommandLine(std::vector<FlagDef> flags) : m_Flags(std::move(flags)) {}

    /// Parses argv; false with Error() set on an unknown flag, a missing value or a stray word.
    bool Parse(int argc, const char* const* argv);
    [[nodiscard]] const std::string& Error() const { return m_Error; }

    [[nodiscard]] bool Has(const std::string& name) const { return m_Values.count(name) != 0; }
    [[nodiscard]] std::optional<std::string> Value(const std::string& name) const;
    /// The flag's value as a whole number in [min, max]; nullopt (Error() says why) for anything
    /// else: not a number, out of range, overflowing.
    [[nodiscard]] std::optional<long long> Integer(const std::string& name, long long min = 0,
                                                   long long max = std::numeric_limits<long long>::max());
    /// The flag's value as a finite number in [min, max]; "nan", "inf" and overflows are refused.
    [[nodiscard]] std::optional<double> Number(const std::string& name, double min = 0,
                                               double max = std::numeric_limits<double>::max());

    /// The usage text: one line a flag.
    [[nodiscard]] std::string Help(const std::string& program, const std::string& summary) const;

private:
    std::vector<FlagDef> m_Flags;
    std::map<std::string, std::string> m_Values;
    std::string m_Error;
};

}  // namespace eng
