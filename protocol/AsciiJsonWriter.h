#pragma once
// A small writer of compact JSON whose bytes are plain ASCII, for texts whose exact bytes matter:
// the bodies sent to the leaderboard service and the stored personal record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Builds one JSON text member by member, with no spaces or line breaks, in the order written.
///
/// Strings are taken as UTF-8. The quote and the backslash get a backslash; line feed, carriage
/// return, tab, form feed and backspace are written as \n \r \t \f \b; every other character outside
/// 32..126 is written as \u and four upper-case hexadecimal digits of each UTF-16 code unit, so a
/// character beyond U+FFFF travels as two escapes. A byte that is not part of valid UTF-8 is written
/// as U+FFFD.
///
/// The calls must form valid JSON (a Key before each value inside an object); the writer does not
/// check it.
class AsciiJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    /// The name of the next member of the current object.
    void Key(std::string_view name);
    void String(std::string_view utf8);
    void Int(int64_t value);
    void Null();

    /// The text written so far.
    [[nodiscard]] const std::string& Text() const { return m_Out; }

    /// Appends `utf8` to `out` as the inside of a JSON string (no quotes), escaped as above.
    static void AppendEscaped(std::string& out, std::string_view utf8);

private:
    void BeforeValue();

    std::string m_Out;
    std::vector<bool> m_HasMember;  ///< per open container: something was written in it already
    bool m_AfterKey = false;
};
