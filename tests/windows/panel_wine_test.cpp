// The Windows panel under wine, in this process: its window as the resource
// makes it, the connection to the emulated devices of tavo_panel_device, the
// keypad, the error boxes, and records of any shape drawn without a crash.
//
//   tavopanel_wine_test TAVOPANEL_EXE DEVICE LOST CRAFTED UNUSED
//
// The first case runs tavopanel.exe itself with the device's address, lets
// it poll for a few seconds (run_wine.sh measures the polls at the device)
// and closes its window.
// Every message box that opens is read and closed by a thread timer, which
// runs inside the box's own message loop. It prints the key codes it made
// the panel send ("sent-keys ..."), which run_wine.sh compares with what the
// device received.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tavolink.h>

#include "ButtonFrame.h"
#include "KeyTable.h"
#include "LcdPicture.h"
#include "LcdRecord.h"
#include "PanelLayout.h"
#include "PanelPresets.h"
#include "PanelWindow.h"
#include "TavoLibrary.h"
#include "checks.h"
#include "resource.h"

using namespace tavopanel;

namespace {

// Filled once by main from the command line before any case runs, and only read after that. The
// four addresses are given to the panel as host text, just as a user would type them.
std::string g_program, g_device, g_lost, g_crafted, g_unused;

// What FindBox read from one message box. The fields are copies because the box itself is gone by
// the time a case looks at them; searchingShown in particular can only be sampled while the box is
// open.
struct Box {
    std::wstring caption;
    std::wstring text;
    bool searchingShown = false; // "Searching..." was on view meanwhile
};
// Boxes in the order they were read. The list lives on from case to case, so a case clears it
// before the action whose boxes it counts.
std::vector<Box> g_boxes;
// Windows that FindBox passes over: the panels, which are dialogs like a message box, and the
// boxes it has already read.
std::set<HWND> g_panels;

std::string Narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// Each byte becomes the character of the same number. The step through unsigned char matters where
// char is signed: byte 0xFC would otherwise be sign-extended to 0xFFFC instead of 0x00FC.
std::wstring Wide(const std::string &s)
{
    std::wstring w;
    for (char c : s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

// Holds at most 511 characters and cuts off the rest. The buffer starts zeroed, so a window
// without text, or a failed call, gives an empty string.
std::wstring WindowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Called by EnumChildWindows for each child of a box; `param` points to the string being built.
// Texts of static controls are joined with line breaks, and empty ones are left out so that they
// add no blank line.
BOOL CALLBACK CollectText(HWND child, LPARAM param)
{
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    const std::wstring text = WindowText(child);
    if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) {
        auto *all = reinterpret_cast<std::wstring *>(param);
        if (!all->empty())
            *all += L"\n";
        *all += text;
    }
    return TRUE;
}

// Called for each top-level window of the thread. A window counts as a new box only if it has the
// system's dialog class, is not in g_panels and is visible; a box that is not yet visible is left
// for a later timer tick.
BOOL CALLBACK FindBox(HWND window, LPARAM)
{
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (std::wcscmp(cls, L"#32770") != 0 || g_panels.count(window) || !IsWindowVisible(window))
        return TRUE;
    Box box;
    box.caption = WindowText(window);
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&box.text));
    // The owner of a box is the window it was opened over. If that window has no "Searching..."
    // control, GetDlgItem gives null and the flag stays false.
    if (HWND owner = GetWindow(window, GW_OWNER)) {
        box.searchingShown = IsWindowVisible(GetDlgItem(owner, IDC_SEARCHING)) != FALSE;
    }
    g_boxes.push_back(box);
    std::printf("  box \"%s\": %s\n", Narrow(box.caption).c_str(), Narrow(box.text).c_str());
    std::fflush(stdout);
    g_panels.insert(window); // read once; it closes with the next message
    // Posted rather than sent, so that this callback returns first and the box handles its OK in
    // its own loop.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

void CALLBACK WatchBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
}

// Runs the thread's messages until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()> &done, DWORD ms)
{
    // `done` is asked before any message is handled, so a condition that already holds returns at
    // once. With a condition that is never true the function serves as a pause during which timers
    // and painting go on.
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start >= ms)
            return false;
        // Waits 10 ms at most, because `done` may depend on something that sends this thread no
        // message, such as a window of another process.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// The expected text is asked of the library itself, so the cases check that the panel shows the
// library's message for a code without repeating its wording here.
std::wstring LibraryMessage(uint32_t code)
{
    char name[50] = {};
    char message[150] = {};
    TavoGetErrorInfo(code, name, sizeof(name), message, sizeof(message));
    return Wide(message);
}

// Position and size are scaled each on their own, as the dialog manager does.
RECT Units(HWND dialog, const DialogRect &r)
{
    // The right and bottom fields carry the width and height here, so that MapDialogRect scales
    // them as lengths; they become edges only in the return. Example: at 1.5 pixels per unit, x 3
    // and width 3 are 4.5 pixels each and are rounded separately, so the right edge need not be
    // the 9 that 6 units would give.
    RECT scaled{r.x, r.y, r.width, r.height};
    MapDialogRect(dialog, &scaled);
    return {scaled.left, scaled.top, scaled.left + scaled.right, scaled.top + scaled.bottom};
}

RECT PlaceOf(HWND control)
{
    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points into the
    // parent's client area makes it comparable with Units and the layout's pixel rectangles.
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

std::string Show(const RECT &r)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

#define CHECK_RECT(a, b) WT_COMPARE(Show, a, b, false)

// A panel window of its own for each case.
struct Panel {
    // Must stay declared before `window`, which is given it: members are built in this order and
    // destroyed in reverse, so the library outlives the window.
    TavoLibrary library;
    PanelWindow window{library};
    HWND h = nullptr;
    Panel()
    {
        h = window.CreateModeless();
        // Has to happen before messages are pumped, or the watching timer would take the panel for
        // a message box, record it and post it an OK.
        g_panels.insert(h);
        PumpUntil([] { return false; }, 50); // lets it paint once
    }
    HWND Item(int id) const { return GetDlgItem(h, id); }
    // SendMessage returns only when the panel has handled the click. A box opened by the handler
    // is by then read and closed, so a case can look at g_boxes straight afterwards.
    void Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void Start(const std::string &host) const
    {
        SetDlgItemTextA(h, IDC_HOST, host.c_str());
        Click(IDC_START);
    }
    bool Shown(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
    COLORREF LampColour() const
    {
        // Carries out any pending painting first, so that the pixel at the lamp's centre shows the
        // present state and not the one before the last change.
        RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW);
        const RECT lamp = window.LampRect();
        HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, (lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2);
        ReleaseDC(h, dc);
        return c;
    }
    // The page comes from the device's replies, so messages must run while waiting for the poll to
    // bring it in. Returns false if the page has not come within 3 s.
    bool WaitForPage(char page) const
    {
        return PumpUntil([&] { return window.Controller().SoftKeyPage() == page; }, 3000);
    }
};

std::string Caption(HWND h)
{
    return Narrow(WindowText(h));
}

// Passed through EnumWindows: the caller fills in caption and process, and FindByCaption sets
// `window` on a match, which otherwise stays null.
struct FoundWindow {
    std::wstring caption;
    DWORD process = 0;
    HWND window = nullptr;
};

BOOL CALLBACK FindByCaption(HWND window, LPARAM param)
{
    auto *found = reinterpret_cast<FoundWindow *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Both must match, since a process can own several top-level windows. Returning FALSE ends the
    // enumeration at the first match.
    if (process == found->process && WindowText(window) == found->caption) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

void ProgramConnectsToItsArgumentAndCloses()
{
    // The quotes keep a program path with spaces in one piece. CreateProcess gets the string's own
    // buffer, as its command line parameter is not const.
    std::string command = "\"" + g_program + "\" " + g_device;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    REQUIRE_EQ(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process),
               TRUE);
    FoundWindow found;
    // The caption carries the address only once the panel has started on it, so finding this
    // window also shows that the program took its argument.
    found.caption = Wide("Orbel Ethernet:  " + g_device);
    found.process = process.dwProcessId;
    CHECK_TRUE(PumpUntil(
        [&] {
            EnumWindows(FindByCaption, reinterpret_cast<LPARAM>(&found));
            return found.window != nullptr;
        },
        10000));
    if (found.window) {
        // Polls for a while: the device counts and times them.
        PumpUntil([] { return false; }, 5000);
        PostMessageW(found.window, WM_CLOSE, 0, 0);
    }
    const DWORD ended = WaitForSingleObject(process.hProcess, 10000);
    CHECK_EQ(ended, WAIT_OBJECT_0);
    // A program that does not close within 10 s has already failed the check above; it is ended
    // here so that it does not outlive the test.
    if (ended != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    // Starts as a failure, so that a failed GetExitCodeProcess is not taken for a clean exit.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CHECK_EQ(status, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void WindowAsTheResourceMakesIt()
{
    Panel p;
    const LONG style = GetWindowLongW(p.h, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(p.h, GWL_EXSTYLE);
    // Compared with the whole constant and not just with zero, because WS_CAPTION consists of two
    // bits and one of them alone is no caption.
    for (LONG bit : {LONG(WS_POPUP), LONG(WS_CAPTION), LONG(WS_SYSMENU), LONG(DS_MODALFRAME)}) {
        CHECK_EQ(style & bit, bit);
    }
    // Topmost, the small caption of a tool window, and a task-bar entry all the same.
    for (LONG bit : {LONG(WS_EX_TOPMOST), LONG(WS_EX_TOOLWINDOW), LONG(WS_EX_APPWINDOW)}) {
        CHECK_EQ(exStyle & bit, bit);
    }
    CHECK_TEXT(Caption(p.h), std::string("Orbel Ethernet"));
    RECT client;
    GetClientRect(p.h, &client);
    CHECK_RECT(client, Units(p.h, PanelLayout::Dialog));
    for (const KeyDefinition &key : kKeypad) {
        CHECK_RECT(PlaceOf(p.Item(key.id)), Units(p.h, key.place));
        // The button type is a number in the low bits and not a set of flags, so it is masked out
        // and compared as a whole.
        CHECK_EQ(GetWindowLongW(p.Item(key.id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        CHECK_TRUE(p.Shown(key.id));
    }
    CHECK_RECT(PlaceOf(p.Item(IDC_START)), Units(p.h, PanelLayout::StartButton));
    CHECK_RECT(PlaceOf(p.Item(IDC_HOST_LABEL)), Units(p.h, PanelLayout::HostLabel));
    CHECK_RECT(PlaceOf(p.Item(IDC_SEARCHING)), Units(p.h, PanelLayout::Searching));
    CHECK_RECT(p.window.LampRect(), Units(p.h, PanelLayout::LampPlace));
    CHECK_TRUE(!p.Shown(IDC_LAMP));
    CHECK_TRUE(!p.Shown(IDC_SEARCHING));
    CHECK_TEXT(Narrow(WindowText(p.Item(IDC_SEARCHING))), std::string("Searching..."));
    CHECK_TEXT(Narrow(WindowText(p.Item(IDC_HOST_LABEL))), std::string("IP-Address or Hostname:"));
    const LONG combo = GetWindowLongW(p.Item(IDC_HOST), GWL_STYLE);
    // The low two bits hold the combo box's kind: 1 simple, 2 drop-down, 3 drop-down list. Testing
    // bit 2 alone would also accept kind 3, which allows no typing of an address.
    CHECK_EQ(combo & 3, CBS_DROPDOWN);
    CHECK_EQ(combo & CBS_AUTOHSCROLL, CBS_AUTOHSCROLL);
    // The vertical scroll bar belongs to the dropped-down list.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof(parts);
    REQUIRE_EQ(GetComboBoxInfo(p.Item(IDC_HOST), &parts), TRUE);
    CHECK_EQ(GetWindowLongW(parts.hwndList, GWL_STYLE) & WS_VSCROLL, WS_VSCROLL);
    CHECK_EQ(SendMessageW(p.Item(IDC_HOST), CB_GETCOUNT, 0, 0), 4);
    CHECK_EQ(SendMessageW(p.Item(IDC_HOST), CB_GETCURSEL, 0, 0), 0);
    CHECK_TEXT(Narrow(WindowText(p.Item(IDC_HOST))), std::string(kHostPresets[0]));

    HWND lcd = p.window.Lcd().Handle();
    const PixelRect &place = PanelLayout::Lcd;
    // The LCD's place is given in pixels, so it is not put through Units. The outer parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    CHECK_RECT(PlaceOf(lcd), (RECT{place.left, place.top, place.right, place.bottom}));
    CHECK_EQ(GetWindowLongW(lcd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    CHECK_EQ(GetWindowLongW(lcd, GWL_STYLE) & WS_CAPTION, 0);
    GetClientRect(lcd, &client);
    CHECK_RECT(client, (RECT{0, 0, kLcdClientWidth, kLcdClientHeight}));
    CHECK_TRUE(!IsWindowVisible(lcd));

    HMENU menu = GetSystemMenu(p.h, FALSE);
    // The About entry is looked for at the end of the system menu with a separator before it, so
    // the positions below need at least two items.
    const int items = GetMenuItemCount(menu);
    REQUIRE_EQ(items >= 2, true);
    CHECK_EQ(GetMenuItemID(menu, items - 1), IDM_ABOUTBOX);
    wchar_t entry[64] = {};
    GetMenuStringW(menu, items - 1, entry, 64, MF_BYPOSITION);
    CHECK_TRUE(std::wstring(entry) == L"&Info \u00fcber tavopanel...");
    CHECK_EQ(GetMenuState(menu, items - 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    CHECK_TRUE(SendMessageW(p.h, WM_GETICON, ICON_BIG, 0) != 0);
    CHECK_TRUE(SendMessageW(p.h, WM_GETICON, ICON_SMALL, 0) != 0);
    CHECK_EQ(p.LampColour(), RGB(255, 0, 0));

    // The faces GDI gave: the fallbacks when the asked ones are missing.
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(p.h, WM_GETFONT, 0, 0));
    std::printf("  faces: dialog \"%s\", keys \"%s\" / \"%s\", LCD \"%s\"\n",
                Narrow(SelectedFace(dialogFont)).c_str(),
                Narrow(p.window.Key(1009).Font().faceSelected).c_str(),
                Narrow(p.window.Key(1006).Font().faceSelected).c_str(),
                Narrow(p.window.Lcd().TextFont().faceSelected).c_str());
    // GDI names a face that it reached through a substitute (here Tahoma) by
    // the name asked for; a face it could not find by the one it took instead.
    CHECK_TEXT(Narrow(SelectedFace(dialogFont)), std::string("MS Shell Dlg"));
    for (const GdiFont *font : {&p.window.Key(1009).Font(), &p.window.Lcd().TextFont()}) {
        CHECK_TRUE(font->faceSelected == L"Arial" || font->faceSelected == L"Liberation Sans");
    }
}

// The symbol keys without their fonts show the Qt panel's shapes: an upward
// and a downward triangle and a bullet, white on black, in the line box.
void SymbolKeysShowTheirShapes()
{
    Panel p;
    // With the symbol font installed the keys show its characters, whose outlines the probe points
    // below do not describe.
    if (p.window.Key(1007).Font().IsFaceAsked()) {
        std::printf("  Wingdings 3 is installed: the keys show its characters\n");
        return;
    }
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF black = RGB(0, 0, 0);
    struct Probe {
        int id;
        int dx, dy; // from the line box's centre
        COLORREF colour;
    };
    // For the upward triangle (1007) the point 4 below the centre is white, while the point 9
    // above it and both upper corners at (-7, -5) and (7, -5) are black. Key 1006 has the same
    // points with dy negated, so a triangle drawn the wrong way up fails. The bullet (1005) is
    // white at its centre and black 8 pixels above and to the right.
    const Probe probes[] = {
        {1007, 0, 4, white},  {1007, 0, -9, black}, {1007, -7, -5, black}, {1007, 7, -5, black},
        {1006, 0, -4, white}, {1006, 0, 9, black},  {1006, -7, 5, black},  {1006, 7, 5, black},
        {1005, 0, 0, white},  {1005, 0, -8, black}, {1005, 8, 0, black},
    };
    for (const Probe &probe : probes) {
        HWND key = p.Item(probe.id);
        RedrawWindow(key, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT r;
        GetClientRect(key, &r);
        HDC dc = GetDC(key);
        // The line box depends on the height of the key's font, so that font is selected just long
        // enough to measure it. The layout is then composed as for a key at rest, and the probes
        // are placed from the centre of its first text.
        HGDIOBJ old = SelectObject(dc, p.window.Key(probe.id).Font().font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        const ButtonLook look = ComposeButton({r.left, r.top, r.right, r.bottom}, ButtonState{},
                                              static_cast<int>(metrics.tmHeight));
        const PixelRect &box = look.texts.at(0).lineBox;
        const int x = box.left + box.Width() / 2 + probe.dx;
        const int y = box.top + box.Height() / 2 + probe.dy;
        const COLORREF seen = GetPixel(dc, x, y);
        ReleaseDC(key, dc);
        if (seen != probe.colour) {
            std::printf("  key %d at (%d, %d): %06lx, expected %06lx\n", probe.id, x, y, seen,
                        probe.colour);
        }
        CHECK_EQ(seen, probe.colour);
    }
}

void AboutEntryOpensTheAboutBox()
{
    Panel p;
    g_boxes.clear();
    SendMessageW(p.h, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    REQUIRE_EQ(g_boxes.size(), 1u);
    CHECK_TRUE(g_boxes[0].caption == L"Info \u00fcber tavopanel");
    CHECK_TRUE(g_boxes[0].text.find(L"tavopanel Version 1.0.0.2") != std::wstring::npos);
}

void RefusedConnectionIsReportedAndTheWindowStaysSearching()
{
    Panel p;
    g_boxes.clear();
    p.Start(g_unused);
    REQUIRE_EQ(g_boxes.size(), 1u);
    CHECK_TEXT(Narrow(g_boxes[0].caption), std::string("tavopanel"));
    CHECK_TEXT(Narrow(g_boxes[0].text), Narrow(LibraryMessage(Tavo_CantConnect)));
    CHECK_TRUE(g_boxes[0].searchingShown);
    // After a refusal the panel does not go back to its entry state: the caption keeps the
    // address, and the host field and Start button stay hidden.
    CHECK_TEXT(Caption(p.h), "Orbel Ethernet:  " + g_unused);
    CHECK_TRUE(p.Shown(IDC_SEARCHING));
    for (int id : {IDC_HOST_LABEL, IDC_HOST, IDC_START})
        CHECK_TRUE(!p.Shown(id));
    CHECK_TRUE(!IsWindowVisible(p.window.Lcd().Handle()));
    CHECK_TRUE(!p.window.Controller().Connected());
    CHECK_TRUE(!p.window.PollTimerRunning());
    CHECK_EQ(p.LampColour(), RGB(255, 0, 0));
}

// Before a connection a key reaches the library with handle 0; ENTER also
// starts the poll, whose first tick fails the same way.
void KeysBeforeAConnectionAreReported()
{
    Panel p;
    g_boxes.clear();
    const std::wstring invalid = LibraryMessage(Tavo_InvalidHandle);
    // Held down, a key sends nothing; released over it, it sends once.
    HWND five = p.Item(1015);
    // A point inside the key, in its client coordinates. Press and release are sent separately
    // because BM_CLICK does both at once and could not show that a held key sends nothing.
    const LPARAM inside = MAKELPARAM(5, 5);
    SendMessageW(five, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    PumpUntil([] { return !g_boxes.empty(); }, 300);
    CHECK_EQ(g_boxes.size(), 0u);
    SendMessageW(five, WM_LBUTTONUP, 0, inside);
    REQUIRE_EQ(g_boxes.size(), 1u);
    CHECK_TEXT(Narrow(g_boxes[0].text), Narrow(invalid));
    p.Click(kEnterKeyId);
    // The three boxes are the released key 5, the key code of ENTER, and the first poll tick. The
    // last comes from a timer, so it needs messages to run; the exact count after it rules out a
    // fourth.
    CHECK_TRUE(PumpUntil([] { return g_boxes.size() >= 3; }, 3000));
    CHECK_EQ(g_boxes.size(), 3u);
    for (const Box &box : g_boxes)
        CHECK_TEXT(Narrow(box.text), Narrow(invalid));
    CHECK_TRUE(!p.window.PollTimerRunning());
}

void ConnectsPollsAndSendsEveryKey()
{
    Panel p;
    g_boxes.clear();
    p.Start(g_device);
    REQUIRE_EQ(p.window.Controller().Connected(), true);
    CHECK_TRUE(g_boxes.empty());
    const std::int32_t handle = p.window.Controller().DeviceHandle();
    CHECK_TRUE(handle != 0);
    CHECK_TEXT(Caption(p.h), "Orbel Ethernet:  " + g_device);
    CHECK_TRUE(!p.Shown(IDC_SEARCHING));
    CHECK_TRUE(IsWindowVisible(p.window.Lcd().Handle()));
    CHECK_TRUE(p.window.PollTimerRunning());
    CHECK_TRUE(PumpUntil([&] { return !p.window.Lcd().Model().DisplayText().empty(); }, 3000));
    // The emulated axis stands still at -50565 counts, which the device's setup gives as -12.3450
    // units. The text is padded on the left to 12 characters.
    CHECK_TEXT(p.window.Lcd().Model().DisplayText(), std::string("    -12.3450"));
    CHECK_EQ(p.LampColour(), RGB(0, 255, 0));

    // The Enter key once connected opens no second connection.
    SendMessageW(p.h, WM_COMMAND, IDOK, 0);
    CHECK_EQ(p.window.Controller().DeviceHandle(), handle);

    // Soft keys by page, then every key on page 3, where every key is sent.
    struct Round {
        char page;
        std::vector<int> sent;
    };
    // The codes the four soft keys should send on each page, in click order: none on page 1, three
    // on page 2, all four on page 3.
    const Round rounds[] = {{'1', {}}, {'2', {18, 19, 20}}, {'3', {17, 18, 19, 20}}};
    std::vector<int> sent;
    for (const Round &round : rounds) {
        REQUIRE_EQ(p.WaitForPage(round.page), true);
        std::printf("  page %c: soft keys\n", round.page);
        for (int id = 1001; id <= 1004; ++id)
            p.Click(id);
        // The order must follow the clicks, since the list is compared with what the device
        // received. After the three pages it reads 16, 18, 19, 20, 16, 17, 18, 19, 20.
        sent.insert(sent.end(), round.sent.begin(), round.sent.end());
        // Leaves the panel on page 3 for the remaining keys; another arrow would turn the page and
        // add a code.
        if (round.page == '3')
            break;
        p.Click(1006); // the arrow down: the next page
        sent.push_back(16);
    }
    for (const KeyDefinition &key : kKeypad) {
        // Keys bound to certain pages are the soft keys, which the rounds above have already
        // clicked.
        if (key.pages != nullptr)
            continue;
        p.Click(key.id);
        sent.push_back(key.code);
    }
    std::printf("sent-keys");
    for (int code : sent)
        std::printf(" %d", code);
    std::printf("\n");
    // Soft key 1 on page 3 needs both encoder inputs: the device refuses it.
    REQUIRE_EQ(g_boxes.empty(), false);
    CHECK_TEXT(Narrow(g_boxes[0].text), Narrow(LibraryMessage(Tavo_KeyError)));
    // ENTER came last: polling runs again.
    CHECK_TRUE(p.window.PollTimerRunning());
}

void LostDeviceIsReportedAndPollingStops()
{
    Panel p;
    g_boxes.clear();
    p.Start(g_lost);
    REQUIRE_EQ(p.window.Controller().Connected(), true);
    // The device closes the connection only after it has counted five LCD polls, so the box comes
    // some time after the start.
    CHECK_TRUE(PumpUntil([] { return !g_boxes.empty(); }, 5000));
    REQUIRE_EQ(g_boxes.size(), 1u);
    CHECK_TEXT(Narrow(g_boxes[0].text), Narrow(LibraryMessage(Tavo_ConnReset)));
    CHECK_TRUE(!p.window.PollTimerRunning());
    // A lost connection stops the polling but does not reset the controller: it still counts as
    // connected, and the lamp stays green.
    CHECK_TRUE(p.window.Controller().Connected());
    CHECK_EQ(p.LampColour(), RGB(0, 255, 0));
    // Three poll periods of 100 ms, long enough for a poll that was still running to bring up a
    // second box.
    PumpUntil([] { return false; }, 300);
    CHECK_EQ(g_boxes.size(), 1u); // one box, then no further polls
}

void CraftedRepliesNeverCrash()
{
    Panel p;
    g_boxes.clear();
    p.Start(g_crafted);
    REQUIRE_EQ(p.window.Controller().Connected(), true);
    // Each refused reply stops polling; ENTER starts it again.
    int restarts = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000) {
        // Returns as soon as a reply has stopped the polling, or after 200 ms if the replies so
        // far were accepted; only in the first case is ENTER pressed.
        PumpUntil([&] { return !p.window.PollTimerRunning(); }, 200);
        if (!p.window.PollTimerRunning()) {
            p.Click(kEnterKeyId);
            ++restarts;
        }
    }
    // Printed and not checked, because the numbers depend on how many polls fit into the 3 s. The
    // case passes if the window still exists and the LCD was painted at least once.
    std::printf("  crafted replies: %zu boxes, %d restarts, %d paints\n", g_boxes.size(), restarts,
                p.window.Lcd().Paints());
    CHECK_TRUE(IsWindow(p.h));
    CHECK_TRUE(p.window.Lcd().Paints() > 0);
}

void ArbitraryBytesDrawnDirectlyNeverCrash()
{
    Panel p;
    // A fixed seed gives the same records in every run, so a failure can be repeated.
    std::mt19937 rng(100);
    LcdView &view = p.window.Lcd();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with `dc`: a new memory DC holds a monochrome
    // bitmap, and one made to match it would lose the colours.
    HBITMAP image = CreateCompatibleBitmap(screen, kLcdClientWidth, kLcdClientHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, image);
    // Without a connection the LCD is hidden, and UpdateWindow would not get a hidden window
    // painted.
    ShowWindow(view.Handle(), SW_SHOW);
    for (int i = 0; i < 2000; ++i) {
        std::array<char, kLcdBufferSize> record{};
        // From 0 up to and including the full buffer; what is not filled stays zero. A full record
        // may hold no terminating zero at all.
        const std::size_t length = rng() % (kLcdBufferSize + 1);
        for (std::size_t k = 0; k < length; ++k)
            record[k] = static_cast<char>(rng());
        view.UpdateIndicators(record.data());
        view.SetDisplayText(RecordDisplayText(record.data()));
        view.Render(dc);
        // Render draws straight into the bitmap; every hundredth record, 20 in all, also goes
        // through the window's own WM_PAINT.
        if (i % 100 == 0) {
            view.Repaint();
            UpdateWindow(view.Handle());
        }
    }
    // The picture still starts with the background after all that.
    CHECK_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    // The bitmap must be out of the DC before it is deleted, as GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(image);
    DeleteDC(dc);
    CHECK_TRUE(view.Paints() > 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TAVOPANEL_EXE DEVICE LOST CRAFTED UNUSED\n", argv[0]);
        return 2;
    }
    g_program = argv[1];
    g_device = argv[2];
    g_lost = argv[3];
    g_crafted = argv[4];
    g_unused = argv[5];
    // Set before the first case: without this timer nobody would press OK, and the first message
    // box would hold its case for good. It has no window, so any message loop of this thread runs
    // it, every 20 ms or so.
    SetTimer(nullptr, 0, 20, WatchBoxes);
    return wintest::RunCases({
        {"ProgramConnectsToItsArgumentAndCloses", ProgramConnectsToItsArgumentAndCloses},
        {"WindowAsTheResourceMakesIt", WindowAsTheResourceMakesIt},
        {"SymbolKeysShowTheirShapes", SymbolKeysShowTheirShapes},
        {"AboutEntryOpensTheAboutBox", AboutEntryOpensTheAboutBox},
        {"RefusedConnectionIsReportedAndTheWindowStaysSearching",
         RefusedConnectionIsReportedAndTheWindowStaysSearching},
        {"KeysBeforeAConnectionAreReported", KeysBeforeAConnectionAreReported},
        {"ConnectsPollsAndSendsEveryKey", ConnectsPollsAndSendsEveryKey},
        {"LostDeviceIsReportedAndPollingStops", LostDeviceIsReportedAndPollingStops},
        {"CraftedRepliesNeverCrash", CraftedRepliesNeverCrash},
        {"ArbitraryBytesDrawnDirectlyNeverCrash", ArbitraryBytesDrawnDirectlyNeverCrash},
    });
}
