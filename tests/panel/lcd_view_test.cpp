// The LCD view's pixels and repaints, on the offscreen platform.
#include <QApplication>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>

#include "LcdView.h"
#include "PaintCounter.h"
#include "PanelResources.h"
#include "RecordBuilder.h"

using namespace tavopanel;
using tavopanel_test::PaintCounter;
using tavopanel_test::RecordBuilder;

namespace {

// Grabs the view and cuts off kEdge pixels at the left and top, so that (0, 0) in the tests is the
// first pixel inside the edge. RGB32 makes each pixel opaque, and pixel() can then be compared
// with qRgb() directly.
QImage Client(LcdView &view)
{
    return view.grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(LcdView::kEdge, LcdView::kEdge, 322, 169);
}

QImage Bitmap(int id)
{
    return PanelBitmap(id).toImage().convertToFormat(QImage::Format_RGB32);
}

// True when the bitmap's pixels stand in the picture with its top left at
// (x, y); the part outside the picture is not compared.
bool BitmapAt(const QImage &picture, int id, int x, int y)
{
    const QImage bitmap = Bitmap(id);
    // A null image has no rows, so without this test the loops would compare nothing and a missing
    // bitmap would count as found.
    if (bitmap.isNull())
        return false;
    for (int by = 0; by < bitmap.height(); ++by) {
        for (int bx = 0; bx < bitmap.width(); ++bx) {
            const int px = x + bx;
            const int py = y + by;
            // A glyph cut by the left border is still checked: with a 22 pixel wide bitmap at x =
            // -3, columns 0 to 2 are skipped and 3 to 21 are compared.
            if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height())
                continue;
            if (picture.pixel(px, py) != bitmap.pixel(bx, by))
                return false;
        }
    }
    return true;
}

// The darkest pixel in a rectangle: text drawn with smoothing keeps its
// own colour in the middle of its strokes.
QColor Darkest(const QImage &picture, const QRect &rect)
{
    // White is the brightest start, so an area without a darker pixel returns white.
    QColor darkest(255, 255, 255);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue()) {
                darkest = c;
            }
        }
    }
    return darkest;
}

// A count shows in a failed comparison how far off the area is. There is no bounds check as in
// BitmapAt(), so the rectangle must lie within the picture, and the colour needs full alpha, as
// qRgb() gives it.
int PixelsUnlike(const QImage &picture, const QRect &rect, QRgb colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += picture.pixel(x, y) != colour;
    }
    return n;
}

} // namespace

// Most tests build a record, change single bytes of it, feed it to a view and compare the grabbed
// picture at fixed client coordinates. grab() also renders a widget that was never shown, so only
// the repaint test needs an exposed window.
class TestLcdView : public QObject {
    Q_OBJECT

private:
    // Feeds a record in two steps, indicators and then text. The view has no parent and the caller
    // owns it, hence the unique_ptr in the tests. The window itself is not shown.
    LcdView *Show(const RecordBuilder &record)
    {
        auto *view = new LcdView;
        view->UpdateIndicators(record.data());
        view->SetDisplayText(RecordDisplayText(record.data()));
        return view;
    }

    // A display text shorter than the record's 12 characters.
    LcdView *ShowText(const std::string &text)
    {
        // The default record supplies the indicators; the text it brings is replaced right after.
        auto *view = Show(RecordBuilder());
        view->SetDisplayText(text);
        return view;
    }

private slots:
    void bitmapsHaveTheirSizes()
    {
        const std::pair<int, QSize> sizes[] = {
            {142, {22, 48}}, {129, {22, 48}},  {134, {22, 48}}, {135, {22, 48}}, {136, {22, 48}},
            {137, {22, 48}}, {138, {22, 48}},  {139, {22, 48}}, {140, {22, 48}}, {141, {22, 48}},
            {143, {22, 48}}, {144, {6, 48}},   {145, {22, 48}}, {154, {11, 48}}, {155, {22, 48}},
            {146, {36, 18}}, {151, {36, 18}},  {147, {18, 18}}, {148, {36, 18}}, {149, {36, 18}},
            {150, {36, 18}}, {133, {168, 296}}};
        for (const auto &[id, size] : sizes)
            QCOMPARE(PanelBitmap(id).size(), size);
        // The glyphs are blue on white; the blank is white only.
        QCOMPARE(Bitmap(143).pixelColor(11, 24), QColor(255, 255, 255));
        QCOMPARE(Darkest(Bitmap(142), QRect(0, 0, 22, 48)), QColor(0, 0, 255));
        QCOMPARE(PixelsUnlike(Bitmap(143), QRect(0, 0, 22, 48), qRgb(255, 255, 255)), 0);
    }

    void digitsArePackedFromTheRight()
    {
        RecordBuilder record;
        record.Text("    -12.3450");
        std::unique_ptr<LcdView> view(Show(record));
        const QImage picture = Client(*view);
        // Cells are laid from x = 319 leftwards. A digit takes 28 pixels and the point 14: 291,
        // 263, 235 and 207 hold 0, 5, 4 and 3, then the point stands at 207 - 14 = 193 and the 2
        // at 193 - 28 = 165. The twelfth character lands at -3, partly outside.
        const std::pair<int, int> expected[] = {{142, 291}, {137, 263}, {136, 235}, {135, 207},
                                                {144, 193}, {134, 165}, {129, 137}, {145, 109},
                                                {143, 81},  {143, 53},  {143, 25},  {143, -3}};
        for (const auto &[id, x] : expected)
            QVERIFY2(BitmapAt(picture, id, x, 32), qPrintable(QString::number(x)));
        // Glyphs are narrower than their cells: the gap right of the 0 is white.
        QCOMPARE(PixelsUnlike(picture, QRect(313, 32, 6, 48), qRgb(255, 255, 255)), 0);
    }

    void degreeSignTakesAFourteenPixelCell()
    {
        // The sign is added as a separate char, since in a literal \x81C the C would be read as
        // another hex digit.
        std::unique_ptr<LcdView> view(ShowText(std::string("  23.5") + char(0x81) + "C"));
        const QImage picture = Client(*view);
        QVERIFY(BitmapAt(picture, 155, 291, 32));
        QVERIFY(BitmapAt(picture, 154, 277, 32));
        QVERIFY(BitmapAt(picture, 137, 249, 32));
        QVERIFY(BitmapAt(picture, 144, 235, 32));
        QVERIFY(BitmapAt(picture, 135, 207, 32));
        QVERIFY(BitmapAt(picture, 134, 179, 32));
    }

    void lowerCaseLettersAreSkipped()
    {
        // Skipped letters take no cell either: the 2 stands at 291 and the 1 in the next cell at
        // 263, although c and d lie between them in the text.
        std::unique_ptr<LcdView> view(ShowText("ab1cd2"));
        const QImage picture = Client(*view);
        QVERIFY(BitmapAt(picture, 134, 291, 32));
        QVERIFY(BitmapAt(picture, 129, 263, 32));
        // Nothing else stands in the digit field.
        QCOMPARE(PixelsUnlike(picture, QRect(3, 26, 260, 57), qRgb(255, 255, 255)), 0);
    }

    void statusBitmapsFollowTheFlags()
    {
        const struct {
            std::size_t offset;
            char value;
            int bitmap;
            int x;
        } cases[] = {{24, '0', 146, 3},   {24, '1', 151, 3},   {22, '0', 147, 245},
                     {30, '1', 148, 285}, {30, '2', 149, 285}, {30, '3', 150, 285}};
        for (const auto &c : cases) {
            RecordBuilder record;
            record.Set(c.offset, c.value);
            std::unique_ptr<LcdView> view(Show(record));
            QVERIFY2(BitmapAt(Client(*view), c.bitmap, c.x, 3),
                     qPrintable(QString::number(c.bitmap)));
        }
        // Page 7 has no bitmap, so its place must show the bare face colour, which is read from
        // the corner pixel of the same picture.
        RecordBuilder noPage;
        noPage.Set(30, '7');
        std::unique_ptr<LcdView> view(Show(noPage));
        const QImage picture = Client(*view);
        const QRgb face = picture.pixel(0, 0);
        QCOMPARE(PixelsUnlike(picture, QRect(285, 3, 36, 18), face), 0);
    }

    void statusAndIndicatorTextsTakeTheirColours()
    {
        const struct {
            std::size_t offset;
            char value;
            QRect where;
            QColor colour;
        } cases[] = {
            {32, '0', QRect(83, 3, 37, 18), QColor(152, 152, 152)},  // SCL off
            {32, '1', QRect(83, 3, 37, 18), QColor(0, 0, 0)},        // SCL on
            {35, '0', QRect(124, 3, 37, 18), QColor(152, 152, 152)}, // KORR off
            {35, '1', QRect(124, 3, 37, 18), QColor(0, 0, 0)},
            {35, '1', QRect(164, 3, 37, 18), QColor(152, 152, 152)}, // 00:00, always off
            {38, '1', QRect(4, 110, 22, 14), QColor(255, 0, 0)},     // <
            {39, '1', QRect(30, 110, 22, 14), QColor(0, 255, 0)},    // =
            {39, '0', QRect(30, 110, 22, 14), QColor(152, 152, 152)},
            {44, '1', QRect(204, 110, 36, 14), QColor(255, 0, 0)},     // DIFF
            {46, '0', QRect(284, 110, 36, 14), QColor(152, 152, 152)}, // REF
        };
        for (const auto &c : cases) {
            RecordBuilder record;
            record.Set(c.offset, c.value);
            std::unique_ptr<LcdView> view(Show(record));
            const QImage picture = Client(*view);
            if (c.colour == QColor(255, 0, 0) || c.colour == QColor(0, 255, 0)) {
                // Thin strokes are smoothed: look for a clearly red or green pixel.
                bool found = false;
                for (int y = c.where.top(); y <= c.where.bottom() && !found; ++y) {
                    for (int x = c.where.left(); x <= c.where.right() && !found; ++x) {
                        const QColor p = picture.pixelColor(x, y);
                        const int own = c.colour.red() ? p.red() : p.green();
                        const int other = c.colour.red() ? std::max(p.green(), p.blue())
                                                         : std::max(p.red(), p.blue());
                        // Greys and white have equal channels and fail the difference. Red blended
                        // half with the grey (192, 192, 192) gives about (223, 96, 96), and 223 -
                        // 96 = 127 still passes.
                        found = own > 200 && own - other > 100;
                    }
                }
                QVERIFY2(found, qPrintable(QString("offset %1").arg(c.offset)));
            } else {
                QCOMPARE(Darkest(picture, c.where), c.colour);
            }
        }
    }

    void softKeyLabelsAppearOnlyOnTheirPages()
    {
        // Byte 30 picks the page. Byte 18 matters on page 3, where the first label appears with
        // '2' and not with '1'.
        const struct {
            char page;
            char input;
            bool labelled[4];
        } cases[] = {{'1', '0', {true, true, true, true}},
                     {'2', '0', {true, true, true, true}},
                     {'3', '1', {false, true, true, true}},
                     {'3', '2', {true, true, true, true}},
                     {'5', '2', {false, false, false, false}}};
        for (const auto &c : cases) {
            RecordBuilder record;
            record.Set(30, c.page).Set(18, c.input);
            std::unique_ptr<LcdView> view(Show(record));
            const QImage picture = Client(*view);
            for (int k = 0; k < 4; ++k) {
                // The keys are 80 pixels apart and the rectangle stays inside the frame: key 1
                // covers x 4 to 78, key 4 covers 244 to 318.
                const QRect inside(4 + 80 * k, 129, 75, 36);
                const bool text = Darkest(picture, inside) == QColor(0, 0, 0);
                QVERIFY2(text == c.labelled[k],
                         qPrintable(QString("page %1 key %2").arg(c.page).arg(k + 1)));
            }
        }
    }

    // Samples single pixels without tolerance, so a frame line that moves off a sampled pixel
    // fails. The last check ties the corner pixel, which the status test takes as the face colour,
    // to the palette.
    void framesArePixelExact()
    {
        std::unique_ptr<LcdView> view(Show(RecordBuilder()));
        const QImage picture = Client(*view);
        const QRgb darkGrey = qRgb(108, 108, 108);
        QCOMPARE(picture.pixel(2, 25), darkGrey);
        QCOMPARE(picture.pixel(320, 25), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(3, 83), qRgb(192, 192, 192));
        QCOMPARE(picture.pixel(2, 127), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(80, 128), darkGrey);
        QCOMPARE(picture.pixel(3, 167), darkGrey);
        QCOMPARE(picture.pixel(2, 108), darkGrey);
        QCOMPARE(picture.pixel(81, 125), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(0, 0), QApplication::palette().color(QPalette::Button).rgb());
    }

    void repaintsOnlyOnAChangeFromByte22()
    {
        LcdView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *counter = new PaintCounter(&view);
        // Showing the window causes paints of its own. They are delivered here and the count is
        // reset, so that only paints due to records are counted.
        QCoreApplication::processEvents();
        counter->count = 0;

        RecordBuilder record;
        view.UpdateIndicators(record.data());
        QTRY_COMPARE(counter->count, 1);
        view.UpdateIndicators(record.data()); // an equal record
        record.Set(20, '1');
        view.UpdateIndicators(record.data()); // byte 20 alone
        record.Set(18, '2');
        view.UpdateIndicators(record.data()); // byte 18 alone
        // Gives an unwanted paint the chance to arrive; without it the count could be read too
        // early and still be 1.
        QCoreApplication::processEvents();
        QCOMPARE(counter->count, 1);
        // Byte 20 is stored in the model even though it causes no paint by itself.
        QCOMPARE(view.Model().UnitFlag(), '1');
        record.Set(22, '1');
        view.UpdateIndicators(record.data());
        QTRY_COMPARE(counter->count, 2);
    }

    void textFontIsTwelvePixelBold()
    {
        LcdView view;
        // QFontInfo tells the font really found, the view's font the one asked for: Arial is
        // requested, and Liberation Sans must be what the system puts in its place.
        const QFontInfo info(view.TextFont());
        QCOMPARE(info.pixelSize(), 12);
        QVERIFY(info.bold());
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(view.TextFont().family(), QStringLiteral("Arial"));
    }
};

// Supplies main() with the application object that widgets and pixmaps need. The moc output is
// included after it because the Q_OBJECT class is defined in this source.
QTEST_MAIN(TestLcdView)
#include "lcd_view_test.moc"
