// The window under Qt's offscreen platform, with message boxes that answer
// from a script.
#include "app/form_design.h"
#include "qt/main_window.h"
#include "scripted_host.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace wayfold {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

constexpr std::string_view kOneFix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

class TScriptedDialogs : public TDialogs, public test::TScript {
public:
    void Information(QWidget*, const QString& caption, const QString& text) override
    {
        Show("message", caption.toStdString(), text.toStdString());
    }
    bool OkCancel(QWidget*, const QString& caption, const QString& text) override
    {
        return Answer(caption.toStdString(), text.toStdString());
    }
    void Error(QWidget*, const QString& caption, const QString& text) override
    {
        Show("error", caption.toStdString(), text.toStdString());
    }
};

class Window : public testing::Test {
protected:
    Window() : form(dialogs, test::TestEnvironment(), Settings()) {}

    TSettingsLocation Settings()
    {
        TSettingsLocation location;
        location.BesideExecutable = (dir / "wayfold.ini").string();
        return location;
    }

    // The drop, and the run that the window starts once the drop has ended,
    // until it has ended too.
    void Drop(const std::vector<std::filesystem::path>& paths)
    {
        DropOnly(paths);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(RunEnds(form));
    }

    // A run's worker converts beside the window; its options are enabled
    // again once it has ended. QTRY_VERIFY's own wait, reporting to
    // GoogleTest instead of QTest.
    static bool RunEnds(TMainWindow& window, int milliseconds = 20000)
    {
        auto* datumShift = window.findChild<QCheckBox*>("datumShift");
        return QTest::qWaitFor([&] { return datumShift->isEnabled(); }, milliseconds);
    }

    void DropOnly(const std::vector<std::filesystem::path>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
        data.setUrls(urls);
        QDropEvent drop(QPointF(100, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's handler: the application would route a
        // drop only while a real drag is under way.
        ASSERT_TRUE(form.acceptDrops());
        static_cast<QObject&>(form).event(&drop);
    }

    // The window's controls, found as Qt's own tools find them.
    template <typename Control>
    Control* Find(const char* name)
    {
        Control* control = form.findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* DatumShift() { return Find<QCheckBox>("datumShift"); }
    QCheckBox* FlattenAltitudes() { return Find<QCheckBox>("flattenAltitudes"); }
    QCheckBox* WriteTimes() { return Find<QCheckBox>("writeTimes"); }
    QTimer* CloseTimer() { return Find<QTimer>("closeTimer"); }

    TTempDir dir;
    TScriptedDialogs dialogs;
    TMainWindow form;
};

QRect Rect(const form_design::TPlace& place) { return QRect(place.Left, place.Top, place.Width, place.Height); }

// Qt labelled the buttons in English ("Cancel") under any locale.
TEST_F(Window, MessageBoxesLabelTheirButtonsAsAJapaneseDesktop)
{
    const auto boxes = MakeMessageBoxDialogs();
    QStringList labels;
    QFont font;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            labels << button->text();
        font = box->font();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(boxes->OkCancel(&form, "Wayfold", "出力ファイル: a.kml がすでに存在します.   上書きしますか？"));
    labels.sort();
    EXPECT_EQ(labels, QStringList({"OK", "キャンセル"}));
    EXPECT_EQ(font.family(), form.font().family());
}

TEST_F(Window, LayoutTextsAndInitialStates)
{
    using namespace form_design;
    EXPECT_EQ(form.windowTitle(), "WAYFOLD");
    EXPECT_EQ(form.size(), QSize(kClientWidth, kClientHeight));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    const auto* hint = Find<QLabel>("hint");
    EXPECT_EQ(hint->text(), "POT/NMEA データをドロップしてください。");
    EXPECT_EQ(hint->pos(), QPoint(kHint.Left, kHint.Top));
    EXPECT_EQ(hint->height(), kHint.Height);
    EXPECT_GE(hint->width(), kHint.Width); // wider only where the font needs it
    EXPECT_LE(hint->geometry().right(), kClientWidth - 1);
    EXPECT_EQ(DatumShift()->text(), "測地系変換(Tokyo->WGS)");
    EXPECT_EQ(DatumShift()->geometry(), Rect(kDatumShift));
    EXPECT_FALSE(DatumShift()->isChecked());
    const auto* displayForm = Find<QGroupBox>("displayForm");
    EXPECT_EQ(displayForm->title(), "表示形式");
    EXPECT_EQ(displayForm->geometry(), Rect(kDisplayForm));
    EXPECT_EQ(FlattenAltitudes()->text(), "高度を０ｍにする");
    EXPECT_EQ(FlattenAltitudes()->geometry(), Rect(kFlattenAltitudes));
    EXPECT_TRUE(FlattenAltitudes()->isChecked());
    EXPECT_EQ(WriteTimes()->text(), "時刻を入れる(&T)");
    EXPECT_EQ(WriteTimes()->geometry(), Rect(kWriteTimes));
    EXPECT_FALSE(WriteTimes()->isChecked());
    EXPECT_LE(Rect(kWriteTimes).bottom(), kClientHeight - 1) << "the times' row fits in the window";
    EXPECT_GT(kWriteTimes.Top, kDisplayForm.Top + kDisplayForm.Height) << "below the display form";
    EXPECT_EQ(form.CurrentOptions().SelectedForm(), TDisplayForm::Line);
    EXPECT_FALSE(CloseTimer()->isActive());
    EXPECT_EQ(CloseTimer()->interval(), kCloseDelayMilliseconds);
    // The items in the window's coordinates, as the design gives them.
    auto* lineItem = Find<QRadioButton>("lineItem");
    auto* pointItem = Find<QRadioButton>("pointItem");
    EXPECT_EQ(QRect(lineItem->mapTo(&form, QPoint(0, 0)), lineItem->size()), Rect(kLineItem));
    EXPECT_EQ(QRect(pointItem->mapTo(&form, QPoint(0, 0)), pointItem->size()), Rect(kPointItem));
    EXPECT_EQ(lineItem->text(), "線");
    EXPECT_EQ(pointItem->text(), "点");
    // tab order: datum shift, display form, zero altitude, the times
    auto nextTabStop = [](QWidget* widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    EXPECT_EQ(nextTabStop(DatumShift()), lineItem);
    EXPECT_EQ(nextTabStop(pointItem), FlattenAltitudes());
    EXPECT_EQ(nextTabStop(FlattenAltitudes()), WriteTimes());
}

TEST_F(Window, EscapeClosesFromEveryControl)
{
    QWidget* controls[] = {DatumShift(), Find<QRadioButton>("lineItem"), Find<QRadioButton>("pointItem"),
                           FlattenAltitudes(), &form};
    for (QWidget* control : controls) {
        form.show();
        ASSERT_TRUE(form.isVisible());
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible()) << control->metaObject()->className();
    }
    // Closing saved the options.
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n1\r\n0\r\n");
}

TEST_F(Window, DropOfTwoFilesConvertsBothInOrder)
{
    WriteFile(dir / "a.nmea", kOneFix);
    WriteFile(dir / "b.nmea", kOneFix);
    WriteFile(dir / "a.kml", "old a");
    WriteFile(dir / "b.kml", "old b");
    dialogs.Answers = {true, false};
    Drop({dir / "a.nmea", dir / "b.nmea"});
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_NE(dialogs.Shown[0].Text.find("a.kml"), std::string::npos);
    EXPECT_NE(dialogs.Shown[1].Text.find("b.kml"), std::string::npos);
    EXPECT_TRUE(ReadFile(dir / "a.kml").starts_with("<?xml"));
    EXPECT_EQ(ReadFile(dir / "b.kml"), "old b");
}

// The times' box is read from the fourth line, steers the drop, and is
// saved on the fourth line at the close.
TEST_F(Window, TheTimesBoxIsReadUsedAndSaved)
{
    WriteFile(dir / "wayfold.ini", "0\r\n0\r\n1\r\n1\r\n");
    WriteFile(dir / "walk.nmea", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    form.Start({});
    EXPECT_TRUE(WriteTimes()->isChecked());
    form.show();
    Drop({dir / "walk.nmea"});
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<when>1994-03-23T12:35:19Z</when>"), std::string::npos);
    WriteTimes()->setChecked(false);
    form.close();
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n1\r\n0\r\n");
}

TEST_F(Window, DroppedFolderCannotBeOpened)
{
    std::filesystem::create_directories(dir / "Tracks 2024");
    Drop({dir / "Tracks 2024"});
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "ファイルが開けません。\nTracks 2024");
}

TEST_F(Window, CommandLineBatchConvertsThenTheTimerCloses)
{
    WriteFile(dir / "wayfold.ini", "0\r\n1\r\n0\r\n");
    WriteFile(dir / "walk.nmea", kOneFix);
    form.Start({(dir / "walk.nmea").string()});
    EXPECT_TRUE(form.isVisible()) << "shown before the batch";
    EXPECT_TRUE(QTest::qWaitFor([&] { return CloseTimer()->isActive(); }, 5000));
    EXPECT_EQ(form.CurrentOptions().SelectedForm(), TDisplayForm::Point);
    EXPECT_NE(ReadFile(dir / "walk.kml").find("<Placemark> <name> 1 GPS mode:1 </name>"), std::string::npos);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n1\r\n0\r\n");
}

TEST_F(Window, UnreadableSettingsKeepTheWindowOpen)
{
    WriteFile(dir / "wayfold.ini", "1\r\nx\r\n");
    WriteFile(dir / "walk.nmea", kOneFix);
    form.Start({(dir / "walk.nmea").string()});
    EXPECT_FALSE(CloseTimer()->isActive());
    EXPECT_TRUE(DatumShift()->isChecked()); // read before the error
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Kind, "error");
    EXPECT_FALSE(std::filesystem::exists(dir / "walk.kml"));
}

TEST_F(Window, NoItemSelectedFromSettings)
{
    WriteFile(dir / "wayfold.ini", "0\r\n-3\r\n1\r\n");
    form.Start({});
    EXPECT_EQ(form.CurrentOptions().SelectedForm(), std::nullopt);
    form.show();
    DatumShift()->setChecked(true); // a change, so that the close writes
    form.close();
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "1\r\n-1\r\n1\r\n0\r\n");
}

// Ctrl+V from any control, and Shift+Insert, convert the clipboard's files as
// a drop of them; a clipboard that names no file changes nothing. The look
// stays; a screen reader is told that files can be pasted.
TEST_F(Window, PastedFilesAreConvertedAsDroppedOnes)
{
    WriteFile(dir / "a.nmea", kOneFix);
    WriteFile(dir / "b.nmea", kOneFix);
    WriteFile(dir / "a.kml", "old a");
    WriteFile(dir / "b.kml", "old b");
    form.show();

    auto* data = new QMimeData; // a file manager's copy: the clipboard owns it
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "b.nmea").string())),
                   QUrl::fromLocalFile(QString::fromStdString((dir / "a.nmea").string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    dialogs.Answers = {false, true};
    QTest::keyClick(FlattenAltitudes(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(RunEnds(form));
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_NE(dialogs.Shown[0].Text.find("b.kml"), std::string::npos) << "in the copy's order";
    EXPECT_EQ(ReadFile(dir / "b.kml"), "old b");
    EXPECT_TRUE(ReadFile(dir / "a.kml").starts_with("<?xml"));

    // Explorer's "Copy as path", pasted with Shift+Insert.
    dialogs.Shown.clear();
    QGuiApplication::clipboard()->setText(QLatin1Char('"') + QString::fromStdString((dir / "b.nmea").string())
                                          + QLatin1Char('"'));
    QTest::keyClick(&form, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(RunEnds(form));
    EXPECT_TRUE(ReadFile(dir / "b.kml").starts_with("<?xml"));

    dialogs.Shown.clear();
    QGuiApplication::clipboard()->setText("not a file");
    QTest::keyClick(DatumShift(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(DatumShift()->isEnabled());
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_FALSE(DatumShift()->isChecked()) << "the key reached the control";

    EXPECT_EQ(Find<QLabel>("hint")->text().toStdString(), "POT/NMEA データをドロップしてください。");
    EXPECT_NE(form.accessibleDescription().indexOf("Ctrl+V"), -1);
    EXPECT_NE(Find<QLabel>("hint")->accessibleDescription().indexOf("Ctrl+V"), -1);
}

// A name is text, never markup: "report<font color=…>-old" read only
// "report" in the question whose OK replaced it. A paste on an open box was
// lost without a sound; it now waits for the run, as a drop then does.
TEST_F(Window, NamesAreTextAndAPasteOnAnOpenBoxWaitsForTheRun)
{
    const auto boxes = MakeMessageBoxDialogs();
    TMainWindow window(*boxes, test::TestEnvironment(), Settings());
    const std::string odd = "report<font color=\"#efefef\">-old";
    WriteFile(dir / (odd + ".nmea"), kOneFix);
    WriteFile(dir / (odd + ".kml"), "earlier");
    WriteFile(dir / "b.nmea", kOneFix);
    window.show();
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        shown = box->text();
        format = box->textFormat();
        QGuiApplication::clipboard()->setText(QString::fromStdString((dir / "b.nmea").string()));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, answer);
    window.ConvertDropped({(dir / (odd + ".nmea")).string()});
    EXPECT_TRUE(RunEnds(window));
    EXPECT_NE(shown.indexOf(QString::fromStdString(odd + ".kml")), -1) << shown.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(ReadFile(dir / (odd + ".kml")).starts_with("<?xml"));
    EXPECT_TRUE(std::filesystem::exists(dir / "b.kml")) << "the paste on the box was lost";
    EXPECT_EQ(window.findChild<QLabel*>("hint")->textFormat(), Qt::PlainText);
}

// "caf%E9.nmea" (a CP932 or Latin-1 name out of a Windows zip) became
// "caf\uFFFD.nmea", a file that does not exist.
TEST_F(Window, AFileUriOfANameThatIsNoUtf8NamesThatFilesBytes)
{
    WriteFile(dir / "caf\xE9.nmea", kOneFix);
    form.show();
    auto* data = new QMimeData;
    const QByteArray folder = QUrl::toPercentEncoding(QString::fromStdString(dir.Path().string()), "/");
    data->setUrls({QUrl::fromEncoded("file://" + folder + "/caf%E9.nmea")});
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(RunEnds(form));
    EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown[0].Text;
    EXPECT_TRUE(std::filesystem::exists(dir / "caf\xE9.kml"));
}

// A file manager that waits for the drop's end used to wait for the whole batch.
TEST_F(Window, TheDropEndsBeforeTheConversionStarts)
{
    WriteFile(dir / "a.nmea", kOneFix);
    DropOnly({dir / "a.nmea"});
    EXPECT_FALSE(std::filesystem::exists(dir / "a.kml")) << "converted inside the drop event";
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(RunEnds(form));
    EXPECT_TRUE(std::filesystem::exists(dir / "a.kml"));
}

// A log of about 2 MB, read once in 16 KiB blocks with `pause` after each: a
// run of a few seconds.
class LongRun : public Window {
protected:
    LongRun() : slowForm(dialogs, SlowEnvironment(), Settings())
    {
        std::string log;
        for (int k = 0; k < 30000; ++k)
            log += kOneFix;
        WriteFile(dir / "long.nmea", log);
    }

    static TEnvironment SlowEnvironment()
    {
        TEnvironment environment = test::TestEnvironment();
        environment.Clock = [] { return std::chrono::steady_clock::now(); };
        environment.Reading.BlockSize = 16 << 10;
        environment.Reading.AfterBlock = [] { QThread::msleep(10); };
        return environment;
    }

    std::vector<std::string> Names() const { return dir.Names(); }

    TMainWindow slowForm;
};

// The window used to freeze for as long as a run lasted: its timers, repaints
// and the window manager's ping waited for the end. Now it handles its events
// all through the run, with the options greyed, and enables them after.
TEST_F(LongRun, TheWindowAnswersWithItsOptionsDisabled)
{
    slowForm.show();
    auto* datumShift = slowForm.findChild<QCheckBox*>("datumShift");
    auto* displayForm = slowForm.findChild<QGroupBox*>("displayForm");
    auto* flattenAltitudes = slowForm.findChild<QCheckBox*>("flattenAltitudes");
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    int enabledTicks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ticks.push_back(clock.elapsed());
        // Until the worker's last message has been handled: after it, the
        // options come back within the same pass of events as this tick.
        if (!std::filesystem::exists(dir / "long.kml"))
            enabledTicks += datumShift->isEnabled() || displayForm->isEnabled() || flattenAltitudes->isEnabled();
    });
    clock.start();
    timer.start();
    slowForm.ConvertDropped({(dir / "long.nmea").string()});
    EXPECT_LT(clock.elapsed(), 100) << "the drop waited for the run";
    EXPECT_TRUE(RunEnds(slowForm));
    const qint64 took = clock.elapsed();
    timer.stop();

    EXPECT_GE(took, 1000) << "not a long run";
    ASSERT_GE(ticks.size(), 2u) << "no timer event during a run of " << took << " ms";
    qint64 longestGap = ticks.front();
    for (std::size_t k = 1; k < ticks.size(); ++k)
        longestGap = std::max(longestGap, ticks[k] - ticks[k - 1]);
    longestGap = std::max(longestGap, took - ticks.back());
    EXPECT_LE(longestGap, 200) << "the window went without events for " << longestGap << " ms";
    EXPECT_EQ(enabledTicks, 0) << "an option could be changed during the run";
    EXPECT_TRUE(datumShift->isEnabled() && displayForm->isEnabled() && flattenAltitudes->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(dir / "long.kml"));
}

// Escape used to wait for the end of the file: now the file is abandoned at
// once, its earlier output kept, and the window closes with its options saved.
TEST_F(LongRun, EscapeStopsTheRunAtOnceAndCloses)
{
    WriteFile(dir / "long.kml", "earlier");
    WriteFile(dir / "after.nmea", kOneFix);
    slowForm.show();
    QElapsedTimer clock;
    qint64 escapedAt = -1;
    QTimer::singleShot(600, [&] {
        escapedAt = clock.elapsed();
        QTest::keyClick(&slowForm, Qt::Key_Escape);
    });
    dialogs.Answers = {true};
    clock.start();
    slowForm.ConvertDropped({(dir / "long.nmea").string(), (dir / "after.nmea").string()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !slowForm.isVisible(); }, 5000));
    const qint64 closedAt = clock.elapsed();
    EXPECT_TRUE(RunEnds(slowForm));
    const qint64 stoppedAt = clock.elapsed();

    ASSERT_GE(escapedAt, 0) << "the run ended before Escape";
    EXPECT_LT(closedAt - escapedAt, 1000) << "the window stayed after Escape";
    EXPECT_LT(stoppedAt - escapedAt, 1000) << "the run went on after Escape";
    EXPECT_EQ(ReadFile(dir / "long.kml"), "earlier");
    EXPECT_EQ(Names(), (std::vector<std::string>{"after.nmea", "long.kml", "long.nmea", "wayfold.ini"}));
    ASSERT_EQ(dialogs.Shown.size(), 1u) << "only the overwrite question";
    EXPECT_EQ(dialogs.Shown[0].Kind, "prompt");
    EXPECT_EQ(ReadFile(dir / "wayfold.ini"), "0\r\n0\r\n1\r\n0\r\n");
}

// A system call that waits until the test lets it return (at most a minute).
class TStalledCall {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        returned_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
    }
    bool Entered()
    {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    void Return()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        returned_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    bool entered_ = false;
    bool open_ = false;
};

// A read, or the commit's flush, that waits in the system (an online-only
// cloud file, a slow share, a USB stick): the window serves its timer all
// through it; Escape closes it at once with the options saved, and the
// worker abandons the file once the call returns (POSIX cannot cut it short).
TEST_F(Window, TheWindowAnswersWhileTheWorkerWaitsInTheSystem)
{
    for (const std::string where : {"read", "flush"}) {
        SCOPED_TRACE(where);
        TTempDir folder;
        WriteFile(folder / "walk.nmea", kOneFix);
        WriteFile(folder / "walk.kml", "earlier");
        TEnvironment environment = test::TestEnvironment();
        environment.Clock = [] { return std::chrono::steady_clock::now(); };
        const auto stall = std::make_shared<TStalledCall>();
        if (where == "read")
            environment.Reading.AfterBlock = [stall] { stall->Wait(); };
        else
            environment.Output.Sync = [stall](TOutputSyncTarget target, const TOutputStep& system) {
                if (target == TOutputSyncTarget::FileData)
                    stall->Wait();
                return system();
            };
        TSettingsLocation settings;
        settings.BesideExecutable = (folder / "wayfold.ini").string();
        TMainWindow window(dialogs, environment, settings);
        window.show();
        dialogs.Answers = {true};

        QElapsedTimer clock;
        qint64 last = 0, longestGap = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        timer.start();
        window.ConvertDropped({(folder / "walk.nmea").string()});
        ASSERT_TRUE(QTest::qWaitFor([&] { return stall->Entered(); }, 5000));
        QTest::qWait(500); // the window's timer, while the worker waits
        EXPECT_LE(longestGap, 200) << "the window went without events";
        const qint64 escapedAt = clock.elapsed();
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 1000));
        EXPECT_LT(clock.elapsed() - escapedAt, 1000) << "the window stayed after Escape";
        EXPECT_EQ(ReadFile(folder / "wayfold.ini"), "0\r\n0\r\n1\r\n0\r\n") << "saved at the close";
        stall->Return();
        EXPECT_TRUE(RunEnds(window));
        timer.stop();
        EXPECT_LE(longestGap, 200) << "the window went without events";
        EXPECT_EQ(ReadFile(folder / "walk.kml"), "earlier");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"walk.kml", "walk.nmea", "wayfold.ini"}));
        dialogs.Shown.clear();
    }
}

} // namespace
} // namespace wayfold

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
