// The program's one small window: a hint, the three options, and a drop target.
#pragma once

#include "app/form.h"
#include "app/settings.h"
#include "runtime/environment.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace wayfold {

// Modal message boxes, replaceable so that tests can script the answers.
class TDialogs {
public:
    virtual ~TDialogs() = default;
    virtual void Information(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual bool OkCancel(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// QMessageBox, as the user sees it.
std::unique_ptr<TDialogs> MakeMessageBoxDialogs();

// The window's controls are private; tests find them by their object names
// ("hint", "datumShift", "displayForm", "lineItem", "pointItem",
// "flattenAltitudes", "writeTimes", "closeTimer"), as Qt's own tools do.
class TMainWindow : public QWidget, public TFormView {
    Q_OBJECT

public:
    TMainWindow(TDialogs& dialogs, TEnvironment environment, TSettingsLocation settings);

    // Start-up (the shared form logic's): settings first, then the
    // command-line files, then the close timer when they all went through.
    void Start(const std::vector<std::string>& commandLineArguments);

    // Raises the window and converts the dropped files in order.
    void ConvertDropped(const std::vector<std::string>& paths);

    // Converts the files on the clipboard as a drop of them; beeps when it
    // names none (Ctrl+V and Shift+Insert call it).
    void Paste();

    // SIGTERM, SIGHUP and their kin, as the end of the session: a run stops
    // at once and lets go of its file, the options are saved without a box,
    // and the program quits (any open box answered Cancel).
    void EndByInterruption();
    // The display gone (Qt ends the process with exit(1) when the X
    // server's connection breaks): as the end of the session, on the way
    // out, without the window.
    void EndWithoutDisplay();

    // TFormView
    void ShowMessage(std::string_view text) override;
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override;
    void ShowError(std::string_view message) override;
    TOptions CurrentOptions() const override;
    void SetOptions(const TOptions& options) override;
    // A queued call on the window's thread, dropped with the window.
    TPostToWindow PostToWindow() override;
    // The window answers during a command-line batch too: it is shown first,
    // so that Escape or its close box can stop the batch.
    void ShowBeforeBatch() override { show(); }
    void StartCloseTimer() override;
    void CloseWindow() override;
    void HideWindow() override { hide(); }
    void SetBusy(bool busy) override;
    void ShowHint(std::string_view text, std::optional<int> percent) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While one of the window's boxes is open: the arrow instead of the busy
    // cursor (the override cursors are a stack: the busy one comes back
    // after the box), and its keys seen by the window, for a paste.
    class TBoxOpen {
    public:
        explicit TBoxOpen(TMainWindow& window);
        ~TBoxOpen();
        TBoxOpen(const TBoxOpen&) = delete;
        TBoxOpen& operator=(const TBoxOpen&) = delete;

    private:
        TMainWindow& window_;
    };

    TDialogs& dialogs_;
    TFormLogic logic_;
    QLabel* hint_;
    QCheckBox* datumShift_;
    QGroupBox* displayForm_;
    QRadioButton* lineItem_;
    QRadioButton* pointItem_;
    QButtonGroup* displayFormItems_;
    QCheckBox* flattenAltitudes_;
    QCheckBox* writeTimes_;
    QTimer* closeTimer_;
    QWidget* focusBeforeRun_ = nullptr;
    int boxesOpen_ = 0;
};

} // namespace wayfold
