// The program's one small window on Windows, written on Win32 itself: the
// hint, the three options, the shell's drops and pasted files. A view of
// the shared form logic, as the Qt window is on Linux.
#pragma once

#include "app/form.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace wayfold {

// The window's own GDI objects and COM pointers, each released by its owner.
struct TFontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
struct TIconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct TComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using TFont = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;
using TIcon = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDestroyer>;
using TTaskbar = std::unique_ptr<ITaskbarList3, TComReleaser>;

class TMainWindow : public TFormView {
public:
    TMainWindow(TEnvironment environment, TSettingsLocation settings, TIntakeRules rules)
        : logic_(*this, std::move(environment), std::move(settings), std::move(rules))
    {
    }

    // Creates the window, hidden, with its controls at the layout's places.
    bool Create(HINSTANCE instance);
    // Reads the settings, shows the window as `how` says (before a
    // command-line batch, so that its questions have a window and a taskbar
    // button), and begins the run of the command line's files, which the
    // message loop then starts.
    void Start(const std::vector<std::string>& commandLineArguments, int how)
    {
        show_ = how;
        logic_.Start(commandLineArguments);
        ShowWindow(window_, show_);
    }
    // The message loop, until the window is gone; Escape closes it whichever
    // control has the focus, before the control sees the key, and Ctrl+V or
    // Shift+Insert pastes (WM_PASTE: the clipboard's files, as a drop of
    // them; a beep when it names none). At its end a run still going is
    // told to stop at once, and Run returns without waiting: the worker is
    // waited for when the window object goes, at the program's end.
    int Run();

    // TFormView
    void ShowMessage(std::string_view text) override;
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override;
    void ShowError(std::string_view message) override;
    TOptions CurrentOptions() const override;
    void SetOptions(const TOptions& options) override;
    // A message of the window's own that carries the task; tasks still
    // queued when the window is destroyed are freed, not run.
    TPostToWindow PostToWindow() override;
    void ShowBeforeBatch() override { ShowWindow(window_, show_); }
    void StartCloseTimer() override;
    void CloseWindow() override;
    void HideWindow() override { ShowWindow(window_, SW_HIDE); }
    void SetBusy(bool busy) override;
    void ShowHint(std::string_view text, std::optional<int> percent) override;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void PlaceWindow();
    void Layout(UINT dpi);
    void SetIcons(UINT dpi);
    void Dispatch(MSG& message);
    void FreeQueuedTasks();
    void OnDropFiles(HDROP drop);
    void OnClose();
    int Box(std::string_view caption, std::string_view text, UINT type);

    TFormLogic logic_;
    HWND window_ = nullptr;
    HWND hint_ = nullptr, datumShift_ = nullptr, displayForm_ = nullptr, lineItem_ = nullptr, pointItem_ = nullptr,
         flattenAltitudes_ = nullptr, writeTimes_ = nullptr;
    TFont font_;
    TIcon smallIcon_, largeIcon_; // set for a DPI change
    TTaskbar taskbar_;            // the taskbar button's progress, once asked for
    int show_ = SW_SHOWNORMAL;
    HWND focused_ = nullptr; // the control that has the focus back on activation
};

} // namespace wayfold
