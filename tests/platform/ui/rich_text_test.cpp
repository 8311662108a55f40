// Rich text: tags into styled runs; anything unmatched or unknown shows as typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "ui_test_util.h"

namespace engine::ui {
namespace {

constexpr Color kBase = Color::White();
constexpr Color kRed{1, 0, 0, 1};
// The named green is 128 of 255 and not full green, as in CSS; kHalfBlue gets its alpha the same
// way, from hex 80.
constexpr Color kGreen{0, 128.f / 255.f, 0, 1};
constexpr Color kHalfBlue{0, 0, 1, 128.f / 255.f};

// The defaults are the base style the parse test passes in, so a case spells out just what its
// tags change.
TextRun Styled(std::string text, bool bold = false, bool italic = false, Color color = kBase,
               int size = 14) {
  return TextRun{std::move(text), bold, italic, color, size};
}

struct RichCase {
  // Becomes part of the test's name, so it has to be unique and free of spaces and punctuation.
  const char* name;
  const char* text;
  std::vector<TextRun> runs;
};

class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, ParsesIntoRuns) {
  const RichCase& c = GetParam();
  // The lists must match in number and order too, so text of one style split into two runs fails.
  EXPECT_EQ(ParseRichText(c.text, Styled("")), c.runs);
}

// Tags need not nest: in OverlappingTags the bold closes while the italic is open, so 3 is italic
// alone. In OneOfTwoOpensMatched the close pairs with the nearer open, and the outer one is left
// as text. A refused tag leaves its close unmatched, so both show. The empty pair yields no run,
// and a and b join into one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTest,
    ::testing::Values(
        RichCase{"Plain", "Heal the tree", {Styled("Heal the tree")}}, RichCase{"Empty", "", {}},
        RichCase{"Bold", "a<b>b</b>c", {Styled("a"), Styled("b", true), Styled("c")}},
        RichCase{
            "NestedBoldItalic", "<b>x<i>y</i></b>", {Styled("x", true), Styled("y", true, true)}},
        RichCase{"HexColor", "<color=#FF0000>hot</color>", {Styled("hot", false, false, kRed)}},
        RichCase{"HexColorWithAlpha",
                 "<color=#0000ff80>dim</color>",
                 {Styled("dim", false, false, kHalfBlue)}},
        RichCase{
            "NamedColorAnyCase", "<color=Green>ok</color>", {Styled("ok", false, false, kGreen)}},
        RichCase{"QuotedColor", "<color=\"red\">r</color>", {Styled("r", false, false, kRed)}},
        RichCase{"Size",
                 "<size=40>Big</size> small",
                 {Styled("Big", false, false, kBase, 40), Styled(" small")}},
        RichCase{"InnermostColorWins",
                 "<color=red>a<color=green>b</color>c</color>",
                 {Styled("a", false, false, kRed), Styled("b", false, false, kGreen),
                  Styled("c", false, false, kRed)}},
        RichCase{"OverlappingTags",
                 "<b>1<i>2</b>3</i>",
                 {Styled("1", true), Styled("2", true, true), Styled("3", false, true)}},
        RichCase{"UnclosedOpenIsLiteral", "<b>loud", {Styled("<b>loud")}},
        RichCase{"StrayCloseIsLiteral", "soft</b>", {Styled("soft</b>")}},
        RichCase{"OneOfTwoOpensMatched", "<b><b>x</b>", {Styled("<b>"), Styled("x", true)}},
        RichCase{"UnknownTagIsLiteral", "<u>under</u>", {Styled("<u>under</u>")}},
        RichCase{"BadColorIsLiteral", "<color=#12>x</color>", {Styled("<color=#12>x</color>")}},
        RichCase{"BadSizeIsLiteral", "<size=0>x</size>", {Styled("<size=0>x</size>")}},
        RichCase{"AngleBracketsInText",
                 "3 < 4 and <<b>5</b>>",
                 {Styled("3 < 4 and <"), Styled("5", true), Styled(">")}},
        RichCase{"UnterminatedTag", "x <b", {Styled("x <b")}},
        RichCase{"EmptyPairLeavesNoRun", "a<b></b>b", {Styled("ab")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichText, StripRemovesOnlyMatchedTags) {
  // The last tag has no close, so it stays in the result.
  EXPECT_EQ(StripRichText("<b>Dose</b> <color=red>2</color> ml <i>"), "Dose 2 ml <i>");
}

using testing::UiTest;

TEST_F(UiTest, TextStyleAndRichFlagShapeItsRuns) {
  auto* text = world.Add<Text>("Label", canvas->transform());
  text->text = "<b>Ready</b>?";
  text->fontSize = 30;
  text->color = kRed;
  text->fontStyle = FontStyle::Italic;
  // The component's own fields are the base style: the italic comes from fontStyle and covers both
  // runs, while the tag adds bold to the first.
  EXPECT_EQ(text->runs(), (std::vector<TextRun>{Styled("Ready", true, true, kRed, 30),
                                                Styled("?", false, true, kRed, 30)}));
  EXPECT_EQ(text->displayedText(), "Ready?");
  // Clearing the flag is enough: the same string now shows its tags, without being set again.
  text->richText = false;
  EXPECT_EQ(text->displayedText(), "<b>Ready</b>?");
}

}  // namespace
}  // namespace engine::ui
