// The frame every conversion runs in, whatever its format: the output's name
// beside the input (never one the system reads as the input's own) and the
// question before replacing it; the input read in
// its code page (its declared encoding, for a document that may declare
// one), read again from its start where the choice changes; the output made
// afresh by each reading; no output where no position was found; the commit;
// the progress to its end. A format brings only its reading.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "conversion/progress.h"
#include "runtime/environment.h"
#include "runtime/output_file.h"
#include "runtime/text_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

class TDecodedLines;

// The output of a conversion, as its reading makes it.
class TFrameOutput {
public:
    TFrameOutput(std::string path, const TEnvironment& environment) : path_(std::move(path)), environment_(environment)
    {
    }
    // A new, empty output at the path, under a temporary name until the
    // commit; raises the input/output error where it cannot be made. A
    // reading opens it when it is ready to write (an error before leaves no
    // file at all).
    TOutputFile& Open()
    {
        file_.reset();
        file_.emplace(path_, environment_.Output);
        return *file_;
    }
    // What a reading wrote is dropped: it was in the wrong code page.
    void Drop() { file_.reset(); }
    bool IsOpen() const { return file_.has_value(); }
    TOutputFile& File() { return *file_; }

private:
    std::string path_;
    const TEnvironment& environment_;
    std::optional<TOutputFile> file_;
};

// What a conversion's output is, and how it asks before replacing one.
struct TOutputKind {
    std::string_view Extension; // ".kml"
    std::string_view OverwriteCaption;
    std::string_view OverwriteQuestion;
};

// A format's reading of its input into its output.
class TFormatReading {
public:
    virtual ~TFormatReading() = default;

    // How the input's lines are read: the environment's reading with the
    // format's longest line or piece.
    virtual TTextReading Reading(TTextReading reading) const { return reading; }
    // Whether the input is a document that may declare its encoding (XML).
    virtual bool MayDeclareEncoding() const { return false; }
    // How many times the reading reads the input through, for the progress.
    virtual int Passes() const { return 1; }
    // The file whose text is read: the input itself, or one the reading
    // makes of it (a KMZ's document, extracted beside `outputPath`).
    virtual std::shared_ptr<TReadFile> OpenInput(const TInputFile& file, const std::string& outputPath)
    {
        (void)outputPath;
        return file.Open();
    }

    // Reads the input's lines, opens the output through `output` and writes
    // it; a binary format reads the input's blocks instead
    // (`lines.NextBlock`), never a line, so that the code-page step
    // never reads it again. False where no position was found: nothing is
    // written over an earlier output. Runs again from the start of the input where the
    // code page turns out to be another: it makes nothing that outlives it
    // but the output. Raises the conversion errors of what it reads.
    virtual bool Read(TDecodedLines& lines, TFrameOutput& output, TProgressMeter& progress) = 0;
    // Once a reading went through: whether the input must be read once more,
    // in the same code page, with what the reading learned (a GPX document
    // lifted by its lowest altitude); then the reading is told to take it in
    // before that second reading.
    virtual bool WantsSecondReading() const { return false; }
    virtual void PrepareSecondReading() {}
    // What the reading says once its conversion ended without an error, a
    // box each: what it passed over, what it could not give (times), how far
    // a damaged file read.
    virtual std::vector<std::string> Notices(TConversionOutcome) const { return {}; }
};

// Converts `file` into its output of `kind` through `reading`. Errors travel
// to the caller: ConversionError for a refused number, InOutError for a file
// operation, TRefusal for a file the reading refuses (an encoding the program
// cannot read, a damaged KMZ),
// TConversionStopped for a stop.
TConversionOutcome ConvertInFrame(const TInputFile& file, const TOutputKind& kind, TFormatReading& reading,
                                  TConversionHost& host, const TEnvironment& environment);

// A format: the output its inputs become, and its reading, made afresh for
// each input.
struct TFormat {
    TOutputKind Output;
    std::unique_ptr<TFormatReading> (*MakeReading)(const TInputFile& file, const TConversionOptions& options,
                                                   TConversionHost& host, const TEnvironment& environment);
};

// `message` about `file` as a box shows it: with the file's name on a line of
// its own, where the host does not name the current file itself.
std::string NamedInBox(std::string_view message, const TInputFile& file, const TConversionHost& host,
                       const TEnvironment& environment);

// Converts `file` as `format` says, in the frame, and shows what its reading
// has to say after; its errors as ConvertInFrame's.
TConversionOutcome ConvertAs(const TFormat& format, const TInputFile& file, const TConversionOptions& options,
                             TConversionHost& host, const TEnvironment& environment);

} // namespace wayfold
