// The device's LCD as a child window: status boxes, the numeric display
// drawn with glyph bitmaps, the indicator row and the soft-key labels. It is
// painted off-screen from its model and copied to the window in one step,
// with no background erase of its own.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

#include "GdiFonts.h"
#include "LcdModel.h"
#include "LcdScene.h"

namespace tavopanel {

class LcdView {
public:
    static constexpr wchar_t kClassName[] = L"TavoLcdView";

    // Loads the bitmaps of the program's resources and makes the font.
    LcdView();
    ~LcdView();
    LcdView(const LcdView &) = delete;
    LcdView &operator=(const LcdView &) = delete;

    // Registers the window class once per process.
    static void RegisterWindowClass(HINSTANCE instance);
    // A hidden child window with a sunken 2-pixel client edge at `place`.
    HWND Create(HWND parent, const RECT &place);
    HWND Handle() const { return window_; }

    // Takes each accepted record (100 bytes) and repaints when the part from
    // byte 22 on changed.
    void UpdateIndicators(const char *record);
    // The caller repaints the view after a change of the display text.
    void SetDisplayText(std::string_view text);
    void Repaint();

    const LcdModel &Model() const { return model_; }
    const GdiFont &TextFont() const { return font_; }
    int Paints() const { return paints_; }

    // Draws the whole picture (the client area, kLcdClientWidth x
    // kLcdClientHeight pixels) into `dc`.
    void Render(HDC dc) const;
    // Renders into a 24-bit image and writes it as a BMP file.
    bool WriteBmp(const std::string &path) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void RenderStep(HDC dc, HDC bitmaps, const LcdStep &step) const;

    HWND window_ = nullptr;
    LcdModel model_;
    GdiFont font_;
    std::map<int, HBITMAP> bitmaps_;
    int paints_ = 0;
    HDC offscreen_ = nullptr;
    HBITMAP picture_ = nullptr;
    HGDIOBJ oldPicture_ = nullptr;
};

} // namespace tavopanel
