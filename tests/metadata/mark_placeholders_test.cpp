/*
 * Checks the placeholder table that the help text is built from against the expander in mark_text.
 * Each documented token must expand to its help example or, when it has none, to some photo fact.
 * Token texts must be unique, and none may begin with another's text. The help lines must put
 * every example at one screen column, measured with DisplayWidth. ExamplePhoto holds the facts the
 * examples describe, and Expand runs each text through ExpandMarkText as text class 0 in Korean.
 */
#include "metadata/mark_placeholders.h"

#include <gtest/gtest.h>

#include <set>

#include "metadata/mark_text.h"
#include "platform/codepage.h"

namespace km::metadata {
namespace {

using platform::UiLanguage;

// The photo the help's examples describe.
PhotoInfo ExamplePhoto() {
    // Every fact a documented token reads is set here, so no token expands to nothing just because
    // its fact is absent.
    PhotoInfo info;
    info.dateTime = "2018:03:01 22:12:30";
    info.cameraMake = "Canon";
    info.cameraModel = "Canon EOS 5D";
    info.exposureDenominator = 60;
    info.apertureFNumber = 2.0;
    info.isoEquivalent = 100;
    info.focalLength = 50;
    info.lensMinFocal = 24;
    info.lensMaxFocal = 70;
    info.lensText = "EF24-70mm f/2.8 USM";
    info.lensRangeText = "24-70mm f/2.8";
    info.exposureBias = 0.3;
    return info;
}

// Korean matches the examples the first test compares against. Class 0 makes the expander read the
// given text rather than a predefined expression.
std::string Expand(std::string_view text) {
    return ExpandMarkText(text, 0, ExamplePhoto(), "/photos/IMG_0042.JPG", UiLanguage::Korean);
}

// Every documented token is one the expander knows: it turns into the help's own example
// (the Korean help's, whose dates agree with each other), or into a fact of the photo.
TEST(MarkPlaceholders, EveryDocumentedTokenExpands) {
    for (const Placeholder& p : kPlaceholders) {
        // Note rows are not tokens and have no expansion of their own. The note's example, a
        // factor after [E6], is checked after the loop.
        if (p.token == MarkToken::Note) continue;
        SCOPED_TRACE(p.text);
        const std::string example(p.example.In(UiLanguage::Korean));
        const std::string expanded = Expand(p.text);
        // A row with no example must still give some text, and must not echo its own token text,
        // which is what an unrecognised token does.
        if (!example.empty()) {
            EXPECT_EQ(expanded, example);
        } else {
            EXPECT_FALSE(expanded.empty());
            EXPECT_EQ(expanded.find(p.text), std::string::npos);
        }
    }
    // Case variants, the file stem and the line break are pinned here. [E8] keeps only IMG_0042
    // from /photos/IMG_0042.JPG, without folder or extension.
    EXPECT_EQ(Expand("[E2]|[E2C]|[E2S]|[E2-1]|[E2-1C]|[E2-1S]|[E8]|\\n"),
              "Canon EOS 5D|CANON EOS 5D|canon eos 5d|Canon|CANON|canon|IMG_0042|\n");
    // 50 mm times 3.92 is 196, printed with one decimal and the mm unit as [E6] prints it.
    EXPECT_EQ(Expand("[E6]*3.92"), "196.0mm");  // the note's example
}

TEST(MarkPlaceholders, TokensAreUniqueAndNoneIsAPrefixOfAnother) {
    std::set<MarkToken> tokens;
    for (const Placeholder& p : kPlaceholders) {
        if (p.token == MarkToken::Note) continue;
        EXPECT_TRUE(tokens.insert(p.token).second) << p.text;
        for (const Placeholder& q : kPlaceholders) {
            // If one token's text began with another's, the scanner could read the shorter token
            // followed by leftover text. Empty texts are excluded because every string starts with
            // one.
            const bool startsWithOther = &p != &q && !q.text.empty() && p.text.starts_with(q.text);
            EXPECT_FALSE(startsWithOther) << p.text << " " << q.text;
        }
    }
    // The count of distinct documented tokens must equal LineFeed's value plus one, so every
    // enumerator up to LineFeed has a row.
    EXPECT_EQ(tokens.size(), static_cast<std::size_t>(MarkToken::LineFeed) + 1);  // every token is documented
}

TEST(MarkPlaceholders, HelpLinesLineUpTheExamples) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
        SCOPED_TRACE(language == UiLanguage::Korean ? "Korean" : "English");
        const std::vector<std::string> lines = PlaceholderHelpLines(language);
        ASSERT_EQ(lines.size(), kPlaceholders.size());
        // The example opener differs by language, and its position marks where the example column
        // begins.
        const std::string open = language == UiLanguage::Korean ? "(예. " : "(Ex. ";
        std::set<std::size_t> exampleColumns;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            EXPECT_TRUE(line.starts_with("      ")) << line;
            EXPECT_NE(line.find(kPlaceholders[i].meaning.In(language)), std::string::npos) << line;
            const std::size_t at = line.find(open);
            // Widths are taken in display columns rather than bytes, so rows with two-column
            // Hangul meanings are measured the same way as ASCII rows.
            if (kPlaceholders[i].token != MarkToken::Note && at != std::string::npos)
                exampleColumns.insert(DisplayWidth(line.substr(0, at)));
        }
        // One distinct column means every example starts at the same screen position in this
        // language.
        EXPECT_EQ(exampleColumns.size(), 1u);
        // Six spaces of indent, the token padded to seven columns, then a colon and space: 6 + 7 +
        // 2 = 15 bytes before the meaning.
        EXPECT_EQ(lines.front().substr(0, 15), "      [E1]   : ");
        EXPECT_EQ(lines.back().substr(0, 15), "      \\n     : ");
    }
    EXPECT_EQ(PlaceholderHelpLines(UiLanguage::English)[0].substr(15), "Shooting Date               (Ex. 2003-03-01)");
}

TEST(MarkPlaceholders, DisplayWidthCountsHangulTwice) {
    EXPECT_EQ(DisplayWidth("abc"), 3u);
    // Four syllables at two columns each plus one space: 4 × 2 + 1 = 9.
    EXPECT_EQ(DisplayWidth("촬영 날짜"), 9u);
    EXPECT_EQ(DisplayWidth(""), 0u);
}

}  // namespace
}  // namespace km::metadata
