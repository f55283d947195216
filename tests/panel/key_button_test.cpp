// The owner-drawn keypad buttons: frames, colours, fonts and symbols.
#include <QApplication>
#include <QImage>
#include <QtTest>

#include "KeyButton.h"

using namespace tavopanel;

namespace {

// grab() renders the widget without it being shown. The RGB32 format makes pixels opaque, so they
// compare directly with qRgb values.
QImage Picture(KeyButton &button)
{
    return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows with at least one pixel of `colour` between x0 and x1, and the
// number of such pixels in each.
QVector<int> CountPerRow(const QImage &picture, QRgb colour, int x0, int x1)
{
    // Rows without the colour are left out, so first() and last() are the top and bottom rows of
    // the shape. The match is exact: blended pixels at smooth edges don't count.
    QVector<int> rows;
    for (int y = 0; y < picture.height(); ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += picture.pixel(x, y) == colour;
        if (n > 0)
            rows << n;
    }
    return rows;
}

} // namespace

class TestKeyButton : public QObject {
    Q_OBJECT

private:
    // The size of 45 by 41 puts the bottom right pixel at (44, 40), which the frame tests rely on.
    // Symbol 0 takes the shorter SetFont call, so that its default is tested as well.
    std::unique_ptr<KeyButton> Make(const QString &text, const QColor &face,
                                    const QString &fontFace, int symbol)
    {
        auto button = std::make_unique<KeyButton>();
        button->setText(text);
        button->resize(45, 41);
        button->SetColours(QColor(255, 255, 255), face);
        if (symbol) {
            button->SetFont(-25, 700, fontFace, symbol);
        } else {
            button->SetFont(-25, 700, fontFace);
        }
        return button;
    }

private slots:
    void startsWithTheToolkitColoursAndNoFont()
    {
        KeyButton button;
        QCOMPARE(button.TextColour(), QApplication::palette().color(QPalette::ButtonText));
        QCOMPARE(button.FaceColour(), QApplication::palette().color(QPalette::Button));
        // A height of 0 marks a button that has had no SetFont call yet.
        QCOMPARE(button.FontDescription().height, 0);
        QCOMPARE(button.Symbol(), 0);
    }

    void setFontStoresTheDescriptionAndSymbol()
    {
        auto button = Make(QString(), QColor(0, 0, 0), QStringLiteral("Wingdings 3"), 0x70);
        QCOMPARE(button->FontDescription().faceName, QStringLiteral("Wingdings 3"));
        QCOMPARE(button->FontDescription().height, -25);
        QCOMPARE(button->FontDescription().weight, 700);
        QCOMPARE(button->Symbol(), 0x70);
        // Setting a font without a symbol must clear the earlier one, or the button would keep
        // 0x70.
        button->SetFont(-25, 700, QStringLiteral("Arial"));
        QCOMPARE(button->Symbol(), 0);
        const QFontInfo info(button->font());
        // The negative height gives the size in pixels, so -25 becomes 25, and weight 700 counts
        // as bold.
        QCOMPARE(info.pixelSize(), 25);
        QVERIFY(info.bold());
        // QFontInfo names the font really in use, not the one asked for. This check needs a system
        // where Arial resolves to Liberation Sans.
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
    }

    void normalFrame()
    {
        auto button = Make(QStringLiteral("7"), QColor(0, 0, 0), QStringLiteral("Arial"), 0);
        const QImage picture = Picture(*button);
        const QPalette &p = button->palette();
        QCOMPARE(picture.pixel(0, 0), qRgb(0, 0, 0));                         // face
        QCOMPARE(picture.pixel(44, 40), p.color(QPalette::Shadow).rgb());     // dark shadow
        QCOMPARE(picture.pixel(1, 1), p.color(QPalette::Midlight).rgb());     // light
        QCOMPARE(picture.pixel(43, 39), p.color(QPalette::Dark).rgb());       // shadow
        // Columns 3 to 41 leave out the frame, so white found here comes from the text.
        QVERIFY(!CountPerRow(picture, qRgb(255, 255, 255), 3, 42).isEmpty()); // white text
    }

    void pressedAndFocusedFrames()
    {
        auto button = Make(QStringLiteral("7"), QColor(0, 0, 0), QStringLiteral("Arial"), 0);
        const QPalette &p = button->palette();
        button->setDown(true);
        QImage picture = Picture(*button);
        // Pressed, the top left corner turns from face to shadow, and the inner line is dark at
        // both corners instead of light at one and dark at the other.
        QCOMPARE(picture.pixel(0, 0), p.color(QPalette::Shadow).rgb());
        QCOMPARE(picture.pixel(1, 1), p.color(QPalette::Dark).rgb());
        QCOMPARE(picture.pixel(43, 39), p.color(QPalette::Dark).rgb());

        button->setDown(false);
        button->show();
        // A widget gets the focus only in an active window, and activation arrives through the
        // event loop, so the check below waits for it.
        button->activateWindow();
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        picture = Picture(*button);
        // With focus, a black line takes the outermost pixels and the raised frame moves in by
        // one: the shadow from (44, 40) to (43, 39), the light line from (1, 1) to (2, 2).
        QCOMPARE(picture.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(picture.pixel(44, 0), qRgb(0, 0, 0));
        QCOMPARE(picture.pixel(43, 39), p.color(QPalette::Shadow).rgb());
        QCOMPARE(picture.pixel(2, 2), p.color(QPalette::Midlight).rgb());
        // The dotted focus rectangle, inverted on the black face.
        QCOMPARE(picture.pixel(4, 4), qRgb(255, 255, 255));
        // The neighbouring pixel keeps the face colour, which makes the line dotted and not solid.
        QCOMPARE(picture.pixel(5, 4), qRgb(0, 0, 0));
    }

    void textMovesOnePixelRightWhenPressed()
    {
        auto button = Make(QStringLiteral("1"), QColor(0, 0, 0), QStringLiteral("Arial"), 0);
        // Scans column by column from the left and returns the first x with a bright pixel, or -1
        // if there is none. The grey threshold lets smoothed edges count, which an exact match
        // with white would miss.
        const auto leftmostWhite = [](const QImage &picture) {
            for (int x = 3; x < 42; ++x) {
                for (int y = 3; y < 38; ++y) {
                    if (qGray(picture.pixel(x, y)) > 128)
                        return x;
                }
            }
            return -1;
        };
        const int normal = leftmostWhite(Picture(*button));
        button->setDown(true);
        const int pressed = leftmostWhite(Picture(*button));
        // Separates a button without any visible text from one whose text fails to move.
        QVERIFY(normal > 0);
        QCOMPARE(pressed, normal + 1);
    }

    void disabledTextIsEngraved()
    {
        auto button = Make(QStringLiteral("8"), QColor(0, 0, 0), QStringLiteral("Arial"), 0);
        button->setEnabled(false);
        const QImage picture = Picture(*button);
        // The disabled button shows the palette's button colour and not the black face given to
        // Make.
        QCOMPARE(picture.pixel(0, 0), button->palette().color(QPalette::Button).rgb());
        QVERIFY(!CountPerRow(picture, qRgb(128, 128, 128), 3, 42).isEmpty());
        // The white copy shows one pixel right of the grey strokes.
        bool white = false;
        // Any pixel of grey value 252 or more will do, so slight blending of thin strokes doesn't
        // fail the test.
        for (int y = 3; y < 38; ++y) {
            for (int x = 3; x < 42; ++x)
                white = white || qGray(picture.pixel(x, y)) >= 252;
        }
        QVERIFY(white);
    }

    void arrowKeysShowUpwardAndDownwardTriangles()
    {
        // The two symbols differ by one code, and the row widths tell them apart: an upward
        // triangle widens from its first row to its last, a downward one narrows.
        auto up = Make(QStringLiteral("^"), QColor(0, 0, 0), QStringLiteral("Wingdings 3"), 0x70);
        auto down = Make(QStringLiteral("v"), QColor(0, 0, 0), QStringLiteral("Wingdings 3"), 0x71);
        const QVector<int> upRows = CountPerRow(Picture(*up), qRgb(255, 255, 255), 3, 42);
        const QVector<int> downRows = CountPerRow(Picture(*down), qRgb(255, 255, 255), 3, 42);
        // More than six rows are asked for so that a stray mark can't pass as a triangle, and so
        // that first() and last() have rows to read.
        QVERIFY(upRows.size() > 6);
        QVERIFY(downRows.size() > 6);
        QVERIFY(upRows.first() < upRows.last());     // narrow at the top
        QVERIFY(downRows.first() > downRows.last()); // narrow at the bottom
    }

    void softKeysShowTheCopyrightSignAndBulletKeyADot()
    {
        // The text is empty, so the white pixels can only come from the symbol.
        auto soft = Make(QString(), QColor(128, 128, 128), QStringLiteral("Arial"), 0xA9);
        QVERIFY(!CountPerRow(Picture(*soft), qRgb(255, 255, 255), 3, 42).isEmpty());
        QCOMPARE(Picture(*soft).pixel(0, 0), qRgb(128, 128, 128));
        auto bullet =
            Make(QStringLiteral("."), QColor(0, 0, 0), QStringLiteral("Wingdings 2"), 0x2B);
        const QVector<int> rows = CountPerRow(Picture(*bullet), qRgb(255, 255, 255), 3, 42);
        QVERIFY(rows.size() >= 5);
    }
};

// Creates the QApplication that widgets need, then runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestKeyButton)
#include "key_button_test.moc"
