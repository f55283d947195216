// The panel's plain code: record decoding, the LCD model's repaint rules,
// the composition of the LCD picture, the keypad table and its gating.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ButtonFrame.h"
#include "DialogUnits.h"
#include "FrameLines.h"
#include "GlyphLayout.h"
#include "KeyTable.h"
#include "LcdModel.h"
#include "LcdPicture.h"
#include "LcdRecord.h"
#include "LcdRecordChecks.h"
#include "PanelLayout.h"
#include "RecordBuilder.h"
#include "SoftKeyLabels.h"

using namespace tavopanel;
using tavopanel_test::RecordBuilder;

namespace {

// The model takes the indicators and the display text through separate calls. Both are made here
// so that a scene built from the result reflects the whole record.
LcdModel ModelOf(const RecordBuilder &record)
{
    LcdModel model;
    model.UpdateIndicators(record.data());
    model.SetDisplayText(RecordDisplayText(record.data()));
    return model;
}

// The box must match exactly, so a hit also proves the position. A text drawn in a shrunken box is
// not found under the full box, and an empty result means that no text has this rectangle.
std::vector<LcdStep> TextsIn(const LcdScene &scene, const PixelRect &box)
{
    std::vector<LcdStep> found;
    for (const LcdStep &step : scene) {
        if (step.kind == LcdStep::Kind::Text && step.rect == box)
            found.push_back(step);
    }
    return found;
}

// Compares the top left corner and ignores the size. The bitmap numbers come back in drawing
// order, so a test can also see that nothing else was drawn at the same place.
std::vector<int> BitmapsAt(const LcdScene &scene, int x, int y)
{
    std::vector<int> found;
    for (const LcdStep &step : scene) {
        if (step.kind == LcdStep::Kind::Bitmap && step.rect.left == x && step.rect.top == y) {
            found.push_back(step.bitmap);
        }
    }
    return found;
}

// The colour the picture gives a pixel: the last fill that covers it.
LcdColour PixelColour(const LcdScene &scene, int x, int y)
{
    // Stays Background where no fill covers the pixel. Texts and bitmaps are ignored, so the
    // result describes frames and areas, not what is written on them.
    LcdColour colour = LcdColour::Background;
    for (const LcdStep &step : scene) {
        // Right and bottom edges are exclusive: a fill from 2 to 6 covers pixels 2, 3, 4 and 5.
        // The frame tests below depend on this to the pixel.
        if (step.kind == LcdStep::Kind::Fill && x >= step.rect.left && x < step.rect.right &&
            y >= step.rect.top && y < step.rect.bottom) {
            colour = step.colour;
        }
    }
    return colour;
}

// The box is 39 pixels wide and 21 high, from row 2 to row 22. The index selects the left edge
// from kStatusBoxLefts, which the caller must keep within the table.
PixelRect StatusBox(int index)
{
    return {kStatusBoxLefts[index], 2, kStatusBoxLefts[index] + 39, 23};
}

} // namespace

// ------------------------------------------------------------ the record

TEST(LcdRecordTest, TagAndDisplayTextStopAtNul)
{
    RecordBuilder record;
    record.Text("  -1.5");
    EXPECT_TRUE(IsDisplayRecord(record.data()));
    EXPECT_EQ(RecordDisplayText(record.data()), "  -1.5      ");
    // The text starts at byte 5, so byte 9 is its fifth character, the point. A NUL there leaves
    // the two blanks, the minus and the 1.
    record.Set(9, '\0');
    EXPECT_EQ(RecordDisplayText(record.data()), "  -1");
    // With a NUL in byte 0 the tag is empty, whatever follows it.
    record.Set(0, '\0');
    EXPECT_EQ(RecordTag(record.data()), "");
    EXPECT_FALSE(IsDisplayRecord(record.data()));
}

TEST(LcdRecordTest, OnlyThePosiTagIsADisplayRecord)
{
    // The near misses differ in the last letter, in case or in the first letter, so the match has
    // to be exact and case-sensitive.
    for (const char *tag : {"pos ", "Posi", "posx", "xosi"}) {
        RecordBuilder record;
        record.Tag(tag);
        EXPECT_FALSE(IsDisplayRecord(record.data())) << tag;
    }
}

TEST(LcdRecordTest, TwelveCharactersWithoutNulAreTheWholeText)
{
    RecordBuilder record;
    // Byte 17 is the first one behind the text. The 'x' there would show up as a thirteenth
    // character if reading relied on a NUL instead of stopping after twelve.
    record.Text("123456789012").Set(17, 'x');
    EXPECT_EQ(RecordDisplayText(record.data()), "123456789012");
}

// ------------------------------------------------------------- the model

TEST(LcdModelTest, AllFieldsStartAsNul)
{
    LcdModel model;
    EXPECT_EQ(model.DisplayText(), "");
    EXPECT_EQ(model.SoftKeyPage(), '\0');
    EXPECT_EQ(model.RefIndicator(), '\0');
    // Off is the character '0', not the value zero, so an indicator that was never filled counts
    // as on.
    EXPECT_TRUE(IndicatorOn(model.RefIndicator()));
}

TEST(LcdModelTest, CopiesEveryIndicatorByte)
{
    RecordBuilder record;
    // These offsets and the getters in read[] below must stay in the same order. The bytes get the
    // letters 'A' to 'T', all different, so two swapped fields cannot pass; byte 30, the seventh,
    // has to come back as 'G' from SoftKeyPage().
    const std::size_t offsets[] = {18, 20, 22, 24, 26, 28, 30, 32, 33, 35,
                                   36, 38, 39, 40, 41, 42, 43, 44, 45, 46};
    char value = 'A';
    for (std::size_t offset : offsets)
        record.Set(offset, value++);
    LcdModel model;
    model.UpdateIndicators(record.data());
    const char read[] = {model.InputMode(),        model.UnitFlag(),        model.DatumFlag(),
                         model.DistanceToGoFlag(), model.AxisCombination(), model.Byte28(),
                         model.SoftKeyPage(),      model.ScalingFlag(),     model.Byte33(),
                         model.CompensationFlag(), model.Byte36(),          model.SortLess(),
                         model.SortEqual(),        model.SortGreater(),     model.SeriesMin(),
                         model.SeriesActual(),     model.SeriesMax(),       model.SeriesDiff(),
                         model.SetIndicator(),     model.RefIndicator()};
    for (std::size_t i = 0; i < std::size(read); ++i)
        EXPECT_EQ(read[i], 'A' + int(i)) << i;
}

TEST(LcdModelTest, RepaintFollowsTheRecordFromByte22)
{
    struct Case {
        const char *what;
        std::size_t offset;
        bool repaints;
    };
    // Changes before byte 22 are not compared. Behind it the comparison ends at the first NUL, so
    // byte 60 does not count either, although its offset is higher than 22.
    const Case cases[] = {
        {"byte 20 (units) alone", 20, false},
        {"byte 18 (inputs) alone", 18, false},
        {"byte 4 alone", 4, false},
        {"byte 22 (datum)", 22, true},
        {"byte 30 (page)", 30, true},
        {"byte 46 (REF)", 46, true},
        {"byte 60, behind the NUL that ends the record", 60, false},
    };
    for (const Case &c : cases) {
        LcdModel model;
        RecordBuilder record;
        // A new model holds NULs, so the first record differs from it and asks for a repaint. The
        // equal record that follows does not, which makes the third call depend on the changed
        // byte alone.
        EXPECT_TRUE(model.UpdateIndicators(record.data())) << c.what;
        EXPECT_FALSE(model.UpdateIndicators(record.data())) << c.what << ": equal record";
        record.Set(c.offset, '7');
        EXPECT_EQ(model.UpdateIndicators(record.data()), c.repaints) << c.what;
    }
}

TEST(LcdModelTest, UnitChangeAloneIsKeptForTheNextPicture)
{
    LcdModel model;
    RecordBuilder record;
    model.UpdateIndicators(record.data());
    record.Set(20, '1');
    // False means that no repaint is due, not that the record was ignored: the unit flag has been
    // stored and the next picture will use it.
    EXPECT_FALSE(model.UpdateIndicators(record.data()));
    EXPECT_EQ(model.UnitFlag(), '1');
}

// The record kept for the change detection is the one last drawn: a change
// before byte 22 stays out of it until the next change from byte 22 on, and
// both copies end at the record's first NUL.
TEST(LcdModelTest, PreviousRecordIsTheRecordLastTakenForDrawing)
{
    // The length is given explicitly so that all 100 bytes are compared, including those behind a
    // NUL.
    const auto bytes = [](const std::array<char, 100> &a) {
        return std::string(a.data(), a.size());
    };
    LcdModel model;
    RecordBuilder record;
    ASSERT_TRUE(model.UpdateIndicators(record.data()));
    EXPECT_EQ(bytes(model.PreviousRecord()), bytes(record.bytes()));

    // Byte 20 lies before the compared range, so the current record takes the '1' while the
    // previous one keeps '0'.
    record.Set(20, '1');
    EXPECT_FALSE(model.UpdateIndicators(record.data()));
    EXPECT_EQ(model.Record()[20], '1');
    EXPECT_EQ(model.PreviousRecord()[20], '0');

    // Byte 41 is within the compared range. The whole record is then taken over, and the unit
    // change left behind by the step before arrives in the previous record too.
    record.Set(41, '1');
    EXPECT_TRUE(model.UpdateIndicators(record.data()));
    EXPECT_EQ(bytes(model.PreviousRecord()), bytes(record.bytes()));

    // The NUL at byte 35 is itself a change and triggers the repaint. The 'x' at byte 60 lies
    // behind it and must not reach either copy.
    record.Set(35, '\0').Set(60, 'x');
    EXPECT_TRUE(model.UpdateIndicators(record.data()));
    RecordBuilder cut = record;
    cut.CutAt(35);
    EXPECT_EQ(bytes(model.Record()), bytes(cut.bytes()));
    EXPECT_EQ(bytes(model.PreviousRecord()), bytes(cut.bytes()));
}

TEST(LcdModelTest, RecordCutByNulReadsEveryLaterIndicatorAsOn)
{
    RecordBuilder record;
    // The cut falls between scaling at byte 32, which keeps its '0', and compensation at byte 35,
    // the first flag to read NUL. A short record therefore lights the later indicators instead of
    // switching them off.
    record.CutAt(35);
    LcdModel model;
    model.UpdateIndicators(record.data());
    EXPECT_EQ(model.ScalingFlag(), '0');
    for (char flag :
         {model.CompensationFlag(), model.SortLess(), model.SortEqual(), model.SortGreater(),
          model.SeriesMin(), model.SeriesActual(), model.SeriesMax(), model.SeriesDiff(),
          model.SetIndicator(), model.RefIndicator()}) {
        EXPECT_EQ(flag, '\0');
        EXPECT_TRUE(IndicatorOn(flag));
    }
}

TEST(LcdModelTest, ThirtyByteReplyHasNoPage)
{
    RecordBuilder record;
    // Bytes 0 to 29 remain, so the page at byte 30 is the first field lost. Without a page there
    // is no label to choose, and the soft key stays blank.
    record.CutAt(30);
    LcdModel model;
    model.UpdateIndicators(record.data());
    EXPECT_EQ(model.SoftKeyPage(), '\0');
    EXPECT_EQ(SoftKeyLabel(model, 0), "");
}

TEST(LcdModelTest, FullHundredByteRecordWithoutNulComparesWithinTheBuffer)
{
    // The array has exactly the record's size and holds no NUL, so the length alone can end the
    // comparison. The change in byte 99 shows that the last byte still takes part.
    std::array<char, 100> record;
    record.fill('5');
    std::memcpy(record.data(), "posi", 4);
    LcdModel model;
    EXPECT_TRUE(model.UpdateIndicators(record.data()));
    EXPECT_FALSE(model.UpdateIndicators(record.data()));
    record[99] = '6';
    EXPECT_TRUE(model.UpdateIndicators(record.data()));
}

// ---------------------------------------------------------- the glyphs

TEST(GlyphLayoutTest, MinusTwelvePointThreeFourFiveZeroFromTheRight)
{
    // Placement runs from the right edge at 319. The final 0 is 28 pixels wide and starts at 291,
    // the 5 at 263, the 4 at 235 and the 3 at 207. The point takes 14, so it starts at 193 and the
    // 2 at 165. Twelve characters with one point need 322 pixels, so the leftmost blank starts at
    // -3 and is not dropped.
    const std::vector<PlacedGlyph> expected = {{142, 291, 32}, {137, 263, 32}, {136, 235, 32},
                                               {135, 207, 32}, {144, 193, 32}, {134, 165, 32},
                                               {129, 137, 32}, {145, 109, 32}, {143, 81, 32},
                                               {143, 53, 32},  {143, 25, 32},  {143, -3, 32}};
    EXPECT_EQ(PlaceGlyphs("    -12.3450", 319, 32), expected);
}

TEST(GlyphLayoutTest, DegreeSignTakesAFourteenPixelCellLeftOfTheC)
{
    const std::string text = std::string("  23.5") + kDegreeSign + "C";
    const std::vector<PlacedGlyph> placed = PlaceGlyphs(text, 319, 32);
    // The C starts at 291, the degree sign 14 pixels further left at 277, and the 5 another 28
    // pixels left at 249. The size is asserted first because the lines below index the vector.
    ASSERT_GE(placed.size(), 3u);
    EXPECT_EQ(placed[0], (PlacedGlyph{155, 291, 32}));
    EXPECT_EQ(placed[1], (PlacedGlyph{154, 277, 32}));
    EXPECT_EQ(placed[2], (PlacedGlyph{137, 249, 32}));
}

TEST(GlyphLayoutTest, CharactersWithoutGlyphTakeNoRoom)
{
    // The x, c, b and a are skipped without moving the position, so the 1 stands directly left of
    // the 2: 291 - 28 = 263. Lower-case c has no glyph, unlike the C used for temperatures.
    const std::vector<PlacedGlyph> expected = {{134, 291, 32}, {129, 263, 32}};
    EXPECT_EQ(PlaceGlyphs("ab1c2x", 319, 32), expected);
    EXPECT_TRUE(PlaceGlyphs("mm+/", 319, 32).empty());
}

TEST(GlyphLayoutTest, EveryDisplayCharacterHasItsBitmap)
{
    const std::pair<char, Glyph> table[] = {
        {'0', {142, 28}}, {'1', {129, 28}}, {'2', {134, 28}},        {'3', {135, 28}},
        {'4', {136, 28}}, {'5', {137, 28}}, {'6', {138, 28}},        {'7', {139, 28}},
        {'8', {140, 28}}, {'9', {141, 28}}, {' ', {143, 28}},        {'-', {145, 28}},
        {'.', {144, 14}}, {'C', {155, 28}}, {kDegreeSign, {154, 14}}};
    for (const auto &[c, glyph] : table) {
        const auto found = GlyphFor(c);
        // Asserted because the result is dereferenced in the next two checks.
        ASSERT_TRUE(found) << c;
        EXPECT_EQ(found->bitmap, glyph.bitmap) << c;
        EXPECT_EQ(found->cellWidth, glyph.cellWidth) << c;
    }
    EXPECT_FALSE(GlyphFor('c'));
    EXPECT_FALSE(GlyphFor('\0'));
}

// ---------------------------------------------------- soft-key labels

TEST(SoftKeyLabelTest, EveryPageAndFlag)
{
    // The four characters are the raw record bytes 30, 18, 26 and 24, written into the record in
    // the loop below.
    struct Case {
        char page, input, axis, distance;
        const char *labels[4];
    };
    // Page 1 ignores the other three flags. On page 2 the third label offers EIN for distance '0'
    // and AUS for any other value tried. On page 3 the first label needs input '2'; it shows the
    // current axis combination with the next one in brackets, so '4' leads back to X1, and a
    // combination outside '0' to '4' leaves it blank.
    const Case cases[] = {
        {'1', '0', '0', '0', {"EINRICHTEN", "MESSREIHE", "MESSREIHE\r\nSTARTEN", "KLASSIEREN"}},
        {'1', '2', '4', '1', {"EINRICHTEN", "MESSREIHE", "MESSREIHE\r\nSTARTEN", "KLASSIEREN"}},
        {'2', '0', '0', '0', {"HILFE", "PRINT", "RESTWEG\r\nEIN", "mm\r\ninch"}},
        {'2', '0', '0', '1', {"HILFE", "PRINT", "RESTWEG\r\nAUS", "mm\r\ninch"}},
        {'2', '0', '0', 'x', {"HILFE", "PRINT", "RESTWEG\r\nAUS", "mm\r\ninch"}},
        {'3', '1', '4', '0', {"", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '0', '0', {"X1\r\n[X2]", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '1', '0', {"X2\r\n[X1 + X2]", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '2', '0', {"X1 + X2\r\n[X1 - X2]", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '3', '0', {"X1 - X2\r\n[f(X1,X2)]", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '4', '0', {"f(X1,X2)\r\n[X1]", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'3', '2', '5', '0', {"", "BEZUGS-\r\nPUNKT", "SETZEN", "NULLEN"}},
        {'4', '2', '0', '0', {"", "", "", ""}},
        {'0', '2', '0', '0', {"", "", "", ""}},
        {'\0', '2', '0', '0', {"", "", "", ""}},
    };
    for (const Case &c : cases) {
        RecordBuilder record;
        record.Set(30, c.page).Set(18, c.input).Set(26, c.axis).Set(24, c.distance);
        const LcdModel model = ModelOf(record);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(SoftKeyLabel(model, k), c.labels[k])
                << "page " << int(c.page) << " input " << c.input << " axis " << c.axis << " key "
                << k + 1;
        }
    }
}

TEST(LcdPictureTest, SoftKeyLabelsAreCentredOrSplitIntoTwoLines)
{
    RecordBuilder record;
    record.Set(30, '1');
    const LcdScene scene = BuildLcdScene(ModelOf(record));
    // The first soft-key box is 80 pixels wide and 40 high. A label without a line break is
    // centred in the full box.
    const auto single = TextsIn(scene, {2, 127, 82, 167});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].text, "EINRICHTEN");
    EXPECT_EQ(single[0].align, TextAlign::CentreSingleLine);
    EXPECT_EQ(single[0].colour, LcdColour::Black);
    // Two lines: the box shrunk by 4 pixels at top and bottom, from the top.
    const auto split = TextsIn(scene, {162, 131, 242, 163});
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].text, "MESSREIHE\r\nSTARTEN");
    EXPECT_EQ(split[0].align, TextAlign::CentreTopLines);
}

TEST(LcdPictureTest, SoftKeyFramesAreDrawnOnEveryPage)
{
    // Includes pages that have no labels, because the frames must not depend on the labels.
    for (char page : {'1', '2', '3', 'x', '\0'}) {
        RecordBuilder record;
        record.Set(30, page);
        const LcdScene scene = BuildLcdScene(ModelOf(record));
        for (int k = 0; k < 4; ++k) {
            // The boxes repeat every 80 pixels. White at the top left against dark grey on the
            // right and at the bottom makes them look raised. For the second key l is 82, and the
            // pixels checked are (82, 127), (83, 167) and (160, 128).
            const int l = 2 + 80 * k;
            EXPECT_EQ(PixelColour(scene, l, 127), LcdColour::White) << page << k;
            EXPECT_EQ(PixelColour(scene, l + 1, 167), LcdColour::DarkGrey) << page << k;
            EXPECT_EQ(PixelColour(scene, l + 78, 128), LcdColour::DarkGrey) << page << k;
        }
    }
}

// ------------------------------------------------------ status boxes

TEST(LcdPictureTest, StatusBoxesForEveryFlag)
{
    // A case changes one byte of the default record and names the box in which the effect must
    // appear.
    struct Case {
        const char *what;
        std::size_t offset;
        char value;
        int box;
        const char *text; // null: no text in the box
        LcdColour colour;
    };
    // Three axis combinations share the text X1:X2; an unknown one leaves the box empty. The clock
    // case sets the compensation flag, which blackens box 3 while the clock beside it stays grey.
    // The datum number is the flag plus one, so '0' gives 01.
    const Case cases[] = {
        {"X1", 26, '0', 1, "X1", LcdColour::Black},
        {"X2", 26, '1', 1, "X2", LcdColour::Black},
        {"X1 + X2", 26, '2', 1, "X1:X2", LcdColour::Black},
        {"X1 - X2", 26, '3', 1, "X1:X2", LcdColour::Black},
        {"f(X1,X2)", 26, '4', 1, "X1:X2", LcdColour::Black},
        {"no axis", 26, '9', 1, nullptr, LcdColour::Black},
        {"scaling off", 32, '0', 2, "SCL", LcdColour::OffGrey},
        {"scaling on", 32, '1', 2, "SCL", LcdColour::Black},
        {"compensation off", 35, '0', 3, "KORR", LcdColour::OffGrey},
        {"compensation on", 35, '1', 3, "KORR", LcdColour::Black},
        {"clock", 35, '1', 4, "00:00", LcdColour::OffGrey},
        {"millimetres", 20, '0', 5, "mm", LcdColour::Black},
        {"inches", 20, '1', 5, "Inch", LcdColour::Black},
        {"datum 1", 22, '0', 6, "01 ", LcdColour::Black},
        {"datum 2", 22, '1', 6, "02 ", LcdColour::Black},
    };
    for (const Case &c : cases) {
        RecordBuilder record;
        record.Set(c.offset, c.value);
        const auto texts = TextsIn(BuildLcdScene(ModelOf(record)), StatusBox(c.box));
        // No text with the box's rectangle may exist here, not even an empty one.
        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_EQ(texts[0].text, c.text) << c.what;
        EXPECT_EQ(texts[0].colour, c.colour) << c.what;
        // The datum number is set to the right because box 6 also carries a bitmap at its left
        // edge.
        EXPECT_EQ(texts[0].align,
                  c.box == 6 ? TextAlign::RightSingleLine : TextAlign::CentreSingleLine)
            << c.what;
    }
}

TEST(LcdPictureTest, StatusBitmapsForEveryFlag)
{
    struct Case {
        const char *what;
        std::size_t offset;
        char value;
        int box;
        std::vector<int> bitmaps;
    };
    // The lists are complete: a second bitmap at the same place fails the case, and the unknown
    // page '4' must draw none.
    const Case cases[] = {
        {"actual value", 24, '0', 0, {146}}, {"distance to go", 24, '1', 0, {151}},
        {"datum", 22, '1', 6, {147}},        {"page 1", 30, '1', 7, {148}},
        {"page 2", 30, '2', 7, {149}},       {"page 3", 30, '3', 7, {150}},
        {"no page", 30, '4', 7, {}},
    };
    for (const Case &c : cases) {
        RecordBuilder record;
        record.Set(c.offset, c.value);
        const LcdScene scene = BuildLcdScene(ModelOf(record));
        // Bitmaps start one pixel inside the frame, at the left edge plus 1 and row 3.
        EXPECT_EQ(BitmapsAt(scene, kStatusBoxLefts[c.box] + 1, 3), c.bitmaps) << c.what;
    }
}

TEST(LcdPictureTest, StatusBoxFramesAreSunkenWithWhite)
{
    // A model that has received no record is enough, because the frames do not depend on the
    // flags.
    const LcdScene scene = BuildLcdScene(LcdModel());
    for (int i = 0; i < 8; ++i) {
        const int l = kStatusBoxLefts[i];
        EXPECT_EQ(PixelColour(scene, l, 2), LcdColour::DarkGrey) << i;
        EXPECT_EQ(PixelColour(scene, l, 22), LcdColour::DarkGrey) << i;
        EXPECT_EQ(PixelColour(scene, l + 1, 21), LcdColour::White) << i;
        EXPECT_EQ(PixelColour(scene, l + 37, 3), LcdColour::White) << i;
        // Dark grey runs along the top and left, white along the bottom and right inside them.
        // Column l + 37 is the last but one of the 39-pixel box; the dark top line ends before it,
        // and row 2 there keeps the background.
        EXPECT_EQ(PixelColour(scene, l + 37, 2), LcdColour::Background) << i;
    }
}

// -------------------------------------------------------- indicators

TEST(LcdPictureTest, IndicatorCellsAndTheirColours)
{
    struct Cell {
        std::size_t offset;
        PixelRect rect;
        const char *text;
        LcdColour on;
    };
    // The cells adjoin: the right edge of one is the left edge of the next, from 2 to 322. The
    // equals sign is the one that lights green.
    const Cell cells[] = {
        {38, {2, 108, 28, 126}, "<", LcdColour::Red},
        {39, {28, 108, 54, 126}, "=", LcdColour::Green},
        {40, {54, 108, 82, 126}, ">", LcdColour::Red},
        {41, {82, 108, 122, 126}, "MIN", LcdColour::Red},
        {42, {122, 108, 162, 126}, "ACTL", LcdColour::Red},
        {43, {162, 108, 202, 126}, "MAX", LcdColour::Red},
        {44, {202, 108, 242, 126}, "DIFF", LcdColour::Red},
        {45, {242, 108, 282, 126}, "SET", LcdColour::Red},
        {46, {282, 108, 322, 126}, "REF", LcdColour::Red},
    };
    for (const Cell &cell : cells) {
        for (char value : {'0', '1', '\0'}) {
            RecordBuilder record;
            record.Set(cell.offset, value);
            // Ends the record at this cell's byte, as in a reply that stops there. The cell must
            // then show its on colour, like any value other than '0'.
            if (value == '\0')
                record.CutAt(cell.offset);
            const auto texts = TextsIn(BuildLcdScene(ModelOf(record)), cell.rect);
            ASSERT_EQ(texts.size(), 1u) << cell.text;
            EXPECT_EQ(texts[0].text, cell.text);
            EXPECT_EQ(texts[0].colour, value == '0' ? LcdColour::OffGrey : cell.on)
                << cell.text << " value " << int(value);
        }
    }
}

TEST(LcdPictureTest, EtchedAndSunkenFramesFollowTheirLines)
{
    const LcdScene scene = BuildLcdScene(LcdModel());
    // Indicator segment 1 (2, 108, 82, 126), etched.
    EXPECT_EQ(PixelColour(scene, 2, 108), LcdColour::DarkGrey);
    // An etched frame is a dark line with a white one beside it, shifted by one pixel to the right
    // and down. Thus white lies inside the dark line at the top left and outside it at the bottom
    // right.
    EXPECT_EQ(PixelColour(scene, 3, 109), LcdColour::White);
    EXPECT_EQ(PixelColour(scene, 3, 124), LcdColour::DarkGrey); // bottom groove at b - 2
    EXPECT_EQ(PixelColour(scene, 81, 125), LcdColour::White);   // r - 1, b - 1
    // Digit field (2, 25, 322, 85), sunken with light grey.
    EXPECT_EQ(PixelColour(scene, 2, 25), LcdColour::DarkGrey);
    EXPECT_EQ(PixelColour(scene, 319, 25), LcdColour::DarkGrey);
    // With the right edge at 322, r - 2 is 320: the dark top line ends at 319 and white takes
    // over.
    EXPECT_EQ(PixelColour(scene, 320, 25), LcdColour::White); // the top line stops before r - 2
    // The light grey line is the inner one, at b - 2 = 83 and r - 2 = 320. The white line outside
    // it lies at b - 1 = 84 and r - 1 = 321.
    EXPECT_EQ(PixelColour(scene, 3, 83), LcdColour::LightGrey);
    EXPECT_EQ(PixelColour(scene, 320, 26), LcdColour::LightGrey);
    EXPECT_EQ(PixelColour(scene, 321, 50), LcdColour::White);
    EXPECT_EQ(PixelColour(scene, 100, 84), LcdColour::White);
    // White bar (2, 88, 322, 106).
    EXPECT_EQ(PixelColour(scene, 2, 105), LcdColour::DarkGrey);
    // Light grey at b - 2 = 104 edges the bar just above its last row; row 95 is the white area
    // itself.
    EXPECT_EQ(PixelColour(scene, 200, 104), LcdColour::LightGrey);
    EXPECT_EQ(PixelColour(scene, 200, 95), LcdColour::White);
    EXPECT_EQ(PixelColour(scene, 0, 0), LcdColour::Background);
}

TEST(FrameLinesTest, LineCoversItsStartAndStopsBeforeItsEnd)
{
    const struct {
        int x0, y0, x1, y1;
        // The covered rectangle has exclusive right and bottom edges, so the direction matters.
        // From 2 to 6 the line covers pixels 2 to 5, but from 6 to 2 it covers 6 down to 3, which
        // gives a rectangle from 3 to 7. Frames built from such lines meet at the corners only if
        // their end points allow for this.
        PixelRect covered;
    } cases[] = {
        {2, 5, 6, 5, {2, 5, 6, 6}},  // right
        {6, 5, 2, 5, {3, 5, 7, 6}},  // left
        {4, 1, 4, 3, {4, 1, 5, 3}},  // down
        {4, 9, 4, 3, {4, 4, 5, 10}}, // up
    };
    for (const auto &c : cases) {
        LcdScene scene;
        AppendLine(scene, LcdColour::White, c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(scene.size(), 1u);
        EXPECT_EQ(scene[0].rect, c.covered);
    }
    LcdScene none;
    // A line that ends where it starts covers nothing and must add no step, not an empty
    // rectangle.
    AppendLine(none, LcdColour::White, 3, 3, 3, 3);
    EXPECT_TRUE(none.empty());
}

// ------------------------------------------------------------- keypad

TEST(KeyTableTest, CodesOfEveryKey)
{
    // Ids do not follow the codes: 1009 to 1012 send 0, 1, 4 and 7, and the digit 2 belongs to
    // 1014. A code therefore has to be looked up and cannot be computed from the id.
    const std::pair<int, int> codes[] = {
        {1001, 17}, {1002, 18}, {1003, 19}, {1004, 20}, {1005, 13}, {1006, 16}, {1007, 15},
        {1008, 10}, {1009, 0},  {1010, 1},  {1011, 4},  {1012, 7},  {1013, 12}, {1014, 2},
        {1015, 5},  {1016, 8},  {1017, 11}, {1018, 3},  {1019, 6},  {1020, 9},  {1021, 14}};
    for (const auto &[id, code] : codes) {
        const KeyDefinition *key = FindKey(id);
        ASSERT_NE(key, nullptr) << id;
        EXPECT_EQ(key->code, code) << id;
    }
    // An id just past the last key gives null, which callers have to check before using the
    // result.
    EXPECT_EQ(FindKey(1022), nullptr);
}

TEST(KeyTableTest, SoftKeysAreGatedByPage)
{
    struct Case {
        char page;
        bool sent[4];
    };
    // A label does not mean that the key is sent. Page 1 shows four labels but sends none of them,
    // and the first key of page 2 is labelled HILFE and still held back. Unknown pages and a
    // missing page block the soft keys.
    const Case cases[] = {{'1', {false, false, false, false}},
                          {'2', {false, true, true, true}},
                          {'3', {true, true, true, true}},
                          {'4', {false, false, false, false}},
                          {'\0', {false, false, false, false}}};
    for (const Case &c : cases) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(KeySendAllowed(*FindKey(1001 + k), c.page), c.sent[k])
                << "page " << int(c.page) << " soft key " << k + 1;
        }
        // The other keys, digits, arrows and ENTER among them, do not depend on the page, so they
        // work even before a page is known.
        for (int id = 1005; id <= 1021; ++id)
            EXPECT_TRUE(KeySendAllowed(*FindKey(id), c.page));
    }
}

TEST(KeyTableTest, FacesFontsAndSymbols)
{
    for (const KeyDefinition &key : kKeypad) {
        // Ids up to 1004 are the four soft keys, which share one face, font and symbol.
        if (key.id <= 1004) {
            EXPECT_EQ(key.face, KeyFace::Grey);
            EXPECT_STREQ(key.fontFace, "Arial");
            EXPECT_EQ(key.symbol, 0xA9);
        } else {
            EXPECT_EQ(key.face, KeyFace::Black);
        }
    }
    // In a symbol font the same code gives a different picture than in another font, so font and
    // symbol belong together and must be changed together.
    EXPECT_STREQ(FindKey(1005)->fontFace, "Wingdings 2");
    EXPECT_EQ(FindKey(1005)->symbol, 0x2B);
    EXPECT_STREQ(FindKey(1006)->fontFace, "Wingdings 3");
    EXPECT_EQ(FindKey(1006)->symbol, 0x71);
    EXPECT_EQ(FindKey(1007)->symbol, 0x70);
    EXPECT_STREQ(FindKey(1021)->layoutText, "ENTER");
    EXPECT_EQ(FindKey(1008)->symbol, 0);
}

// The soft keys lie under the LCD view's soft-key boxes: the view's client
// area starts 2 pixels inside the LCD rectangle.
TEST(KeyTableTest, SoftKeysSitUnderTheSoftKeyBoxes)
{
    const int clientLeft = PanelLayout::Lcd.left + 2;
    const int clientTop = PanelLayout::Lcd.top + 2;
    for (int k = 0; k < 4; ++k) {
        const PixelRect key = DialogRectToPixels(FindKey(1001 + k)->place);
        // The same 2 + 80 * k as in the picture's soft-key boxes, moved into dialog coordinates. A
        // change to the box spacing has to be made here too.
        const int boxLeft = clientLeft + 2 + 80 * k;
        const int centre = (key.left + key.right) / 2;
        // The middle of the key must fall within the middle half of the 80-pixel box. Soft key 1
        // spans 44 to 89 in pixels, so its centre is 66.
        EXPECT_GT(centre, boxLeft + 20) << k;
        EXPECT_LT(centre, boxLeft + 60) << k;
        // The key may begin at the last row of the client area at the earliest, so it cannot cover
        // the boxes.
        EXPECT_GT(key.top, clientTop + kLcdClientHeight - 2) << k;
    }
}

// ------------------------------------------------------ dialog units

TEST(DialogUnitsTest, SixByThirteenPixelsPerFourByEightUnits)
{
    // Four horizontal units make 6 pixels and eight vertical ones 13, so the axes scale
    // differently: by 1.5 and by 1.625.
    EXPECT_EQ(DialogUnitsToPixelsX(4), 6);
    EXPECT_EQ(DialogUnitsToPixelsY(8), 13);
    EXPECT_EQ(DialogRectToPixels(PanelLayout::Dialog), (PixelRect{0, 0, 614, 280}));
    // This makes the key 45 pixels wide and 41 high, the size that the button tests below use for
    // their item.
    EXPECT_EQ(DialogRectToPixels(FindKey(1001)->place), (PixelRect{44, 218, 89, 259}));
    EXPECT_EQ(DialogRectToPixels(FindKey(1021)->place), (PixelRect{497, 218, 593, 259}));
    EXPECT_EQ(DialogRectToPixels(PanelLayout::LampPlace), (PixelRect{11, 229, 32, 249}));
    EXPECT_EQ(DialogRectToPixels(PanelLayout::StartButton), (PixelRect{227, 47, 265, 67}));
}

// --------------------------------------------------------- button look

TEST(ButtonFrameTest, FramesOfEveryState)
{
    const PixelRect item{0, 0, 45, 41};
    // Looks for an identical fill anywhere in the list. The drawing order is not checked this way,
    // except for the face, which is compared with the first fill below.
    const auto has = [](const ButtonLook &look, const ButtonFill &fill) {
        return std::find(look.fills.begin(), look.fills.end(), fill) != look.fills.end();
    };
    const ButtonLook normal = ComposeButton(item, {}, 29);
    // The face covers the whole item and so must come first; painted later it would hide the frame
    // lines.
    EXPECT_EQ(normal.fills.front(), (ButtonFill{item, ButtonColour::Face}));
    // The outermost lines are one pixel thick: row 40 is the last of 41, column 44 the last of 45.
    // The light and shadow lines lie one pixel further in.
    EXPECT_TRUE(has(normal, {{0, 40, 45, 41}, ButtonColour::DarkShadow}));
    EXPECT_TRUE(has(normal, {{44, 0, 45, 41}, ButtonColour::DarkShadow}));
    EXPECT_TRUE(has(normal, {{1, 1, 44, 2}, ButtonColour::Light}));
    EXPECT_TRUE(has(normal, {{1, 39, 44, 40}, ButtonColour::Shadow}));
    EXPECT_FALSE(normal.focusRect);

    ButtonState focused;
    focused.focused = true;
    const ButtonLook withFocus = ComposeButton(item, focused, 29);
    // The black focus frame takes the outermost pixels and pushes the other lines inwards: dark
    // shadow moves from row 40 to row 39, light from row 1 to row 2.
    EXPECT_TRUE(has(withFocus, {{0, 0, 45, 1}, ButtonColour::Black}));
    EXPECT_TRUE(has(withFocus, {{1, 39, 44, 40}, ButtonColour::DarkShadow}));
    EXPECT_TRUE(has(withFocus, {{2, 2, 43, 3}, ButtonColour::Light}));
    EXPECT_TRUE(withFocus.focusRect);
    // The focus rectangle keeps 4 pixels from each edge: 45 - 4 = 41 and 41 - 4 = 37.
    EXPECT_EQ(withFocus.focus, (PixelRect{4, 4, 41, 37}));

    ButtonState pressed;
    pressed.pressed = true;
    // Both states are set on purpose. Pressed wins: the outer line is dark shadow, and the black
    // one of the focused look is absent.
    pressed.focused = true;
    const ButtonLook down = ComposeButton(item, pressed, 29);
    EXPECT_TRUE(has(down, {{0, 0, 45, 1}, ButtonColour::DarkShadow}));
    EXPECT_TRUE(has(down, {{1, 1, 2, 40}, ButtonColour::Shadow}));
    EXPECT_FALSE(has(down, {{0, 0, 45, 1}, ButtonColour::Black}));
}

TEST(ButtonFrameTest, TextMovesRightWhenPressedAndEngravesWhenDisabled)
{
    const PixelRect item{0, 0, 45, 41};
    // Line box: 7 in from the left, 3 in from the right, top at (41 - 29) / 2 + 1.
    const ButtonLook normal = ComposeButton(item, {}, 29);
    ASSERT_EQ(normal.texts.size(), 1u);
    // The box is as high as the line: from 7 to 7 + 29 = 36.
    EXPECT_EQ(normal.texts[0], (ButtonText{{6, 7, 41, 36}, ButtonColour::Text}));
    ButtonState pressed;
    pressed.pressed = true;
    // Both vertical edges move by one pixel and the rows stay, so the text shifts without being
    // squeezed.
    EXPECT_EQ(ComposeButton(item, pressed, 29).texts[0],
              (ButtonText{{7, 7, 42, 36}, ButtonColour::Text}));
    ButtonState disabled;
    disabled.disabled = true;
    const ButtonLook grey = ComposeButton(item, disabled, 29);
    // The order of the two texts matters. White is drawn first, one pixel to the right, and grey
    // covers it at the normal place, which leaves a white rim. In reverse order the white text
    // would cover the grey one.
    ASSERT_EQ(grey.texts.size(), 2u);
    EXPECT_EQ(grey.texts[0], (ButtonText{{7, 7, 42, 36}, ButtonColour::White}));
    EXPECT_EQ(grey.texts[1], (ButtonText{{6, 7, 41, 36}, ButtonColour::Grey}));
}

// ------------------------------------------------------------ fuzzing

TEST(LcdRecordFuzzTest, RandomRecordsKeepTheInvariants)
{
    // The fixed seed gives the same records in each run, so the round number in a failure message
    // is enough to find the record again.
    std::mt19937 random(20240607);
    // Characters that occur in records, plus a few that do not belong there. The string contains a
    // NUL of its own, so its length has to come from sizeof, less one for the terminator; strlen
    // would stop early.
    const char alphabet[] = "posi0123456789-. C\x81\x00xyz";
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 119, so there are empty records, truncated ones and some longer
        // than the 100-byte buffer.
        std::vector<std::uint8_t> bytes(random() % 120);
        for (auto &b : bytes) {
            // About one byte in four is arbitrary and the rest come from the alphabet, which keeps
            // many records close enough to real ones to get past the first checks.
            b = random() % 4 == 0 ? std::uint8_t(random())
                                  : std::uint8_t(alphabet[random() % (sizeof alphabet - 1)]);
        }
        // About half of the records that are long enough get the valid tag, which random bytes
        // would hardly ever form. The length test comes first because the copy writes four bytes.
        if (bytes.size() >= 4 && random() % 2)
            std::memcpy(bytes.data(), "posi", 4);
        // The length is passed along because the bytes need not contain a NUL, and an empty vector
        // may have a null data pointer. An empty result means that the invariants held; otherwise
        // the text is printed with the round.
        const std::string broken =
            tavopanel_test::CheckLcdRecordInvariants(bytes.data(), bytes.size());
        ASSERT_EQ(broken, "") << "round " << round;
    }
}
