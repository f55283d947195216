// The Windows panel's LcdView: the time of one repaint under wine (the
// window's WM_PAINT: the picture drawn off-screen and copied), against the
// 100 ms poll period. The Qt figure is bench/bench_lcd.cpp's.
//
//   tavopanel_wine_bench [--smoke]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LcdPicture.h"
#include "LcdView.h"

namespace {

// Every indicator on and soft-key page 3, so that every part of the
// picture has something to draw.
std::string Record()
{
    std::string r(99, '1');
    std::memcpy(r.data(), "posi", 4);
    r[30] = '3'; // soft-key page
    r[26] = '4'; // axis combination
    r[18] = '2'; // input mode
    return r + '\0';
}

double Seconds(const LARGE_INTEGER &from, const LARGE_INTEGER &to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int rounds = smoke ? 5 : 15;
    const int repaints = smoke ? 20 : 200;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    tavopanel::LcdView::RegisterWindowClass(instance);
    HWND host = CreateWindowExW(0, L"STATIC", L"tavopanel bench", WS_POPUP | WS_VISIBLE, 0, 0, 360,
                                220, nullptr, nullptr, instance, nullptr);
    tavopanel::LcdView view;
    const std::string record = Record();
    view.UpdateIndicators(record.c_str());
    HWND lcd = view.Create(host, {10, 10, 336, 183});
    ShowWindow(lcd, SW_SHOW);
    UpdateWindow(lcd);

    const char *texts[] = {"    -12.3450",
                           "  23.5\x81"
                           "C",
                           "   1234.5678"};
    std::vector<double> perRepaint;
    int shown = 0;
    for (int round = 0; round < rounds; ++round) {
        const int before = view.Paints();
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        for (int i = 0; i < repaints; ++i) {
            view.SetDisplayText(texts[shown++ % 3]);
            view.Repaint();
            UpdateWindow(lcd); // paints now, through WM_PAINT
        }
        QueryPerformanceCounter(&end);
        if (view.Paints() - before != repaints) {
            std::fprintf(stderr, "tavopanel_wine_bench: %d of %d repaints painted the view\n",
                         view.Paints() - before, repaints);
            return 1;
        }
        perRepaint.push_back(Seconds(start, end) / repaints);
    }
    std::sort(perRepaint.begin(), perRepaint.end());
    const double median = perRepaint[perRepaint.size() / 2];
    const double fraction = median / 0.1;
    std::printf("LcdView repaint under wine (GDI): %.1f us median of %d rounds of %d, %.4f of the "
                "100 ms poll period (goal <= 0.01)%s\n",
                median * 1e6, rounds, repaints, fraction,
                smoke ? "; smoke run, the figure means nothing" : "");
    DestroyWindow(host);
    return 0;
}
