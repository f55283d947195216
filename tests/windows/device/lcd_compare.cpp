// tavo_lcd_compare: the LCD view of the Qt panel and of the Windows panel
// give the same pixels outside the text boxes, for a table of records.
//
//   tavo_lcd_compare write DIR     writes DIR/<case>.rec and prints the
//                                  case names, one a line
//   tavo_lcd_compare compare DIR   compares DIR/<case>.qt.bmp with
//                                  DIR/<case>.win.bmp for every case
//
// Both programs draw a record with `--render-lcd RECORD IMAGE`. Text is
// rasterised differently by GDI and Qt, so the boxes of the picture's text
// steps are left out; everything else (fills, lines, frames, bitmaps, glyph
// positions) must match exactly. The background is the toolkit's button
// face, so it is compared as "background" on both sides, not by its value.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LcdModel.h"
#include "LcdPicture.h"
#include "LcdRecord.h"
#include "RecordBuilder.h"

namespace {

using tavopanel_test::RecordBuilder;

struct Case {
    std::string name;
    std::vector<char> bytes; // as the device sent them (at most 100 are taken)
};

std::vector<char> Bytes(const RecordBuilder &r, std::size_t length = 100)
{
    return {r.data(), r.data() + length};
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const auto add = [&](const std::string &name, const RecordBuilder &r) {
        cases.push_back({name, Bytes(r)});
    };
    // Every glyph: the digits, blank, minus, point, degree sign and C.
    add("digits", RecordBuilder().Text("-0123456789."));
    add("value", RecordBuilder().Text("    -12.3450"));
    add("degrees", RecordBuilder().Text("  23.5\x81"
                                        "C"));
    add("no-glyphs", RecordBuilder().Text("ab12xyZ 3.4"));
    // The soft-key pages, with their flags.
    for (char page : {'1', '2', '3', '7'}) {
        add(std::string("page-") + page, RecordBuilder().Set(30, page));
    }
    add("page-2-distance", RecordBuilder().Set(30, '2').Set(24, '1'));
    for (char axes : {'0', '1', '2', '3', '4', '9'}) {
        add(std::string("page-3-axes-") + axes,
            RecordBuilder().Set(30, '3').Set(18, '2').Set(26, axes));
    }
    // Indicators all on, all off (the builder's default), and the other flags.
    RecordBuilder on;
    for (std::size_t i = 38; i <= 46; ++i)
        on.Set(i, '1');
    on.Set(32, '1').Set(35, '1').Set(20, '1').Set(22, '1');
    add("indicators-on", on);
    add("indicators-off", RecordBuilder());
    // Short and cut records: what is missing reads as NUL, and NUL as on.
    cases.push_back({"cut-at-35", Bytes(RecordBuilder().Text("    1.5"), 35)});
    cases.push_back({"cut-at-30", Bytes(RecordBuilder(), 30)});
    cases.push_back({"text-only", Bytes(RecordBuilder().Text("        42"), 17)});
    cases.push_back({"empty", {}});
    return cases;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, top row first
    std::uint32_t At(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

std::uint32_t Le(const std::vector<unsigned char> &d, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | d[at + std::size_t(i)];
    return v;
}

// Uncompressed 24- and 32-bit BMP files, bottom-up or top-down.
bool ReadBmp(const std::string &path, Image &image, std::string &why)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        why = "not a BMP file";
        return false;
    }
    const std::uint32_t offset = Le(d, 10, 4);
    const int width = static_cast<int>(Le(d, 18, 4));
    const int rawHeight = static_cast<std::int32_t>(Le(d, 22, 4));
    const int bits = static_cast<int>(Le(d, 28, 2));
    const std::uint32_t compression = Le(d, 30, 4);
    if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3) || width <= 0) {
        why = "a BMP of " + std::to_string(bits) + " bits, compression " +
              std::to_string(compression);
        return false;
    }
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    const std::size_t stride = (std::size_t(width) * std::size_t(bits / 8) + 3) & ~std::size_t(3);
    if (offset + stride * std::size_t(height) > d.size()) {
        why = "the BMP file is cut short";
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const int row = rawHeight < 0 ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                offset + std::size_t(row) * stride + std::size_t(x) * std::size_t(bits / 8);
            image.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (std::uint32_t(d[at + 2]) << 16) | (std::uint32_t(d[at + 1]) << 8) | d[at];
        }
    }
    return true;
}

// The boxes of the text steps of the picture that the record gives.
std::vector<tavopanel::PixelRect> TextBoxes(const std::vector<char> &bytes)
{
    std::array<char, tavopanel::kLcdBufferSize> record{};
    std::memcpy(record.data(), bytes.data(), std::min(bytes.size(), record.size()));
    tavopanel::LcdModel model;
    model.UpdateIndicators(record.data());
    model.SetDisplayText(tavopanel::RecordDisplayText(record.data()));
    std::vector<tavopanel::PixelRect> boxes;
    for (const tavopanel::LcdStep &step : tavopanel::BuildLcdScene(model)) {
        if (step.kind == tavopanel::LcdStep::Kind::Text)
            boxes.push_back(step.rect);
    }
    return boxes;
}

bool InBox(const std::vector<tavopanel::PixelRect> &boxes, int x, int y)
{
    for (const auto &b : boxes) {
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
            return true;
    }
    return false;
}

int Compare(const std::string &dir)
{
    int failed = 0;
    int passed = 0;
    for (const Case &c : Cases()) {
        Image qt;
        Image win;
        std::string why;
        if (!ReadBmp(dir + "/" + c.name + ".qt.bmp", qt, why) ||
            !ReadBmp(dir + "/" + c.name + ".win.bmp", win, why)) {
            std::printf("FAILED %s: %s\n", c.name.c_str(), why.c_str());
            ++failed;
            continue;
        }
        if (qt.width != tavopanel::kLcdClientWidth || qt.height != tavopanel::kLcdClientHeight ||
            win.width != qt.width || win.height != qt.height) {
            std::printf("FAILED %s: sizes %dx%d (Qt) and %dx%d (Windows), expected %dx%d\n",
                        c.name.c_str(), qt.width, qt.height, win.width, win.height,
                        tavopanel::kLcdClientWidth, tavopanel::kLcdClientHeight);
            ++failed;
            continue;
        }
        // The first step fills everything with the background; (0, 0) keeps it.
        const std::uint32_t qtBackground = qt.At(0, 0);
        const std::uint32_t winBackground = win.At(0, 0);
        const auto boxes = TextBoxes(c.bytes);
        int differ = 0;
        int compared = 0;
        for (int y = 0; y < qt.height; ++y) {
            for (int x = 0; x < qt.width; ++x) {
                if (InBox(boxes, x, y))
                    continue;
                ++compared;
                const std::uint32_t a = qt.At(x, y);
                const std::uint32_t b = win.At(x, y);
                const bool same = (a == qtBackground || b == winBackground)
                                      ? (a == qtBackground) == (b == winBackground)
                                      : a == b;
                if (!same) {
                    if (differ < 3) {
                        std::printf("  %s: pixel (%d, %d) is %06x in Qt, %06x in Windows\n",
                                    c.name.c_str(), x, y, a, b);
                    }
                    ++differ;
                }
            }
        }
        if (differ > 0) {
            std::printf("FAILED %s: %d of %d pixels outside the text boxes differ\n",
                        c.name.c_str(), differ, compared);
            ++failed;
        } else {
            std::printf("ok: %s (%d pixels outside %zu text boxes)\n", c.name.c_str(), compared,
                        boxes.size());
            ++passed;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

int Write(const std::string &dir)
{
    for (const Case &c : Cases()) {
        const std::string path = dir + "/" + c.name + ".rec";
        std::ofstream out(path, std::ios::binary);
        out.write(c.bytes.data(), std::streamsize(c.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "tavo_lcd_compare: cannot write %s; check the folder exists\n",
                         path.c_str());
            return 1;
        }
        std::printf("%s\n", c.name.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "compare") == 0)
        return Compare(argv[2]);
    std::fprintf(stderr, "usage: %s write DIR | compare DIR\n", argv[0]);
    return 2;
}
