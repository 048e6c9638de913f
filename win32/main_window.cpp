#include "win32/main_window.h"

#include "app/form_design.h"
#include "app/messages.h"
#include "runtime/windows_text.h"

#include <oleacc.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <tuple>

namespace wayfold {
namespace {

using form_design::Scale;
using form_design::TPlace;

constexpr wchar_t kWindowClass[] = L"WayfoldMainWindow";
constexpr UINT_PTR kCloseTimer = 1;
// A task of a run's worker, to run on the window's thread: LPARAM holds a
// std::function<void()> that the receiver frees.
constexpr UINT kRunTask = WM_APP + 1;
using TTask = std::function<void()>;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Ctrl+V or Shift+Insert, as an edit control takes them.
bool IsPasteKey(WPARAM key)
{
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    return !alt && ((key == 'V' && control && !shift) || (key == VK_INSERT && shift && !control));
}

// Dynamic Annotation's service and property (oleacc.h declares them for
// oleacc.lib, which the program does not link).
constexpr CLSID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID kAccessibleDescription = {
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// Calls `use` with Dynamic Annotation's service; nothing where it is missing.
template <typename Use>
void WithAccPropServices(Use use)
{
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    use(*services);
    services->Release();
}

// What a screen reader says of `control` beside its text, which stays as
// drawn.
void SetAccessibleDescription(HWND control, std::string_view text)
{
    WithAccPropServices([&](IAccPropServices& services) {
        services.SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kAccessibleDescription,
                                Widen(text).c_str());
    });
}

// The service keeps what it was given for a window until told to forget it.
void ClearAccessibleDescription(HWND control)
{
    WithAccPropServices([&](IAccPropServices& services) {
        MSAAPROPID property = kAccessibleDescription;
        services.ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
    });
}

// The clipboard, which clipboard history, a clipboard manager or rdpclip
// open for a moment right after each copy: asked again ten times, 30 ms
// apart, before the paste gives up.
bool OpenClipboardPatiently(HWND window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(window))
            return true;
        Sleep(30);
    }
    return false;
}

// The clipboard's files: Explorer's copy (CF_HDROP, which the clipboard
// keeps: read, never released here), and its text. Empty when another
// program holds it open.
TClipboardFiles ReadClipboard(HWND window)
{
    TClipboardFiles clipboard;
    if (!OpenClipboardPatiently(window))
        return clipboard;
    if (const auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
            clipboard.Files.push_back(Narrow(path));
        }
    }
    if (const HANDLE text = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(text))) {
            // Bounded by the block: the text need not end in a zero.
            const std::size_t room = GlobalSize(text) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < room && characters[length] != L'\0')
                ++length;
            clipboard.Text = Narrow(std::wstring_view(characters, length));
            GlobalUnlock(text);
        }
    }
    CloseClipboard();
    return clipboard;
}

int CALLBACK NoteFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FontExists(HDC dc, const std::wstring& family, BYTE charset)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    if (!family.empty())
        family.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, NoteFont, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The design's font at `dpi`, in the first of its families the system has,
// with the Shift-JIS character set.
HFONT MakeFont(UINT dpi)
{
    const HDC dc = GetDC(nullptr);
    std::wstring family;
    for (const std::string_view wanted : form_design::kFontFamilies) {
        if (FontExists(dc, Widen(wanted), SHIFTJIS_CHARSET)) {
            family = Widen(wanted);
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return CreateFontW(-Scale(form_design::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       family.c_str());
}

// Windows 10's per-monitor DPI calls, looked up at run time: Windows 7 and
// 8.1 lack them (a static import would keep the program from starting
// there).
template <typename Function>
Function User32Function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Windows 8.1's per-monitor DPI, in shcore.dll (which Windows 7 lacks),
// loaded from the system's folder alone.
using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
TGetDpiForMonitor ShcoreGetDpiForMonitor()
{
    const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore
        ? reinterpret_cast<TGetDpiForMonitor>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
        : nullptr;
}

// The window's DPI: Windows 10's own call; on 8.1 its monitor's (the
// manifest makes the program per-monitor aware there too, and the system
// DPI would lay it out at the wrong scale); on 7 the one system DPI.
UINT DpiOf(HWND window)
{
    static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow)
        return getDpiForWindow(window);
    static const TGetDpiForMonitor getDpiForMonitor = ShcoreGetDpiForMonitor();
    UINT x = 0, y = 0;
    constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
    if (getDpiForMonitor
        && SUCCEEDED(getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)))
        return x;
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

void AdjustFrameForDpi(RECT& frame, DWORD style, UINT dpi)
{
    static const auto adjustForDpi =
        User32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (adjustForDpi)
        adjustForDpi(&frame, style, FALSE, 0, dpi);
    else
        AdjustWindowRectEx(&frame, style, FALSE, 0);
}

// Windows 10 version 1607 scales a per-monitor window's caption and frame
// only when asked, at WM_NCCREATE (later versions do it for the manifest's
// PerMonitorV2); older versions have no such call.
void ScaleFrameWithDpi(HWND window)
{
    static const auto enableScaling = User32Function<BOOL(WINAPI*)(HWND)>("EnableNonClientDpiScaling");
    if (enableScaling)
        enableScaling(window);
}

// The program's icon in the size the system wants at `dpi`, from the .ico's
// own image of that size (16, 20, 24, 32, 48 or 256 px), not another shrunk.
HICON IconAt(HINSTANCE instance, int designSize, UINT dpi)
{
    const int size = form_design::Scale(designSize, static_cast<int>(dpi));
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// Releases a drop on every path out of the handler.
class TDrop {
public:
    explicit TDrop(HDROP drop) : drop_(drop) {}
    ~TDrop() { DragFinish(drop_); }
    TDrop(const TDrop&) = delete;
    TDrop& operator=(const TDrop&) = delete;
    HDROP Get() const { return drop_; }

private:
    HDROP drop_;
};

} // namespace

bool TMainWindow::Create(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    // Each size from the icon's own image for it, not the large one shrunk.
    auto icon = [&](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(width),
                                             GetSystemMetrics(height), LR_DEFAULTCOLOR));
    };
    windowClass.hIcon = icon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kWindowClass, Widen(messages::kFormCaption).c_str(), kWindowStyle, form_design::kLeft,
                              form_design::kTop, form_design::kClientWidth, form_design::kClientHeight, nullptr,
                              nullptr, instance, this);
    if (!window_)
        return false;
    // Run as administrator, the window is above Explorer's integrity level,
    // and Windows drops a drag's messages from there unless let through
    // (0x0049 is WM_COPYGLOBALDATA, which carries the drop's data).
    for (const UINT message : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, UINT{0x0049}})
        ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
    PlaceWindow();
    return true;
}

// The design's place, once, at creation: scaled for the monitor's DPI and
// kept inside that monitor's work area.
void TMainWindow::PlaceWindow()
{
    using namespace form_design;
    const UINT dpi = DpiOf(window_);
    const int scale = static_cast<int>(dpi);
    RECT frame{0, 0, Scale(kClientWidth, scale), Scale(kClientHeight, scale)};
    AdjustFrameForDpi(frame, kWindowStyle, dpi);
    const TPlace design{Scale(kLeft, scale), Scale(kTop, scale), frame.right - frame.left, frame.bottom - frame.top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{design.Left, design.Top}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const TPlace place = KeepInside(design, {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window_, nullptr, place.Left, place.Top, place.Width, place.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TMainWindow::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    // A quit message without a close ends a run at once; the program ends
    // once its worker has let go of its file.
    logic_.Quit();
    FreeQueuedTasks();
    return static_cast<int>(message.wParam);
}

TPostToWindow TMainWindow::PostToWindow()
{
    return [window = window_](TTask task) {
        auto* posted = new TTask(std::move(task));
        if (PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(posted)))
            return true;
        delete posted; // a full queue (ERROR_NOT_ENOUGH_QUOTA), or the window is gone
        return false;
    };
}

void TMainWindow::FreeQueuedTasks()
{
    // PeekMessageW takes a WM_QUIT whatever the filter: it is posted again.
    std::optional<int> quit;
    MSG message;
    while (PeekMessageW(&message, window_, kRunTask, kRunTask, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quit = static_cast<int>(message.wParam);
        else
            delete reinterpret_cast<TTask*>(message.lParam);
    }
    if (quit)
        PostQuitMessage(*quit);
}

// One message as the main loop handles it, also while a run lasts.
void TMainWindow::Dispatch(MSG& message)
{
    // The window's key preview: Escape closes it before any control sees it.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE
        && (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
    }
    if (message.message == WM_KEYDOWN && IsPasteKey(message.wParam)
        && (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
        constexpr LPARAM kKeyWasDown = 1 << 30; // an auto-repeat of a held key: it pastes once
        if ((message.lParam & kKeyWasDown) == 0)
            SendMessageW(window_, WM_PASTE, 0, 0);
        return;
    }
    if (window_ && IsDialogMessageW(window_, &message)) // Tab, arrows, Space
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

LRESULT CALLBACK TMainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        ScaleFrameWithDpi(window);
    }
    auto* form = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return form ? form->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TMainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls();
        DragAcceptFiles(window_, TRUE);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_PASTE:
        if (!logic_.Paste(ReadClipboard(window_)))
            MessageBeep(MB_OK);
        return 0;
    case kRunTask: {
        const std::unique_ptr<TTask> task(reinterpret_cast<TTask*>(lParam));
        (*task)();
        return 0;
    }
    case WM_TIMER:
        if (wParam == kCloseTimer) {
            KillTimer(window_, kCloseTimer); // one tick
            logic_.CloseTimerTicked();
        }
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        KillTimer(window_, kCloseTimer);
        ClearAccessibleDescription(hint_);
        ClearAccessibleDescription(window_);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Later posts fail and free their task themselves.
        FreeQueuedTasks();
        break;
    case WM_DPICHANGED: {
        // The controls and the font for the new DPI, and the rectangle Windows
        // suggests: nothing else moves the window (a move across monitors
        // could start another change).
        Layout(HIWORD(wParam));
        SetIcons(HIWORD(wParam));
        const RECT* suggested = reinterpret_cast<RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog does: the focused control is kept while another window
        // (a message box, Alt+Tab) is active, and given back after it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focused = GetFocus();
            if (focused && IsChild(window_, focused))
                focused_ = focused;
            return 0;
        }
        // Never to a control a run has disabled: the window keeps it then.
        if (focused_ && IsWindow(focused_) && IsWindowEnabled(focused_)) {
            SetFocus(focused_);
            return 0;
        }
        if (focused_) {
            SetFocus(window_);
            return 0;
        }
        break;
    case WM_ENDSESSION:
        // Windows ends the session without a WM_CLOSE, and may end the
        // process as soon as this returns: a run stops, the options are saved
        // now. The Restart Manager (an installer's update) ends only this
        // program, which then goes away by itself.
        if (wParam) {
            logic_.EndSession();
            if (lParam & ENDSESSION_CLOSEAPP)
                DestroyWindow(window_);
        }
        return 0;
    case WM_SETCURSOR:
        if (logic_.ShowsBusyCursor()) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The title bar's and the taskbar's icons for `dpi`.
void TMainWindow::SetIcons(UINT dpi)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
    for (const auto& [kind, size, held] :
         {std::tuple{ICON_SMALL, 16, &smallIcon_}, std::tuple{ICON_BIG, 32, &largeIcon_}}) {
        const HICON icon = IconAt(instance, size, dpi);
        if (!icon)
            continue;
        SendMessageW(window_, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
        held->reset(icon);
    }
}

void TMainWindow::CreateControls()
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
    auto make = [&](const wchar_t* kind, std::string_view text, DWORD style, int id) {
        return CreateWindowExW(0, kind, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    // Created in the tab order: the datum shift, the display form, zero altitude, the times.
    hint_ = make(L"STATIC", messages::kDropHint, SS_LEFT | SS_NOPREFIX, 101);
    datumShift_ = make(L"BUTTON", messages::kDatumShiftCaption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 102);
    displayForm_ = make(L"BUTTON", messages::kStyleCaption, BS_GROUPBOX, 103);
    lineItem_ = make(L"BUTTON", messages::kLineItem, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 104);
    pointItem_ = make(L"BUTTON", messages::kPointItem, BS_AUTORADIOBUTTON, 105);
    flattenAltitudes_ =
        make(L"BUTTON", messages::kFlattenAltitudesCaption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 106);
    writeTimes_ = make(L"BUTTON", messages::kWriteTimesCaption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 107);
    SetOptions(TOptions{}); // the initial states
    SetAccessibleDescription(window_, messages::kDropOrPasteDescription);
    SetAccessibleDescription(hint_, messages::kDropOrPasteDescription);
    Layout(DpiOf(window_));
    SetFocus(datumShift_);
    focused_ = datumShift_;
}

// Every control's place and the font from the 96-DPI design, at `dpi`.
void TMainWindow::Layout(UINT dpi)
{
    using namespace form_design;
    const int scale = static_cast<int>(dpi);
    const HFONT font = MakeFont(dpi);
    const struct {
        HWND control;
        TPlace place;
    } controls[] = {{hint_, kHint},
                    {datumShift_, kDatumShift},
                    {displayForm_, kDisplayForm},
                    {lineItem_, kLineItem},
                    {pointItem_, kPointItem},
                    {flattenAltitudes_, kFlattenAltitudes},
                    {writeTimes_, kWriteTimes}};
    for (const auto& [control, place] : controls) {
        int width = Scale(place.Width, scale);
        if (control == hint_) {
            const HDC dc = GetDC(window_);
            const HGDIOBJ old = SelectObject(dc, font);
            const std::wstring hint = Widen(messages::kDropHint);
            SIZE extent{};
            GetTextExtentPoint32W(dc, hint.c_str(), static_cast<int>(hint.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(window_, dc);
            width = HintWidth(static_cast<int>(extent.cx), scale);
        }
        SetWindowPos(control, nullptr, Scale(place.Left, scale), Scale(place.Top, scale), width,
                     Scale(place.Height, scale), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    font_.reset(font); // the controls use the new one now
}

void TMainWindow::OnDropFiles(HDROP handle)
{
    SetForegroundWindow(window_);
    std::vector<std::string> paths;
    {
        // The shell's drop is released as soon as its paths are read, not
        // after the conversions.
        const TDrop drop(handle);
        const UINT count = DragQueryFileW(drop.Get(), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Whole, whatever its length: the length first.
            const UINT length = DragQueryFileW(drop.Get(), i, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            path.resize(DragQueryFileW(drop.Get(), i, path.data(), length + 1));
            paths.push_back(Narrow(path));
        }
    }
    logic_.ConvertDropped(paths);
}

void TMainWindow::OnClose()
{
    // A settings file that cannot be written is reported, and the window
    // still closes.
    if (logic_.Close())
        DestroyWindow(window_);
}

int TMainWindow::Box(std::string_view caption, std::string_view text, UINT type)
{
    // The arrow while the box waits; WM_SETCURSOR brings the busy one back after it.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Once the window is hidden (the settings cannot be saved at the close),
    // a box it owned would have no taskbar button and could hide behind
    // other windows: it has no owner then, and comes to the front.
    const bool shown = IsWindowVisible(window_);
    return MessageBoxW(shown ? window_ : nullptr, WidenWithCrLf(text).c_str(), Widen(caption).c_str(),
                       shown ? type : type | MB_SETFOREGROUND);
}

void TMainWindow::ShowMessage(std::string_view text) { Box(messages::kApplicationCaption, text, MB_OK); }

bool TMainWindow::ConfirmOkCancel(std::string_view caption, std::string_view text)
{
    return Box(caption, text, MB_OKCANCEL) == IDOK;
}

void TMainWindow::ShowError(std::string_view message)
{
    Box(messages::kApplicationCaption, message, MB_OK | MB_ICONERROR);
}

TOptions TMainWindow::CurrentOptions() const
{
    auto checked = [](HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    TOptions options;
    options.Conversion.ShiftTokyoDatum = checked(datumShift_);
    options.SelectForm(checked(lineItem_)        ? std::optional(TDisplayForm::Line)
                           : checked(pointItem_) ? std::optional(TDisplayForm::Point)
                                                 : std::nullopt);
    options.Conversion.FlattenAltitudes = checked(flattenAltitudes_);
    options.Conversion.WriteTimes = checked(writeTimes_);
    return options;
}

void TMainWindow::SetOptions(const TOptions& options)
{
    auto check = [](HWND button, bool checked) {
        SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    };
    const std::optional<TDisplayForm> form = options.SelectedForm();
    check(datumShift_, options.Conversion.ShiftTokyoDatum);
    check(lineItem_, form == TDisplayForm::Line);
    check(pointItem_, form == TDisplayForm::Point);
    check(flattenAltitudes_, options.Conversion.FlattenAltitudes);
    check(writeTimes_, options.Conversion.WriteTimes);
}

void TMainWindow::ShowHint(std::string_view text, std::optional<int> percent)
{
    SetWindowTextW(hint_, Widen(text).c_str());
    ITaskbarList3* created = nullptr;
    if (!taskbar_ && percent
        && SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created)))) {
        taskbar_.reset(created);
        taskbar_->HrInit();
    }
    if (!taskbar_)
        return;
    if (percent)
        taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(*percent), 100);
    else
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
}

void TMainWindow::CloseWindow() { PostMessageW(window_, WM_CLOSE, 0, 0); }

void TMainWindow::StartCloseTimer() { SetTimer(window_, kCloseTimer, form_design::kCloseDelayMilliseconds, nullptr); }

void TMainWindow::SetBusy(bool busy)
{
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    // A disabled control cannot keep the focus: the window holds it (and
    // sees Escape) while the run lasts, and the control gets it back after.
    const HWND focused = GetFocus();
    if (busy && focused && IsChild(window_, focused)) {
        focused_ = focused;
        SetFocus(window_);
    }
    for (const HWND option : {datumShift_, displayForm_, lineItem_, pointItem_, flattenAltitudes_, writeTimes_})
        EnableWindow(option, busy ? FALSE : TRUE);
    if (!busy && GetFocus() == window_ && focused_ && IsWindow(focused_))
        SetFocus(focused_);
}

} // namespace wayfold
