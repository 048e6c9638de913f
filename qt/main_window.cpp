#include "qt/main_window.h"

#include "app/form_design.h"
#include "app/messages.h"
#include "app/pasted_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

namespace wayfold {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QRect Rect(const form_design::TPlace& place) { return QRect(place.Left, place.Top, place.Width, place.Height); }

QFont WindowFont();

// A modal box as a Japanese desktop shows it, whatever the locale: "OK" and
// "キャンセル" in the window's font.
int ShowBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    // A file's name is text, never markup: "report<font color=…>-old.nmea"
    // would hide the name of the file that OK replaces.
    box.setTextFormat(Qt::PlainText);
    box.setFont(WindowFont());
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(FromUtf8(messages::kOkButton));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(FromUtf8(messages::kCancelButton));
    return box.exec();
}

class TMessageBoxDialogs : public TDialogs {
public:
    void Information(QWidget* parent, const QString& caption, const QString& text) override
    {
        ShowBox(QMessageBox::NoIcon, parent, caption, text, QMessageBox::Ok);
    }
    bool OkCancel(QWidget* parent, const QString& caption, const QString& text) override
    {
        return ShowBox(QMessageBox::NoIcon, parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    void Error(QWidget* parent, const QString& caption, const QString& text) override
    {
        ShowBox(QMessageBox::Critical, parent, caption, text, QMessageBox::Ok);
    }
};

QFont WindowFont()
{
    const QStringList families = QFontDatabase::families();
    QString chosen;
    for (const std::string_view wanted : form_design::kFontFamilies) {
        if (families.contains(FromUtf8(wanted))) {
            chosen = FromUtf8(wanted);
            break;
        }
    }
    if (chosen.isEmpty()) {
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        if (!japanese.isEmpty())
            chosen = japanese.first();
    }
    QFont font = QApplication::font();
    if (!chosen.isEmpty())
        font.setFamily(chosen);
    font.setPixelSize(form_design::kFontPixels);
    return font;
}

// A dropped or copied file's path as the system names it: its bytes, also
// where they are no UTF-8 ("caf%E9.nmea" out of a Windows zip), which
// QUrl::toLocalFile would turn into U+FFFD.
std::string PathOfUrl(const QUrl& url) { return PathOfFileUri(url.toEncoded().toStdString()); }

} // namespace

std::unique_ptr<TDialogs> MakeMessageBoxDialogs() { return std::make_unique<TMessageBoxDialogs>(); }

TMainWindow::TMainWindow(TDialogs& dialogs, TEnvironment environment, TSettingsLocation settings)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs), logic_(*this, std::move(environment), std::move(settings))
{
    using namespace form_design;
    setObjectName("mainWindow");
    setWindowTitle(FromUtf8(messages::kFormCaption));
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);
    move(kLeft, kTop);
    setAcceptDrops(true);

    auto place = [](QWidget* control, const char* name, const TPlace& where) {
        control->setObjectName(name);
        control->setGeometry(Rect(where));
    };
    hint_ = new QLabel(FromUtf8(messages::kDropHint), this);
    hint_->setTextFormat(Qt::PlainText); // it shows a file's name during a run
    place(hint_, "hint", kHint);
    setAccessibleDescription(FromUtf8(messages::kDropOrPasteDescription));
    hint_->setAccessibleDescription(FromUtf8(messages::kDropOrPasteDescription));
    hint_->resize(HintWidth(hint_->sizeHint().width()), kHint.Height);

    datumShift_ = new QCheckBox(FromUtf8(messages::kDatumShiftCaption), this);
    place(datumShift_, "datumShift", kDatumShift);

    displayForm_ = new QGroupBox(FromUtf8(messages::kStyleCaption), this);
    place(displayForm_, "displayForm", kDisplayForm);
    lineItem_ = new QRadioButton(FromUtf8(messages::kLineItem), displayForm_);
    place(lineItem_, "lineItem", Within(kDisplayForm, kLineItem));
    pointItem_ = new QRadioButton(FromUtf8(messages::kPointItem), displayForm_);
    place(pointItem_, "pointItem", Within(kDisplayForm, kPointItem));
    displayFormItems_ = new QButtonGroup(this);
    displayFormItems_->addButton(lineItem_);
    displayFormItems_->addButton(pointItem_);

    flattenAltitudes_ = new QCheckBox(FromUtf8(messages::kFlattenAltitudesCaption), this);
    place(flattenAltitudes_, "flattenAltitudes", kFlattenAltitudes);
    writeTimes_ = new QCheckBox(FromUtf8(messages::kWriteTimesCaption), this);
    place(writeTimes_, "writeTimes", kWriteTimes);
    SetOptions(TOptions{}); // the initial states

    setTabOrder(datumShift_, lineItem_);
    setTabOrder(lineItem_, pointItem_);
    setTabOrder(pointItem_, flattenAltitudes_);
    setTabOrder(flattenAltitudes_, writeTimes_);
    datumShift_->setFocus();

    closeTimer_ = new QTimer(this);
    closeTimer_->setObjectName("closeTimer");
    closeTimer_->setInterval(kCloseDelayMilliseconds);
    closeTimer_->setSingleShot(true);
    connect(closeTimer_, &QTimer::timeout, this, [this] { logic_.CloseTimerTicked(); });

    // The session may end, and a quit without a close: a run stops at once.
    // Another program may still cancel the logout: the window stays usable.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { logic_.SessionMayEnd(); },
        Qt::DirectConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { logic_.Quit(); });

    // The window sees every key first, whichever control has the focus.
    for (QWidget* control : std::initializer_list<QWidget*>{this, hint_, datumShift_, displayForm_, lineItem_,
                                                            pointItem_, flattenAltitudes_, writeTimes_})
        control->installEventFilter(this);
}

void TMainWindow::Start(const std::vector<std::string>& commandLineArguments) { logic_.Start(commandLineArguments); }

TPostToWindow TMainWindow::PostToWindow()
{
    return [window = static_cast<QObject*>(this)](std::function<void()> task) {
        return QMetaObject::invokeMethod(window, std::move(task), Qt::QueuedConnection);
    };
}

void TMainWindow::CloseWindow() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void TMainWindow::StartCloseTimer() { closeTimer_->start(); }

void TMainWindow::SetBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        focusBeforeRun_ = focusWidget();
    } else {
        QApplication::restoreOverrideCursor();
    }
    for (QWidget* option : std::initializer_list<QWidget*>{datumShift_, displayForm_, flattenAltitudes_, writeTimes_})
        option->setEnabled(!busy);
    // A disabled control gives its focus away; it comes back after the run.
    if (!busy && focusBeforeRun_) {
        focusBeforeRun_->setFocus();
        focusBeforeRun_ = nullptr;
    }
}

void TMainWindow::ShowHint(std::string_view text, std::optional<int>) { hint_->setText(FromUtf8(text)); }

void TMainWindow::SetOptions(const TOptions& options)
{
    datumShift_->setChecked(options.Conversion.ShiftTokyoDatum);
    if (const auto form = options.SelectedForm()) {
        (*form == TDisplayForm::Line ? lineItem_ : pointItem_)->setChecked(true);
    } else {
        displayFormItems_->setExclusive(false);
        lineItem_->setChecked(false);
        pointItem_->setChecked(false);
        displayFormItems_->setExclusive(true);
    }
    flattenAltitudes_->setChecked(options.Conversion.FlattenAltitudes);
    writeTimes_->setChecked(options.Conversion.WriteTimes);
}

TOptions TMainWindow::CurrentOptions() const
{
    TOptions options;
    options.Conversion.ShiftTokyoDatum = datumShift_->isChecked();
    options.SelectForm(lineItem_->isChecked()        ? std::optional(TDisplayForm::Line)
                           : pointItem_->isChecked() ? std::optional(TDisplayForm::Point)
                                                     : std::nullopt);
    options.Conversion.FlattenAltitudes = flattenAltitudes_->isChecked();
    options.Conversion.WriteTimes = writeTimes_->isChecked();
    return options;
}

void TMainWindow::ConvertDropped(const std::vector<std::string>& paths)
{
    raise();
    activateWindow();
    logic_.ConvertDropped(paths);
}

// While one of the window's boxes is open, Ctrl+V on it still pastes: the
// files wait for the run, as files dropped meanwhile do.
TMainWindow::TBoxOpen::TBoxOpen(TMainWindow& window) : window_(window)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    if (window_.boxesOpen_++ == 0)
        qApp->installEventFilter(&window_);
}

TMainWindow::TBoxOpen::~TBoxOpen()
{
    if (--window_.boxesOpen_ == 0)
        qApp->removeEventFilter(&window_);
    QApplication::restoreOverrideCursor();
}

void TMainWindow::ShowMessage(std::string_view text)
{
    const TBoxOpen open(*this);
    dialogs_.Information(this, FromUtf8(messages::kApplicationCaption), FromUtf8(text));
}

bool TMainWindow::ConfirmOkCancel(std::string_view caption, std::string_view text)
{
    const TBoxOpen open(*this);
    return dialogs_.OkCancel(this, FromUtf8(caption), FromUtf8(text));
}

void TMainWindow::ShowError(std::string_view message)
{
    const TBoxOpen open(*this);
    dialogs_.Error(this, FromUtf8(messages::kApplicationCaption), FromUtf8(message));
}

void TMainWindow::Paste()
{
    TClipboardFiles clipboard;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                if (std::string path = PathOfUrl(url); !path.empty())
                    clipboard.Files.push_back(std::move(path));
        // GNOME's Files copies "copy" or "cut" and then a URI a line.
        const QByteArray gnome = data->data(QStringLiteral("x-special/gnome-copied-files"));
        if (clipboard.Files.empty() && !gnome.isEmpty())
            clipboard.Text = gnome.mid(gnome.indexOf('\n') + 1).toStdString();
        else if (data->hasText())
            clipboard.Text = QFile::encodeName(data->text()).toStdString();
    }
    if (!logic_.Paste(clipboard))
        QApplication::beep();
}

void TMainWindow::EndByInterruption()
{
    closeTimer_->stop();
    logic_.EndSession();
    hide();
    QCoreApplication::quit();
}

void TMainWindow::EndWithoutDisplay()
{
    closeTimer_->stop();
    logic_.EndSession();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            if (std::string path = PathOfUrl(url); !path.empty())
                paths.push_back(std::move(path));
    event->acceptProposedAction();
    // The batch starts once the drop has ended, so that the program that
    // started the drag is released at once, not after the conversions.
    if (!paths.empty())
        QMetaObject::invokeMethod(
            this, [this, paths] { ConvertDropped(paths); }, Qt::QueuedConnection);
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // A settings file that cannot be written is reported, and the window
    // still closes: the user must never be kept in a window that cannot.
    closeTimer_->stop();
    if (!logic_.Close()) {
        // A close is under way already, or the file of an open box ends
        // first and the run then closes the window itself.
        event->ignore();
        return;
    }
    event->accept();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key for one of the window's boxes: only a paste is the window's.
        const auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        if (widget && widget->window() != this) {
            if (!key->matches(QKeySequence::Paste) || widget->window()->parentWidget() != this)
                return false;
            if (!key->isAutoRepeat())
                Paste();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) { // Ctrl+V, Shift+Insert
            if (!key->isAutoRepeat())            // a held key pastes once
                Paste();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wayfold
