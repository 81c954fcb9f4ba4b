/*
 * Builds JSON text by appending to one string, with a stack holding one flag per open container to
 * decide where commas go. Keys and values of every kind pass through BeforeValue first, which
 * writes the comma if one is due. Begin calls push a flag and End calls pop it, so they must pair
 * up. Key and String send their text through AppendEscaped, which leaves only ASCII.
 */
#include "protocol/AsciiJsonWriter.h"

#include "engine/render/Utf8.h"

namespace {

// Writes the low 16 bits, highest digit first; higher bits would be lost, so larger code points
// must be split beforehand.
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
        // The loop has no step of its own: DecodeUtf8 has to move i forward.
        const char32_t cp = eng::DecodeUtf8(utf8, i);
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

// In {"a":1,"b":2} the first Key finds the flag false and sets it, 1 follows its key without a
// comma, and the second Key finds the flag true and writes one. At the top level the stack is
// empty and nothing is separated.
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
    // Pushed after BeforeValue, so that the comma was judged by the parent's flag and the new
    // container starts without members.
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
