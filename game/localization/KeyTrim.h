#pragma once
// The trim a text label applies to its key: ASCII white space, the no-break space, the ideographic
// space and the byte-order mark at either end. The table exporter refuses keys it would change.
#include <array>
#include <string>
#include <string_view>

namespace keytrim {

inline constexpr std::array<std::string_view, 9> kSpaces = {
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE3\x80\x80",  // U+3000 ideographic space
    "\xEF\xBB\xBF",  // U+FEFF byte-order mark (editors leave it at the start of pasted keys)
    " ", "\t", "\n", "\r", "\v", "\f",
};

inline bool CutSpaceAtFront(std::string_view& s) {
    for (std::string_view sp : kSpaces) {
        if (s.substr(0, sp.size()) == sp) {
            s.remove_prefix(sp.size());
            return true;
        }
    }
    return false;
}

inline bool CutSpaceAtBack(std::string_view& s) {
    for (std::string_view sp : kSpaces) {
        if (s.size() >= sp.size() && s.substr(s.size() - sp.size()) == sp) {
            s.remove_suffix(sp.size());
            return true;
        }
    }
    return false;
}

inline std::string Trim(std::string_view text) {
    while (CutSpaceAtFront(text)) {
    }
    while (CutSpaceAtBack(text)) {
    }
    return std::string(text);
}

}  // namespace keytrim
