// The name rules the game and the leaderboard service share.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NameRules.h"
#include "engine/render/Utf8.h"

using namespace eng;

// Order matters in the cleaning: characters that cannot be shown go first, then the name is cut,
// then trimmed. With 23 letters, two spaces and "tail", the cut at 24 leaves one space at the end,
// which the trim removes to give 23.
TEST(NameRules, CleanNameRemovesWhatCannotBeShownAndCutsToTheKeptLength) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    const std::string long60(60, 'x');
    // The first input gives its length of 13 because it holds a NUL in the middle.
    const Case cases[] = {
        {"tab, line feed, NUL, DEL, C1", std::string("An\tn\nLee\0\x7f\xc2\x85!", 13), "AnnLee!"},
        {"right-to-left override (the name would read backwards)", "\u202Egnp.exe", "gnp.exe"},
        {"marks, embeddings and isolates", "\u200F\u202Bمحمد\u202C\u2067x\u2069\u061C", "محمدx"},
        {"spaces around", "   Kiwi \u3000 ", "Kiwi"},
        {"emoji kept whole", "🍉 Melon", "🍉 Melon"},
        {"malformed bytes", "a\xff" "b", "a\uFFFDb"},
        {"over-long: 24 code points", long60, std::string(24, 'x')},
        {"over-long four-byte characters never split", std::string(20, 'a') + "🍉🍉🍉🍉🍉🍉",
         std::string(20, 'a') + "🍉🍉🍉🍉"},
        {"cut then trimmed", std::string(23, 'k') + "  tail", std::string(23, 'k')},
    };
    for (const Case& c : cases) {
        const std::string cleaned = CleanName(c.in);
        EXPECT_EQ(cleaned, c.out) << c.what;
        // The limit counts code points, not bytes: 20 letters and four emoji are 24 code points
        // but 36 bytes.
        EXPECT_LE(Utf8Length(cleaned), kMaxNameCodePoints) << c.what;
        EXPECT_EQ(CleanName(cleaned), cleaned) << c.what << ": cleaning twice changes nothing";
    }
}

TEST(NameRules, NamesThatShowNothingAreTold) {
    for (const char* name : {"", "   ", "\u200B", "\u200B\u200C\u200D\u2060\uFEFF", "\u3164\u3164", "\uFE0F", "\u00AD"})
        EXPECT_TRUE(IsInvisibleName(name)) << name;
    // One visible character is enough, even between zero-width ones.
    for (const char* name : {"a", "\u200Bb\u200B", "🍉", "ด่าน", "محمد", "."})
        EXPECT_FALSE(IsInvisibleName(name)) << name;
}
