/*
 * Runs the panel as a Win32 dialog and links window messages to the PanelController. DialogProc
 * stores the object's address in the window on WM_INITDIALOG; later messages find it there and go
 * to OnMessage, which passes clicks, the Enter key and timer ticks to the controller. The
 * controller acts on the window through the PanelShell methods in the last part, which change the
 * controls, LCD view, lamp and poll timer. Both ways of closing end in WM_DESTROY, where Close
 * stops the timer and closes the controller once.
 */
#include "PanelWindow.h"

#include "KeyTable.h"
#include "PanelLayout.h"
#include "PanelPresets.h"
#include "resource.h"

namespace tavopanel {

namespace {

// Posted at the end of the initialisation when a host came with the
// command line, so that the window is up while it connects.
constexpr UINT kStartWithHost = WM_APP + 1;

// Maps each byte to the character of the same value, so `text` must not be null. The step through
// unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::wstring Widened(const char *text)
{
    std::wstring wide;
    for (const char *p = text; *p; ++p)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return wide;
}

} // namespace

// The controller receives this object as its PanelShell while window_ is still null. The LCD
// window class is registered here because Initialise creates the LCD view later.
PanelWindow::PanelWindow(PanelLibrary &library) : controller_(library, *this)
{
    LcdView::RegisterWindowClass(GetModuleHandleW(nullptr));
}

PanelWindow::~PanelWindow()
{
    // The window goes before the brush and icons it uses. DestroyWindow sends WM_DESTROY at once,
    // so Close still finds the members alive. window_ is not cleared on closing, hence the
    // IsWindow test.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    if (backgroundBrush_)
        DeleteObject(backgroundBrush_);
    if (backgroundBitmap_)
        DeleteObject(backgroundBitmap_);
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
}

void PanelWindow::RunModal(const std::string &host)
{
    // Both members are set before the dialog exists, because Initialise reads startHost_ while
    // DialogBoxParamW is still creating it. The call returns after Command has ended the dialog.
    modal_ = true;
    startHost_ = host;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PANEL), nullptr, DialogProc,
                    reinterpret_cast<LPARAM>(this));
}

HWND PanelWindow::CreateModeless()
{
    modal_ = false;
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PANEL), nullptr, DialogProc,
                       reinterpret_cast<LPARAM>(this));
    // DialogProc has set window_ during the creation call. It stays null if creation failed before
    // WM_INITDIALOG, and the caller then gets null.
    if (window_)
        ShowWindow(window_, SW_SHOW);
    return window_;
}

INT_PTR CALLBACK PanelWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        auto *self = reinterpret_cast<PanelWindow *>(lParam);
        self->window_ = window;
        self->Initialise();
        return FALSE; // the focus was set to the host box
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when the stored pointer is still
    // null; FALSE leaves them to the dialog manager.
    auto *self = reinterpret_cast<PanelWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void PanelWindow::Initialise()
{
    SetUpAboutEntry();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    bigIcon_ =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PANEL), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PANEL), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    SetUpKeypad();
    backgroundBitmap_ = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDB_BACKGROUND), IMAGE_BITMAP, 0, 0, 0));
    backgroundBrush_ = CreatePatternBrush(backgroundBitmap_);

    // The LCD view is created hidden and stays so until the controller calls ShowLcdView.
    const PixelRect &place = PanelLayout::Lcd;
    lcd_.Create(window_, {place.left, place.top, place.right, place.bottom});
    ShowWindow(lcd_.Handle(), SW_HIDE);

    // The lamp control is a placeholder: it is hidden, and its rectangle, turned from screen to
    // client coordinates, tells PaintLamp where to draw.
    HWND lamp = GetDlgItem(window_, IDC_LAMP);
    ShowWindow(lamp, SW_HIDE);
    GetWindowRect(lamp, &lampRect_);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT *>(&lampRect_), 2);
    ShowWindow(GetDlgItem(window_, IDC_SEARCHING), SW_HIDE);

    HWND host = GetDlgItem(window_, IDC_HOST);
    for (int i = 0; i < 4; ++i) {
        // CB_INSERTSTRING keeps the given order even in a sorted box, so preset 0 is the one
        // selected below. The loop bound must not exceed the size of kHostPresets.
        SendMessageA(host, CB_INSERTSTRING, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(kHostPresets[i]));
    }
    SendMessageW(host, CB_SETCURSEL, 0, 0);
    SetFocus(host);
    if (!startHost_.empty())
        PostMessageW(window_, kStartWithHost, 0, 0);
}

void PanelWindow::SetUpAboutEntry()
{
    wchar_t text[64] = {};
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 64) <= 0)
        return;
    // FALSE gives this window its own copy of the system menu, so the entry added here does not
    // touch other windows.
    HMENU menu = GetSystemMenu(window_, FALSE);
    if (!menu)
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
}

void PanelWindow::SetUpKeypad()
{
    for (const KeyDefinition &key : kKeypad) {
        // Control 1001 takes slot 0 and 1021 takes slot 20, the last of the 21. An id outside that
        // range makes at() throw.
        KeyButton &button = keys_.at(static_cast<std::size_t>(key.id - 1001));
        button.Attach(GetDlgItem(window_, key.id));
        const COLORREF face = key.face == KeyFace::Grey ? RGB(128, 128, 128) : RGB(0, 0, 0);
        button.SetColours(RGB(255, 255, 255), face);
        if (key.symbol != 0) {
            button.SetFont(kFontHeight, kFontWeight, Widened(key.fontFace), key.symbol);
        } else {
            button.SetFont(kFontHeight, kFontWeight, Widened(key.fontFace));
        }
    }
}

INT_PTR PanelWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == PanelController::kPollTimerId)
            controller_.PollTick();
        return TRUE;
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        // Asking FindKey first keeps the ids of other controls away from Key, whose at() would
        // throw for them.
        if (FindKey(static_cast<int>(item->CtlID)) == nullptr)
            return FALSE;
        Key(static_cast<int>(item->CtlID)).Draw(*item);
        return TRUE;
    }
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(backgroundBrush_);
    case WM_CTLCOLORSTATIC: {
        // White text straight on the texture, which lines up with the dialog's.
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        // The control's corner in dialog coordinates shifts the brush the other way: for a control
        // at (40, 25) the origin is (-40, -25), so its first pixel shows the texture of dialog
        // pixel (40, 25).
        POINT origin{0, 0};
        MapWindowPoints(control, window_, &origin, 1);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
        return reinterpret_cast<INT_PTR>(backgroundBrush_);
    }
    case WM_PAINT:
        PaintLamp();
        return TRUE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(bigIcon_);
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off: 0x0013 still
        // matches 0x0010. Other system commands return FALSE, so that moving and closing keep
        // working.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), window_,
                            AboutProc, 0);
            return TRUE;
        }
        return FALSE;
    case kStartWithHost:
        // The address goes into the box before the connection starts, because HostText reads it
        // from there.
        SetDlgItemTextA(window_, IDC_HOST, startHost_.c_str());
        controller_.StartConnection();
        return TRUE;
    case WM_DESTROY:
        Close();
        return TRUE;
    default:
        return FALSE;
    }
}

void PanelWindow::Command(int id, int notification)
{
    if (const KeyDefinition *key = FindKey(id)) {
        if (notification == BN_CLICKED)
            controller_.KeyClicked(*key);
        return;
    }
    switch (id) {
    case IDC_START:
        if (notification == BN_CLICKED)
            controller_.StartConnection();
        break;
    case IDOK: // the dialog's default action: the Enter key
        controller_.DefaultAction();
        break;
    case IDCANCEL: // Escape or the close box
        // A modal dialog must end through EndDialog so that DialogBoxParamW returns; a modeless
        // one is destroyed directly.
        if (modal_) {
            EndDialog(window_, 0);
        } else {
            DestroyWindow(window_);
        }
        break;
    default:
        break;
    }
}

void PanelWindow::Close()
{
    // closed_ is never reset, so one object serves one window. The timer stops first, so no new
    // ticks are produced while the controller closes.
    if (closed_)
        return;
    closed_ = true;
    StopPollTimer();
    controller_.Close();
}

void PanelWindow::PaintLamp()
{
    PAINTSTRUCT ps;
    // BeginPaint must run on both paths, as it validates the window; otherwise WM_PAINT would keep
    // coming.
    HDC dc = BeginPaint(window_, &ps);
    if (IsIconic(window_)) {
        RECT client;
        GetClientRect(window_, &client);
        // Adding 1 rounds an odd margin up: a client width of 35 with a 32-pixel icon gives (3 +
        // 1) / 2 = 2.
        DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
                 (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, bigIcon_);
        EndPaint(window_, &ps);
        return;
    }
    RECT r = lampRect_;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Equal start and end points make Arc draw the whole ellipse without filling it, so the
    // texture shows in the ring around the smaller lamp.
    Arc(dc, r.left, r.top, r.right, r.bottom, cx, cy, cx, cy);
    InflateRect(&r, -3, -3);
    HBRUSH fill = CreateSolidBrush(controller_.Connected() ? RGB(0, 255, 0) : RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, because a brush must not be deleted while selected in a
    // device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    EndPaint(window_, &ps);
}

INT_PTR CALLBACK PanelWindow::AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

std::string PanelWindow::HostText()
{
    // An address over 255 characters is cut to leave room for the terminator; an empty box gives
    // an empty string.
    char text[256] = {};
    GetDlgItemTextA(window_, IDC_HOST, text, static_cast<int>(sizeof(text)));
    return text;
}

void PanelWindow::SetCaption(const std::string &caption)
{
    SetWindowTextA(window_, caption.c_str());
}

void PanelWindow::HideConnectionForm()
{
    for (int id : {IDC_HOST_LABEL, IDC_HOST, IDC_START})
        ShowWindow(GetDlgItem(window_, id), SW_HIDE);
}

void PanelWindow::ShowSearching()
{
    ShowWindow(GetDlgItem(window_, IDC_SEARCHING), SW_SHOW);
    // The next calls block the window: paint what changed now.
    RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void PanelWindow::HideSearching()
{
    ShowWindow(GetDlgItem(window_, IDC_SEARCHING), SW_HIDE);
}

void PanelWindow::ShowLcdView()
{
    ShowWindow(lcd_.Handle(), SW_SHOW);
}

void PanelWindow::RepaintLamp()
{
    // This just marks the area; the colour is read from Connected() at the next WM_PAINT, so the
    // state must have changed by then.
    InvalidateRect(window_, &lampRect_, TRUE);
}

void PanelWindow::StartPollTimer(int intervalMs)
{
    // Starting again with the same id replaces the running timer, so a second call changes the
    // interval and adds no second tick.
    SetTimer(window_, PanelController::kPollTimerId, static_cast<UINT>(intervalMs), nullptr);
    pollTimerRunning_ = true;
}

void PanelWindow::StopPollTimer()
{
    KillTimer(window_, PanelController::kPollTimerId);
    pollTimerRunning_ = false;
}

void PanelWindow::ShowError(const std::string &caption, const std::string &message)
{
    // The box blocks the caller but runs its own message loop, so a running poll timer can still
    // reach PollTick meanwhile.
    MessageBoxA(window_, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void PanelWindow::UpdateLcdIndicators(const char *record)
{
    lcd_.UpdateIndicators(record);
}

void PanelWindow::SetLcdDisplayText(const std::string &text)
{
    // The repaint is requested here and not in UpdateLcdIndicators, so indicators passed in before
    // the text appear with it.
    lcd_.SetDisplayText(text);
    lcd_.Repaint();
}

} // namespace tavopanel
