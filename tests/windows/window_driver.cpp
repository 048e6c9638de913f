// Drives the real wayfold.exe from outside, as the shell and the user do:
// finds the window by its caption, reads its controls, posts WM_DROPFILES
// with an HDROP built here, answers the message boxes, presses Escape, and
// starts it with a file on its command line. Prints what failed; exit 0 when
// nothing did.
//   window_driver WAYFOLD_EXE LOG_FILE SEAMS_WAYFOLD_EXE
// (the last: the tests' build of wayfold.exe, whose reading can be slowed down)
#include "app/form_design.h"
#include "app/messages.h"
#include "runtime/windows_text.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace wayfold;

namespace {

int failures = 0;

void Check(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++failures;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void Write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::string TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

struct TProgram {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    bool Start(const fs::path& exe, const std::wstring& arguments)
    {
        std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, exe.parent_path().c_str(),
                            &startup, &process))
            return false;
        return true;
    }
    bool FindWindowOf()
    {
        return WaitFor([&] {
            window = FindWindowW(L"WayfoldMainWindow", Widen(messages::kFormCaption).c_str());
            return window != nullptr && IsWindowVisible(window);
        });
    }
    bool Ended(int milliseconds = 30000)
    {
        return WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    // A message box of the program: its top-level dialog captioned "Wayfold".
    // Shown, so that its text is in place (a loaded machine let the driver
    // read a box that was still being built).
    HWND Box()
    {
        HWND found = nullptr;
        WaitFor([&] {
            found = FindWindowW(L"#32770", Widen(messages::kApplicationCaption).c_str());
            return found != nullptr && IsWindowVisible(found);
        });
        return found;
    }
    void Close()
    {
        if (!Ended(0))
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
};

std::string BoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[32] = {};
        GetClassNameW(child, kind, 32);
        if (std::wstring(kind) == L"Static")
            text += TextOf(child);
    }
    return text;
}

void Answer(HWND box, int button)
{
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    WaitFor([&] { return !IsWindow(box); });
}

// A DROPFILES block as the shell makes one: a DROPFILES header, then the
// wide paths, each ended by a zero, and one more zero.
std::string DropBlock(const std::vector<fs::path>& paths)
{
    std::wstring list;
    for (const auto& path : paths)
        list += path.wstring() + L'\0';
    list += L'\0';
    std::string block(sizeof(DROPFILES) + list.size() * sizeof(wchar_t), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
    return block;
}

// WM_DROPFILES as the shell posts it. A global memory handle is valid only
// in the process that made it (on Windows as under Wine), so the block is
// written into the window's own process, where DragQueryFileW reads it and
// DragFinish releases it.
void Drop(HANDLE process, HWND window, const std::vector<fs::path>& paths)
{
    const std::string block = DropBlock(paths);
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

// The clipboard holds `bytes` in `format` alone; the clipboard then owns the block.
bool PutOnClipboard(UINT format, const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return false;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(format, block) != nullptr;
    if (!put)
        GlobalFree(block);
    CloseClipboard();
    return put;
}

// Ctrl+V as the keyboard gives it, to the window in the foreground.
void TypeControlV()
{
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, 'V', 'V', VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, keys, sizeof(INPUT));
}

// Removes a folder and all it holds, through the "\\?\" form (the
// standard library's remove_all stops at paths over 260 characters).
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// The program's message boxes open at this moment.
int BoxesOf(DWORD process)
{
    struct TCount {
        DWORD process;
        int boxes = 0;
    } count{process};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* count = reinterpret_cast<TCount*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t kind[32] = {};
            GetClassNameW(window, kind, 32);
            if (owner == count->process && std::wstring(kind) == L"#32770" && IsWindowVisible(window))
                ++count->boxes;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.boxes;
}

RECT PlaceIn(HWND window, HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    // Where no settings file lies beside it, the portable program reads the
    // user's own if there is one, and a close that changes nothing writes
    // nothing; the other tests of this prefix leave one, and these checks
    // watch the file beside the program.
    wchar_t roaming[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)))
        DeleteFileW((fs::path(roaming) / "wayfold" / "wayfold.ini").c_str());
    // Outside the temporary folder, whose files the window refuses (zip items).
    const fs::path folder = fs::current_path() / ("wayfold-window-" + std::to_string(GetCurrentProcessId()));
    // Wine gives process ids again: a run that crashed may have left the folder.
    RemoveTree(L"\\\\?\\" + folder.wstring());
    fs::create_directories(folder / "a folder.nmea");
    const fs::path exe = folder / "wayfold.exe";
    fs::copy_file(argv[1], exe, fs::copy_options::overwrite_existing);
    const std::string log = Read(argv[2]);
    Write(folder / "first.nmea", log);
    Write(folder / "second.nmea", log);

    TProgram program;
    Check(program.Start(exe, L"") && program.FindWindowOf(), "the window captioned WAYFOLD appears");
    HWND window = program.window;
    RECT client;
    GetClientRect(window, &client);
    using namespace form_design;
    Check(client.right == kClientWidth && client.bottom == kClientHeight, "client area of the design");
    const struct {
        int id;
        std::string_view text;
        TPlace place; // width ignored for the hint, which may widen
        int checked;  // -1: not a button that checks
    } controls[] = {
        {101, messages::kDropHint, kHint, -1},
        {102, messages::kDatumShiftCaption, kDatumShift, BST_UNCHECKED},
        {103, messages::kStyleCaption, kDisplayForm, -1},
        {104, messages::kLineItem, kLineItem, BST_CHECKED},
        {105, messages::kPointItem, kPointItem, BST_UNCHECKED},
        {106, messages::kFlattenAltitudesCaption, kFlattenAltitudes, BST_CHECKED},
    };
    for (const auto& control : controls) {
        const HWND child = GetDlgItem(window, control.id);
        const RECT place = PlaceIn(window, child);
        const std::string name = std::string(control.text);
        Check(TextOf(child) == control.text, "text of " + name);
        Check(place.left == control.place.Left && place.top == control.place.Top
                  && place.bottom - place.top == control.place.Height
                  && (control.id == 101 || place.right - place.left == control.place.Width),
              "place of " + name);
        if (control.checked >= 0)
            Check(SendMessageW(child, BM_GETCHECK, 0, 0) == control.checked, "initial state of " + name);
    }

    // Two files in one drop: both converted, in order.
    Drop(program.process.hProcess, window, {folder / "first.nmea", folder / "second.nmea"});
    Check(WaitFor([&] { return fs::exists(folder / "second.kml"); }), "a drop of two files converts both");
    Check(fs::exists(folder / "first.kml")
              && fs::last_write_time(folder / "first.kml") <= fs::last_write_time(folder / "second.kml"),
          "in the order of the drop");

    // Paste: Explorer's copy (CF_HDROP) put on the clipboard here, handed
    // to the window's clipboard handler (WM_PASTE, which Ctrl+V sends).
    fs::remove(folder / "first.kml");
    fs::remove(folder / "second.kml");
    Check(PutOnClipboard(CF_HDROP, DropBlock({folder / "second.nmea", folder / "first.nmea"})),
          "Explorer's copy is on the clipboard");
    SendMessageW(window, WM_PASTE, 0, 0);
    Check(WaitFor([&] { return fs::exists(folder / "first.kml"); }) && fs::exists(folder / "second.kml"),
          "a paste of Explorer's copy converts its files");
    // The clipboard held open by another program for 150 ms right after the
    // copy (clipboard history, rdpclip): the paste waits for it, no beep.
    fs::remove(folder / "first.kml");
    fs::remove(folder / "second.kml");
    {
        const HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread holder([opened] {
            const bool held = OpenClipboard(nullptr);
            SetEvent(opened);
            Sleep(150);
            if (held)
                CloseClipboard();
        });
        WaitForSingleObject(opened, 5000);
        PostMessageW(window, WM_PASTE, 0, 0);
        holder.join();
        CloseHandle(opened);
    }
    Check(WaitFor([&] { return fs::exists(folder / "first.kml"); }) && fs::exists(folder / "second.kml"),
          "a paste waits for a clipboard that another program holds for a moment");
    // "Copy as path", pasted with Ctrl+V typed on the keyboard.
    fs::remove(folder / "first.kml");
    const std::wstring quoted = L"\"" + (folder / "first.nmea").wstring() + L"\"\r\n";
    Check(PutOnClipboard(
              CF_UNICODETEXT,
              std::string(reinterpret_cast<const char*>(quoted.c_str()), (quoted.size() + 1) * sizeof(wchar_t))),
          "a quoted path is on the clipboard");
    SetForegroundWindow(window);
    TypeControlV();
    Check(WaitFor([&] { return fs::exists(folder / "first.kml"); }), "Ctrl+V converts the file the text names");
    // Text that names no file: nothing.
    const std::wstring prose = L"not a file";
    PutOnClipboard(CF_UNICODETEXT,
                   std::string(reinterpret_cast<const char*>(prose.c_str()), (prose.size() + 1) * sizeof(wchar_t)));
    SendMessageW(window, WM_PASTE, 0, 0);
    Sleep(300);
    Check(BoxesOf(program.process.dwProcessId) == 0, "a clipboard that names no file shows nothing");

    // A log in a folder whose path is over 300 characters (the driver's own
    // file calls go through the "\\?\" form, as the program's do).
    fs::path deep = folder;
    for (int i = 0; i < 5; ++i)
        deep /= std::wstring(60, static_cast<wchar_t>(L'a' + i));
    const std::wstring longForm = L"\\\\?\\" + deep.wstring();
    fs::create_directories(fs::path(longForm));
    fs::copy_file(folder / "first.nmea", fs::path(longForm + L"\\walk.nmea"));
    Drop(program.process.hProcess, window, {deep / "walk.nmea"});
    Check(WaitFor([&] { return fs::exists(fs::path(longForm + L"\\walk.kml")); }),
          "a log whose path is over 300 characters converts by a drop");

    // A folder: the can't-open message, pressed away; nothing written. The
    // focused control has the focus again after the box, as in a dialog.
    Drop(program.process.hProcess, window, {folder / "a folder.nmea"});
    HWND box = program.Box();
    Check(box && BoxText(box) == std::string(messages::kCannotOpenFile) + "\r\na folder.nmea",
          "a dropped folder gets the can't-open message: " + (box ? BoxText(box) : std::string("no box")));
    if (box)
        Answer(box, IDOK);
    Check(!fs::exists(folder / "a folder.kml"), "nothing is written for a folder");
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    Check(WaitFor([&] {
              return GetGUIThreadInfo(program.process.dwThreadId, &thread)
                  && thread.hwndFocus == GetDlgItem(window, 102);
          }),
          "the datum shift has the focus back after the box");

    // The overwrite question: Cancel keeps the earlier file, OK replaces it.
    Write(folder / "first.kml", "earlier");
    Drop(program.process.hProcess, window, {folder / "first.nmea"});
    box = program.Box();
    Check(box && BoxText(box).find("first.kml") != std::string::npos, "the overwrite question names the file");
    if (box)
        Answer(box, IDCANCEL);
    Check(Read(folder / "first.kml") == "earlier", "Cancel leaves the earlier file byte for byte");
    Drop(program.process.hProcess, window, {folder / "first.nmea"});
    box = program.Box();
    if (box)
        Answer(box, IDOK);
    Check(WaitFor([&] { return Read(folder / "first.kml").find("<coordinates>") != std::string::npos; }),
          "OK replaces it");

    // A second drop while a drop waits at its overwrite question waits for
    // the first (it used to run inside the question, its box on top).
    fs::remove(folder / "second.kml");
    Write(folder / "first.kml", "earlier");
    Drop(program.process.hProcess, window, {folder / "first.nmea"});
    box = program.Box();
    Drop(program.process.hProcess, window, {folder / "second.nmea"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Check(box && !fs::exists(folder / "second.kml"), "a drop during the question waits");
    if (box)
        Answer(box, IDOK);
    Check(WaitFor([&] { return fs::exists(folder / "second.kml"); }), "and is converted after the first");

    // Escape on a focused check box closes the window, which saves the options.
    const HWND datum = GetDlgItem(window, 102);
    SendMessageW(datum, BM_SETCHECK, BST_CHECKED, 0);
    fs::remove(folder / "wayfold.ini");
    PostMessageW(datum, WM_KEYDOWN, VK_ESCAPE, 0);
    Check(program.Ended(), "Escape closes the window");
    Check(Read(folder / "wayfold.ini") == "1\r\n0\r\n1\r\n", "wayfold.ini holds the options");
    program.Close();

    // Windows ending the session (no WM_CLOSE comes) saves the options; a
    // close after it finds the program ended, and only lets the window go.
    TProgram ending;
    Check(ending.Start(exe, L"") && ending.FindWindowOf(), "the window for the session's end");
    SendMessageW(GetDlgItem(ending.window, 102), BM_SETCHECK, BST_UNCHECKED, 0);
    fs::remove(folder / "wayfold.ini");
    SendMessageW(ending.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    Check(Read(folder / "wayfold.ini") == "0\r\n0\r\n1\r\n", "the options are saved when the session ends");
    fs::remove(folder / "wayfold.ini");
    PostMessageW(ending.window, WM_CLOSE, 0, 0);
    Check(ending.Ended(), "a close after the session's end lets the window go");
    Check(!fs::exists(folder / "wayfold.ini"), "and writes nothing more");
    ending.Close();

    // A file on the command line: converted, and the window closes by itself.
    fs::remove(folder / "second.kml");
    Write(folder / "wayfold.ini", "0\r\n0\r\n1\r\n");
    TProgram batch;
    Check(batch.Start(exe, L"second.nmea") && batch.Ended(), "a command-line run closes the window by itself");
    Check(fs::exists(folder / "second.kml"), "and converts the file");
    batch.Close();

    // A command-line batch (Send To) shows the window before it starts, so
    // that its question has a window and a taskbar button to come back to.
    Write(folder / "first.kml", "earlier");
    TProgram sent;
    HWND asking = nullptr;
    Check(sent.Start(exe, L"first.nmea") && (asking = sent.Box()) != nullptr, "a command-line batch asks");
    const HWND sentWindow = FindWindowW(L"WayfoldMainWindow", Widen(messages::kFormCaption).c_str());
    Check(sentWindow && IsWindowVisible(sentWindow), "with the window shown");
    if (asking)
        Answer(asking, IDCANCEL);
    Check(sent.Ended(), "then the window closes by itself");
    sent.Close();

    // A click on the close box while a drop waits at its question: the
    // window stays until the file is done, then closes (it used to be
    // destroyed under the running conversion).
    Write(folder / "first.kml", "earlier");
    TProgram closing;
    HWND question = nullptr;
    Check(closing.Start(exe, L"") && closing.FindWindowOf(), "the window again");
    Drop(closing.process.hProcess, closing.window, {folder / "first.nmea"});
    question = closing.Box();
    PostMessageW(closing.window, WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Check(question && !closing.Ended(0), "a close during the question waits");
    if (question)
        Answer(question, IDOK);
    Check(closing.Ended(), "and the window closes when the file is done");
    Check(Read(folder / "first.kml").find("<coordinates>") != std::string::npos, "which was written whole");
    closing.Close();

    // A close that cannot save the settings: exactly one error box, then the
    // window closes (each tick of the close timer used to open another box).
    // A folder in the file's place: nothing was read, so the close writes.
    fs::remove(folder / "second.kml");
    fs::remove(folder / "wayfold.ini");
    fs::create_directory(folder / "wayfold.ini");
    TProgram locked;
    HWND error = nullptr;
    Check(locked.Start(exe, L"second.nmea") && (error = locked.Box()) != nullptr,
          "a wayfold.ini that cannot be written gives an error box at the close");
    std::this_thread::sleep_for(std::chrono::seconds(2)); // eight ticks of the timer
    Check(BoxesOf(locked.process.dwProcessId) == 1,
          "one box only, however long it waits: " + std::to_string(BoxesOf(locked.process.dwProcessId)));
    if (error)
        Answer(error, IDOK);
    Check(locked.Ended(), "then the window closes");
    locked.Close();
    fs::remove(folder / "wayfold.ini");

    // A file that Explorer extracted out of an opened zip into the temporary
    // folder (here named on the command line, as Send To does): a box says
    // to extract it first, and nothing is written there.
    {
        wchar_t temporary[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temporary);
        const fs::path zipped = fs::path(temporary) / "Temp1_logs.zip";
        fs::create_directories(zipped);
        Write(zipped / "walk.log", log);
        TProgram fromZip;
        HWND refused = nullptr;
        Check(fromZip.Start(exe, L"\"" + (zipped / "walk.log").wstring() + L"\"")
                  && (refused = fromZip.Box()) != nullptr,
              "a box for a file inside the temporary folder");
        Check(refused && BoxText(refused).find(std::string(messages::kInsideTemporaryFolder)) != std::string::npos
                  && BoxText(refused).find("walk.log") != std::string::npos,
              "it says to extract the file first: " + (refused ? BoxText(refused) : std::string()));
        if (refused)
            Answer(refused, IDOK);
        Check(!fs::exists(zipped / "walk.kml"), "and nothing is written there");
        fromZip.Close();
        fs::remove_all(zipped);

        // A log kept in the temporary folder itself is the user's: converted.
        const fs::path kept = fs::path(temporary) / "wayfold-kept-in-temp.log";
        Write(kept, log);
        TProgram fromTemp;
        Check(fromTemp.Start(exe, L"\"" + kept.wstring() + L"\"") && fromTemp.Ended(),
              "a log directly in the temporary folder is converted without a box");
        Check(fs::exists(fs::path(kept).replace_extension(".kml")), "beside itself");
        fromTemp.Close();
        fs::remove(kept);
        fs::remove(fs::path(kept).replace_extension(".kml"));
    }

    // --help and /? answer with the usage in a box that points scripts to
    // wayfold-cli.exe, and open no window.
    for (const wchar_t* help : {L"--help", L"/?"}) {
        TProgram asked;
        HWND usage = nullptr;
        Check(asked.Start(exe, help) && (usage = asked.Box()) != nullptr, "a usage box for " + Narrow(help));
        Check(usage && BoxText(usage).find("wayfold-cli.exe") != std::string::npos
                  && BoxText(usage).find("--points") != std::string::npos,
              "the usage names wayfold-cli.exe and the options");
        Check(!FindWindowW(L"WayfoldMainWindow", nullptr), "and no window");
        if (usage)
            Answer(usage, IDOK);
        DWORD status = 1;
        Check(asked.Ended() && GetExitCodeProcess(asked.process.hProcess, &status) && status == 0, "then exit 0");
        asked.Close();
    }

    // A long run (the tests' build: 16 KiB blocks of a 4.4 MB log read once,
    // 40 ms after each, about 11 s): the window answers all through it and is never
    // counted as hung, its options greyed; enabled again after it.
    const fs::path slow = folder / "slow";
    fs::create_directories(slow);
    fs::copy_file(argv[3], slow / "wayfold.exe");
    std::string longLog;
    while (longLog.size() < 4400000)
        longLog += log;
    Write(slow / "long.nmea", longLog);
    SetEnvironmentVariableW(L"WAYFOLD_TEST_BLOCK_PAUSE_MS", L"40");
    TProgram slowly;
    Check(slowly.Start(slow / "wayfold.exe", L"") && slowly.FindWindowOf(), "the tests' build shows its window");
    const HWND options[] = {GetDlgItem(slowly.window, 102), GetDlgItem(slowly.window, 104),
                            GetDlgItem(slowly.window, 105), GetDlgItem(slowly.window, 106)};
    auto optionsEnabled = [&] {
        int enabled = 0;
        for (const HWND option : options)
            enabled += IsWindowEnabled(option) ? 1 : 0;
        return enabled;
    };
    Drop(slowly.process.hProcess, slowly.window, {slow / "long.nmea"});
    Check(WaitFor([&] { return optionsEnabled() == 0; }), "the options are disabled while the run lasts");
    int answered = 0, hung = 0, enabledDuring = 0, seconds = 0;
    for (; seconds < 30 && !fs::exists(slow / "long.kml"); ++seconds) {
        DWORD_PTR result = 0;
        answered += SendMessageTimeoutW(slowly.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) ? 1 : 0;
        hung += IsHungAppWindow(slowly.window) ? 1 : 0;
        enabledDuring += optionsEnabled() && !fs::exists(slow / "long.kml");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Check(seconds >= 10, "the run lasted " + std::to_string(seconds) + " s");
    Check(answered == seconds && hung == 0,
          "the window answered " + std::to_string(answered) + " times in " + std::to_string(seconds) + " s, hung "
              + std::to_string(hung));
    Check(enabledDuring == 0, "no option was enabled during the run");
    Check(WaitFor([&] { return optionsEnabled() == 4; }), "the options are enabled after it");

    // Escape during the run, after the overwrite question: the process ends
    // within a second, the earlier output byte for byte, nothing else left,
    // the options saved.
    Write(slow / "long.kml", "earlier");
    fs::remove(slow / "wayfold.ini");
    Drop(slowly.process.hProcess, slowly.window, {slow / "long.nmea"});
    if (const HWND question = slowly.Box())
        Answer(question, IDOK);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Check(Read(slow / "long.kml") == "earlier" && !slowly.Ended(0), "the run goes on after the question");
    // The window is gone within a second, without waiting for the worker;
    // the process then ends once the worker has let go of the file. (Wine
    // hides the window at once, but takes 2 s more to destroy it, with or
    // without a run: the window counts as gone once it is hidden.)
    const auto escaped = std::chrono::steady_clock::now();
    const HWND escapedWindow = slowly.window;
    PostMessageW(slowly.window, WM_KEYDOWN, VK_ESCAPE, 0);
    const bool gone = WaitFor([&] { return !IsWindowVisible(escapedWindow); }, 1000);
    const auto goneAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - escaped);
    Check(gone, "Escape closes the window within a second: " + std::to_string(goneAfter.count()) + " ms");
    Check(slowly.Ended(), "and the program ends");
    Check(Read(slow / "long.kml") == "earlier", "the earlier output stays byte for byte");
    std::string left;
    for (const auto& entry : fs::directory_iterator(slow))
        left += entry.path().filename().string() + " ";
    Check(left == "long.kml long.nmea wayfold.exe wayfold.ini ", "nothing else is left: " + left);
    Check(Read(slow / "wayfold.ini") == "0\r\n0\r\n1\r\n", "the options are saved");
    slowly.Close();

    // A close during the overwrite box (a helper's WinClose, the taskbar's
    // "close window"), then OK: the answered file is converted; Escape then
    // stops it at once, as any close during a run does (it used to be
    // ignored until the whole file was done).
    {
        Write(slow / "long.kml", "earlier");
        TProgram finishing;
        Check(finishing.Start(slow / "wayfold.exe", L"") && finishing.FindWindowOf(), "the window once more");
        Drop(finishing.process.hProcess, finishing.window, {slow / "long.nmea"});
        const HWND question = finishing.Box();
        PostMessageW(finishing.window, WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Check(question && !finishing.Ended(0), "a close during the box waits for the answer");
        if (question)
            Answer(question, IDOK);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const HWND finishingWindow = finishing.window;
        PostMessageW(finishingWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        Check(WaitFor([&] { return !IsWindowVisible(finishingWindow); }, 1000),
              "Escape while the answered file is converted closes the window at once");
        Check(finishing.Ended(), "and the program ends");
        Check(Read(slow / "long.kml") == "earlier", "the answered file is not written");
        finishing.Close();
    }

    // A read, and the commit's flush, that wait 10 s in the system (the
    // tests' build stalls them; Wine cannot make a real file wait so): the
    // window answers every second, never hung; Escape closes it within a
    // second, and once the stalled call returns the process ends, the
    // earlier output byte for byte, nothing else beside it, the options saved.
    Write(slow / "walk.nmea", log);
    for (const wchar_t* stall : {L"WAYFOLD_TEST_STALL_READ_MS", L"WAYFOLD_TEST_STALL_FLUSH_MS"}) {
        const std::string name = Narrow(stall);
        Write(slow / "walk.kml", "earlier");
        fs::remove(slow / "wayfold.ini");
        SetEnvironmentVariableW(stall, L"10000");
        TProgram stalled;
        Check(stalled.Start(slow / "wayfold.exe", L"walk.nmea"), name + ": started");
        SetEnvironmentVariableW(stall, nullptr);
        if (const HWND question = stalled.Box())
            Answer(question, IDOK);
        Check(stalled.FindWindowOf(), name + ": the window is shown");
        int answeredDuring = 0, hungDuring = 0;
        for (int second = 0; second < 3; ++second) {
            DWORD_PTR result = 0;
            answeredDuring +=
                SendMessageTimeoutW(stalled.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) ? 1 : 0;
            hungDuring += IsHungAppWindow(stalled.window) ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        Check(answeredDuring == 3 && hungDuring == 0,
              name + ": the window answers during the stall, " + std::to_string(answeredDuring) + " of 3, hung "
                  + std::to_string(hungDuring));
        const HWND stalledWindow = stalled.window;
        const auto pressed = std::chrono::steady_clock::now();
        PostMessageW(stalledWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        const bool closed = WaitFor([&] { return !IsWindowVisible(stalledWindow); }, 1000);
        const auto closedAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
        Check(closed,
              name + ": Escape closes the window within a second: " + std::to_string(closedAfter.count()) + " ms");
        // Hidden first, then saved: the file may come a moment after.
        Check(WaitFor([&] { return Read(slow / "wayfold.ini") == "0\r\n0\r\n1\r\n"; }),
              name + ": the options are saved at the close");
        Check(stalled.Ended(), name + ": the program ends after the stall");
        Check(Read(slow / "walk.kml") == "earlier", name + ": the earlier output stays byte for byte");
        std::string besides;
        for (const auto& entry : fs::directory_iterator(slow))
            besides += entry.path().filename().string() + " ";
        Check(besides == "long.kml long.nmea walk.kml walk.nmea wayfold.exe wayfold.ini ",
              name + ": nothing else is left: " + besides);
        stalled.Close();
    }
    fs::remove(slow / "walk.kml");
    fs::remove(slow / "walk.nmea");

    // A quit message met while a run handles its messages ends the program
    // as in the main loop (it used to be swallowed: the process stayed,
    // windowless, holding the setup's "running" mutex).
    fs::remove(slow / "long.kml");
    TProgram quitting;
    Check(quitting.Start(slow / "wayfold.exe", L"") && quitting.FindWindowOf(), "the tests' build once more");
    Drop(quitting.process.hProcess, quitting.window, {slow / "long.nmea"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    PostThreadMessageW(quitting.process.dwThreadId, WM_QUIT, 0, 0);
    Check(quitting.Ended(2000), "a WM_QUIT during the run ends the program");
    Check(!fs::exists(slow / "long.kml"), "the abandoned file is not written");
    quitting.Close();
    SetEnvironmentVariableW(L"WAYFOLD_TEST_BLOCK_PAUSE_MS", nullptr);

    RemoveTree(L"\\\\?\\" + folder.wstring());
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
