/*
 * Shows the LCD model in a child window and can save the same picture as a BMP file. Records and
 * display text go into the model; a changed record invalidates the window by itself, while new
 * text waits for the caller to call Repaint. On WM_PAINT the scene built from the model is drawn
 * step by step into a kept off-screen bitmap, then copied to the window. WriteBmp uses the same
 * Render on its own image, so it needs no window. The view owns its font, its loaded bitmaps and
 * the off-screen DC.
 */
#include "LcdView.h"

#include <cstdio>
#include <vector>

#include "LcdPicture.h"

namespace tavopanel {

namespace {

// Resource ids loaded by the constructor. A scene step whose id is not listed here draws nothing.
constexpr int kBitmaps[] = {142, 129, 134, 135, 136, 137, 138, 139, 140, 141, 143,
                            144, 145, 154, 155, 146, 151, 147, 148, 149, 150};

COLORREF ColourOf(LcdColour colour)
{
    switch (colour) {
    case LcdColour::Background:
        return GetSysColor(COLOR_BTNFACE);
    case LcdColour::White:
        return RGB(255, 255, 255);
    case LcdColour::DarkGrey:
        return RGB(108, 108, 108);
    case LcdColour::LightGrey:
        return RGB(192, 192, 192);
    case LcdColour::Black:
        return RGB(0, 0, 0);
    case LcdColour::OffGrey:
        return RGB(152, 152, 152);
    case LcdColour::Red:
        return RGB(255, 0, 0);
    case LcdColour::Green:
        return RGB(0, 255, 0);
    }
    return RGB(0, 0, 0);
}

UINT FormatOf(TextAlign align)
{
    switch (align) {
    case TextAlign::CentreSingleLine:
        // DT_VCENTER takes effect only together with DT_SINGLELINE, so the multi-line format below
        // aligns to the top instead.
        return DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    case TextAlign::RightSingleLine:
        return DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    case TextAlign::CentreTopLines:
        return DT_CENTER | DT_TOP; // CR LF breaks the lines
    }
    return DT_CENTER;
}

} // namespace

LcdView::LcdView() : font_(MakeLcdFont())
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int id : kBitmaps) {
        // Size 0, 0 without LR_DEFAULTSIZE keeps the resource's own size. A failed load stores
        // null, which RenderStep and the destructor both skip.
        bitmaps_[id] = static_cast<HBITMAP>(
            LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    }
}

LcdView::~LcdView()
{
    if (offscreen_) {
        // The DC's original bitmap goes back first, since a bitmap must not be deleted while it is
        // selected into a DC.
        SelectObject(offscreen_, oldPicture_);
        DeleteObject(picture_);
        DeleteDC(offscreen_);
    }
    for (auto &[id, bitmap] : bitmaps_) {
        if (bitmap)
            DeleteObject(bitmap);
    }
    if (font_.font)
        DeleteObject(font_.font);
}

void LcdView::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = nullptr; // nothing is erased before the paint
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc); // a second registration fails harmlessly
}

HWND LcdView::Create(HWND parent, const RECT &place)
{
    // `place` is the outer rectangle, so the client edge takes its pixels from inside it. `this`
    // travels in lpCreateParams to WindowProc.
    window_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    return window_;
}

void LcdView::UpdateIndicators(const char *record)
{
    if (model_.UpdateIndicators(record))
        Repaint();
}

void LcdView::SetDisplayText(std::string_view text)
{
    model_.SetDisplayText(text);
}

void LcdView::Repaint()
{
    // This only marks the window as needing paint; several calls before the next WM_PAINT merge
    // into one paint.
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK LcdView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries the creation parameter, so the view pointer is stored here. Until then
    // the lookup below gives null, and WM_PAINT falls through to the default procedure.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *view = reinterpret_cast<LcdView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
        if (view) {
            view->Paint();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void LcdView::Paint()
{
    ++paints_;
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window_, &ps);
    // The off-screen picture is kept from paint to paint.
    if (!offscreen_) {
        offscreen_ = CreateCompatibleDC(dc);
        // Made from the window's DC, not from offscreen_: a new memory DC holds a 1 by 1
        // monochrome bitmap, and a bitmap compatible with it would have no colours.
        picture_ = CreateCompatibleBitmap(dc, kLcdClientWidth, kLcdClientHeight);
        oldPicture_ = SelectObject(offscreen_, picture_);
    }
    Render(offscreen_);
    BitBlt(dc, 0, 0, kLcdClientWidth, kLcdClientHeight, offscreen_, 0, 0, SRCCOPY);
    EndPaint(window_, &ps);
}

void LcdView::Render(HDC dc) const
{
    // One memory DC serves as the source for every bitmap step of this pass.
    HDC bitmaps = CreateCompatibleDC(dc);
    HGDIOBJ oldFont = SelectObject(dc, font_.font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Order matters: each step paints over what earlier ones left.
    for (const LcdStep &step : BuildLcdScene(model_))
        RenderStep(dc, bitmaps, step);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteDC(bitmaps);
}

void LcdView::RenderStep(HDC dc, HDC bitmaps, const LcdStep &step) const
{
    RECT rect{step.rect.left, step.rect.top, step.rect.right, step.rect.bottom};
    switch (step.kind) {
    case LcdStep::Kind::Fill:
        // The DC's own brush: no brush object made and freed per fill.
        SetDCBrushColor(dc, ColourOf(step.colour));
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        break;
    case LcdStep::Kind::Text:
        // The device's texts are single-byte characters with CR LF breaks.
        SetTextColor(dc, ColourOf(step.colour));
        DrawTextA(dc, step.text.data(), static_cast<int>(step.text.size()), &rect,
                  FormatOf(step.align) | DT_NOPREFIX);
        break;
    case LcdStep::Kind::Bitmap: {
        const auto found = bitmaps_.find(step.bitmap);
        if (found == bitmaps_.end() || !found->second)
            break;
        BITMAP info{};
        GetObjectW(found->second, sizeof(info), &info);
        HGDIOBJ old = SelectObject(bitmaps, found->second);
        // Only the step's left and top are used; width and height come from the bitmap, so it is
        // copied unscaled.
        BitBlt(dc, step.rect.left, step.rect.top, info.bmWidth, info.bmHeight, bitmaps, 0, 0,
               SRCCOPY);
        // A bitmap can be selected into only one DC at a time, so it is released for the next step
        // or Render call.
        SelectObject(bitmaps, old);
        break;
    }
    }
}

bool LcdView::WriteBmp(const std::string &path) const
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = kLcdClientWidth;
    bmi.bmiHeader.biHeight = kLcdClientHeight; // bottom-up, as the file stores it
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP image = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!image)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    Render(dc);
    // GDI may batch drawing calls; the flush completes them before `bits` is read directly.
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: a width of 10 would need 30 bytes, and (30 +
    // 3) & ~3 gives 32.
    const DWORD stride = (kLcdClientWidth * 3 + 3) & ~3u;
    const DWORD size = stride * kLcdClientHeight;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow both headers directly: 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof(file) + sizeof(bmi.bmiHeader);
    file.bfSize = file.bfOffBits + size;
    bmi.bmiHeader.biSizeImage = size;
    bool ok = false;
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        ok = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
             std::fwrite(&bmi.bmiHeader, sizeof(bmi.bmiHeader), 1, out) == 1 &&
             std::fwrite(bits, 1, size, out) == size;
        // fclose stands first so that the file is closed even after a failed write; its result
        // counts too, because buffered data may fail only then.
        ok = std::fclose(out) == 0 && ok;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(image);
    return ok;
}

} // namespace tavopanel
