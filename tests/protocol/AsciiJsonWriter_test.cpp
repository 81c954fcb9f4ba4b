// The ASCII-only JSON writer: escapes of every kind of character, and compact members in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/AsciiJsonWriter.h"

namespace {

TEST(AsciiJsonWriter, EscapesEverythingOutsidePrintableAscii) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"plain ASCII ~!/", "plain ASCII ~!/"},
        {"\"\\", R"(\"\\)"},
        {"\n\r\t\f\b", R"(\n\r\t\f\b)"},
        {std::string("\x01\x1F\x7F", 3), R"(\u0001\u001F\u007F)"},
        {std::string("a\0b", 3), R"(a\u0000b)"},
        {"\xC3\xA9\xC3\xBF", R"(\u00E9\u00FF)"},                 // é ÿ: upper-case digits
        {"\xE7\x8E\x8B\xE0\xB8\x81", R"(\u738B\u0E01)"},         // 王 ก
        {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},                  // 😀: two UTF-16 units
        {"\xF4\x8F\xBF\xBF", R"(\uDBFF\uDFFF)"},                  // U+10FFFF
        {"\xFF", R"(\uFFFD)"},                                    // not UTF-8
        {"\xC3", R"(\uFFFD)"},                                    // cut short
        {"\xC0\xAF", R"(\uFFFD\uFFFD)"},                          // overlong '/'
        {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},                // a surrogate in UTF-8
    };
    for (const Case& c : cases) {
        std::string out;
        AsciiJsonWriter::AppendEscaped(out, c.in);
        EXPECT_EQ(out, c.out) << "for " << c.out;
    }
}

TEST(AsciiJsonWriter, WritesCompactMembersInOrder) {
    AsciiJsonWriter w;
    w.BeginObject();
    w.Key("b");
    w.Int(-7);
    w.Key("a");
    w.BeginArray();
    w.String("x");
    w.Null();
    w.BeginObject();
    w.EndObject();
    w.EndArray();
    w.Key("c");
    w.BeginArray();
    w.EndArray();
    w.EndObject();
    EXPECT_EQ(w.Text(), R"({"b":-7,"a":["x",null,{}],"c":[]})");
}

}  // namespace
