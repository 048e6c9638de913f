#include "app/settings.h"

#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/messages.h"
#include "runtime/numbers.h"
#include "runtime/output_file.h"
#include "runtime/paths.h"
#include "runtime/text_reader.h"

#include <optional>

namespace wayfold {
namespace {

// Characters of a file one after the other, a line at a time underneath.
class TCharacters {
public:
    explicit TCharacters(TTextReader& reader) : reader_(reader) {}
    bool Peek(char& c)
    {
        while (at_ == line_.size()) {
            if (!reader_.ReadLineWithEnd(line_))
                return false;
            at_ = 0;
        }
        c = line_[at_];
        return true;
    }
    void Skip() { ++at_; }

private:
    TTextReader& reader_;
    TPaddedView line_;
    std::size_t at_ = 0;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// One value: leading blanks skipped, then up to 32 characters up to the next
// blank, then the rest of its line, which a CR alone ends too (an old Mac
// editor's lines). The end of the file gives 0. Text that is no integer
// raises the input/output error, or, `lenient`, gives 0.
std::int32_t ReadValue(TCharacters& in, const std::string& path, bool lenient = false)
{
    char c;
    while (in.Peek(c) && IsBlank(c))
        in.Skip();
    if (!in.Peek(c))
        return 0;
    std::string text;
    while (text.size() < 32 && in.Peek(c) && !IsBlank(c)) {
        text += c;
        in.Skip();
    }
    while (in.Peek(c)) {
        in.Skip();
        if (c == '\n')
            break;
        if (c == '\r') {
            if (in.Peek(c) && c == '\n')
                in.Skip();
            break;
        }
    }
    const auto value = TryParseInteger(text);
    if (!value && lenient)
        return 0;
    if (!value)
        ThrowInOutError(path, messages::kCannotRead, IntegerConversionMessage(text));
    return *value;
}

// The display form as the file keeps it: the radio group's item index, 0 the
// line form, 1 the point form, -1 none selected; other values are clamped.
std::optional<TDisplayForm> FormOfItemIndex(std::int32_t index)
{
    if (index < 0)
        return std::nullopt;
    return index == 0 ? TDisplayForm::Line : TDisplayForm::Point;
}

const char* ItemIndexOfForm(std::optional<TDisplayForm> form)
{
    if (!form)
        return "-1";
    return *form == TDisplayForm::Line ? "0" : "1";
}

} // namespace

bool ReadSettings(const std::string& path, TOptions& options)
{
    const TFileKind kind = path.empty() ? TFileKind::Missing : KindOfFile(path, messages::kCannotRead);
    if (kind == TFileKind::Missing || kind == TFileKind::Folder)
        return false;
    // A FIFO would hold the start until something wrote to it, a device
    // might never end: only a regular file is read, as with the inputs.
    if (kind == TFileKind::Other)
        ThrowInOutError(path, messages::kCannotRead, messages::kNotARegularFile);
    TTextReader reader(path, TTextReading{4096, {}});
    TCharacters in(reader);
    options.Conversion.ShiftTokyoDatum = ReadValue(in, path) == 1;
    options.SelectForm(FormOfItemIndex(ReadValue(in, path)));
    options.Conversion.FlattenAltitudes = ReadValue(in, path) == 1;
    // Added later: the lines after the third, which older files may hold
    // anything on, were ignored; only a 1 there turns the times on.
    options.Conversion.WriteTimes = ReadValue(in, path, true) == 1;
    return true;
}

void WriteSettings(const std::string& path, const TOptions& options)
{
    // A link (a dotfile manager's) stays: the file it leads to is replaced.
    TOutputFile out(LinkTarget(path));
    out.WriteLine(options.Conversion.ShiftTokyoDatum ? "1" : "0");
    out.WriteLine(ItemIndexOfForm(options.SelectedForm()));
    out.WriteLine(options.Conversion.FlattenAltitudes ? "1" : "0");
    out.WriteLine(options.Conversion.WriteTimes ? "1" : "0");
    if (out.Commit() != TOutputFile::TCommitted::Yes) // held by an editor: left as it was
        ThrowInOutError(path, messages::kCannotReplace, messages::kHeldByAnotherProgram);
}

namespace {

bool IsThere(const std::string& path)
{
    return !path.empty() && KindOfFile(path, messages::kCannotRead) != TFileKind::Missing;
}

} // namespace

std::string TSettingsLocation::ForReading() const
{
    if (UserConfig.empty() || !IsThere(UserConfig))
        return BesideExecutable;
    if (!IsThere(BesideExecutable))
        return UserConfig;
    return Written();
}

std::string TSettingsLocation::Written() const
{
    if (UserConfig.empty())
        return BesideExecutable;
    if (!BesideIsWritable)
        BesideIsWritable = !BesideExecutable.empty() && FolderIsWritable(FolderOf(BesideExecutable));
    return *BesideIsWritable ? BesideExecutable : UserConfig;
}

std::string TSettingsLocation::ForWriting() const
{
    const std::string path = Written();
    if (path == UserConfig) {
        // The configuration home (~/.config) where it is missing, in a home
        // that exists; then the program's folder in it.
        const std::string folder = FolderOf(UserConfig);
        CreateFolder(FolderOf(folder));
        CreateFolder(folder);
    }
    return path;
}

TSettingsLocation LocateSettings(const std::string& executablePath, const std::string& configHome)
{
    TSettingsLocation location;
    const std::string fileName =
        executablePath.empty() ? std::string("wayfold.ini") : ChangeExtension(FileName(executablePath), ".ini");
    if (!executablePath.empty())
        location.BesideExecutable = ChangeExtension(executablePath, ".ini");
    if (!configHome.empty())
        location.UserConfig = InFolder(InFolder(configHome, "wayfold"), fileName);
    return location;
}

TSettingsLocation ProgramSettings(bool besideProgram, std::string_view programName)
{
    std::string program;
    if (besideProgram) {
        program = ExecutablePath();
        if (!program.empty() && !programName.empty())
            program = WithFileName(program, programName);
    }
    return LocateSettings(program, UserConfigHome());
}

} // namespace wayfold
