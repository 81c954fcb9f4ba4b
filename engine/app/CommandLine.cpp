/*
 * Turns argv into a map from flag name to value text, checked against the flag definitions given
 * at construction. Parse fills the map and stops at the first bad argument, keeping what it stored
 * before that. The lookups then read the map, so they find nothing until Parse has run. Integer
 * and Number convert the stored text only when asked, so a malformed number passes Parse and is
 * reported through the same error string.
 */
#include "engine/app/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace eng {

bool CommandLine::Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
            // A short flag is rewritten to its long form, so "-h" goes on as "--help"; an arg
            // still two characters long matched no letter.
            for (const auto& f : m_Flags)
                if (f.letter == arg[1]) arg = "--" + f.name;
            if (arg.size() == 2) {
                m_Error = "unknown flag '" + arg + "'";
                return false;
            }
        }
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            m_Error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only: "--data-dir=a=b" gives the value "a=b", and "--data-dir="
        // gives an empty one.
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const FlagDef* def = nullptr;
        for (const auto& f : m_Flags)
            if (f.name == name) def = &f;
        if (!def) {
            m_Error = "unknown flag '--" + name + "'";
            return false;
        }
        if (def->valueName.empty()) {
            if (inlineValue) {
                m_Error = "flag '--" + name + "' takes no value";
                return false;
            }
            m_Values[name] = "";
            continue;
        }
        if (inlineValue) {
            m_Values[name] = *inlineValue;
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like, so "-5" can be a value; ++i keeps the
            // loop from reading it as a flag. A repeated flag keeps its last value.
            m_Values[name] = argv[++i];
        } else {
            m_Error = "flag '--" + name + "' needs a value " + def->valueName;
            return false;
        }
    }
    return true;
}

std::optional<std::string> CommandLine::Value(const std::string& name) const {
    auto it = m_Values.find(name);
    if (it == m_Values.end()) return std::nullopt;
    return it->second;
}

std::optional<long long> CommandLine::Integer(const std::string& name, long long min, long long max) {
    auto v = Value(name);
    // An absent flag gives nullopt without touching m_Error, unlike a bad value.
    if (!v) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v->c_str(), &end, 10);
    // strtoll skips leading blanks and stops at the first non-digit, so " 7" and "7x" need these
    // checks; empty text also ends at '\0'.
    if (v->empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(v->front()))) {
        m_Error = "flag '--" + name + "' needs a whole number, not '" + *v + "'";
        return std::nullopt;
    }
    if (errno == ERANGE || n < min || n > max) {
        m_Error = "flag '--" + name + "' needs a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not '" + *v + "'";
        return std::nullopt;
    }
    return n;
}

std::optional<double> CommandLine::Number(const std::string& name, double min, double max) {
    auto v = Value(name);
    if (!v) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double n = std::strtod(v->c_str(), &end);
    if (v->empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(v->front()))) {
        m_Error = "flag '--" + name + "' needs a number, not '" + *v + "'";
        return std::nullopt;
    }
    // NaN compares false with both bounds, so only isfinite stops it.
    if (errno == ERANGE || !std::isfinite(n) || n < min || n > max) {
        std::ostringstream range;
        range << min << " or more";
        if (max < std::numeric_limits<double>::max()) range << " and at most " << max;
        m_Error = "flag '--" + name + "' needs a finite number, " + range.str() + ", not '" + *v + "'";
        return std::nullopt;
    }
    return n;
}

std::string CommandLine::Help(const std::string& program, const std::string& summary) const {
    std::ostringstream out;
    out << summary << "\n\nUsage: " << program << " [flags]\n\nFlags:\n";
    for (const auto& f : m_Flags) {
        std::string left = std::string(f.letter ? "  -" + std::string(1, f.letter) + ", --" : "  --") + f.name +
                           (f.valueName.empty() ? "" : " " + f.valueName);
        // Help texts start at column 26; longer flags push theirs two spaces further.
        if (left.size() < 26) left.resize(26, ' ');
        else left += "  ";
        out << left << f.help << "\n";
    }
    return out.str();
}

}  // namespace eng
