#include "protocol/AsciiJsonWriter.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

/// Decodes the UTF-8 sequence at `text[i]`, moving `i` past it. Overlong forms, surrogates, values
/// above U+10FFFF and broken sequences give U+FFFD for their first byte.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) { length = 2; cp = b0 & 0x1F; minimum = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { length = 3; cp = b0 & 0x0F; minimum = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { length = 4; cp = b0 & 0x07; minimum = 0x10000; }
    else {
        ++i;
        return kReplacement;
    }
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<size_t>(length);
    return cp;
}

void AppendUnit(std::string& out, unsigned unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

}  // namespace

void AsciiJsonWriter::AppendEscaped(std::string& out, std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, i);
        switch (cp) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\f': out += "\\f"; continue;
            case U'\b': out += "\\b"; continue;
            default: break;
        }
        if (cp >= 32 && cp <= 126) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            AppendUnit(out, static_cast<unsigned>(cp));
        } else {
            const char32_t v = cp - 0x10000;
            AppendUnit(out, 0xD800 + static_cast<unsigned>(v >> 10));
            AppendUnit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        }
    }
}

void AsciiJsonWriter::BeforeValue() {
    if (m_AfterKey) {
        m_AfterKey = false;
        return;
    }
    if (!m_HasMember.empty()) {
        if (m_HasMember.back()) m_Out += ',';
        m_HasMember.back() = true;
    }
}

void AsciiJsonWriter::BeginObject() {
    BeforeValue();
    m_Out += '{';
    m_HasMember.push_back(false);
}

void AsciiJsonWriter::EndObject() {
    m_Out += '}';
    if (!m_HasMember.empty()) m_HasMember.pop_back();
}

void AsciiJsonWriter::BeginArray() {
    BeforeValue();
    m_Out += '[';
    m_HasMember.push_back(false);
}

void AsciiJsonWriter::EndArray() {
    m_Out += ']';
    if (!m_HasMember.empty()) m_HasMember.pop_back();
}

void AsciiJsonWriter::Key(std::string_view name) {
    BeforeValue();
    m_Out += '"';
    AppendEscaped(m_Out, name);
    m_Out += "\":";
    m_AfterKey = true;
}

void AsciiJsonWriter::String(std::string_view utf8) {
    BeforeValue();
    m_Out += '"';
    AppendEscaped(m_Out, utf8);
    m_Out += '"';
}

void AsciiJsonWriter::Int(int64_t value) {
    BeforeValue();
    m_Out += std::to_string(value);
}

void AsciiJsonWriter::Null() {
    BeforeValue();
    m_Out += "null";
}
