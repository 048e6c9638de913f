// The code page an input file is read in. A file that is valid UTF-8
// throughout is UTF-8, as today's editors save files; any other file is in
// the environment's fallback code page. Which one is known only once a line
// that is not UTF-8 turns up, or at the end: until then the file is read as
// UTF-8, and a reading that decoded a line outside ASCII that way learns only
// later whether that was right. TDecodedLines hides this from the readers:
// where it was wrong, their lines end, and ReadInFileCodePage reads the file
// again in its fallback code page.
#pragma once

#include "conversion/progress.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"
#include "runtime/errors.h"
#include "runtime/text_reader.h"

#include <string>
#include <string_view>

namespace wayfold {

// The choice of a file's code page, made as its lines go by.
class TFileCodePage {
public:
    // UTF-8 or the fallback, where the environment chooses per file; its one
    // code page everywhere else.
    explicit TFileCodePage(const TEnvironment& environment);
    // Every line in `page` (which must outlive this), no choice made.
    static TFileCodePage Fixed(const TCodePage& page) { return TFileCodePage(page); }

    // Shows the step the file's next line (`ascii`: all of it is ASCII): one
    // that is not UTF-8 decides the file's code page.
    void See(std::string_view raw, bool ascii)
    {
        if (!ascii && ChoiceOpen() && !IsValidUtf8(raw))
            Settle();
    }
    // The text of a line outside ASCII seen already, in the code page chosen
    // so far, under the read-ahead rule.
    TPaddedView Decode(TPaddedView raw, std::string& scratch)
    {
        if (state_ == TState::Undecided)
            state_ = TState::DecodedAsUtf8;
        return DecodeLine(*codePage_, raw, scratch);
    }
    // A line's bytes decoded in `page` into `scratch`, under the read-ahead
    // rule, or as they stand where they need no decoding.
    static TPaddedView DecodeLine(const TCodePage& page, TPaddedView raw, std::string& scratch)
    {
        const std::string_view text = page.Decode(raw, scratch);
        return text.data() == raw.data() ? TPaddedView(text) : KeepReadAhead(scratch);
    }
    // The rest of the file's lines, read until the choice is made.
    void SeeRest(TTextReader& input);

    const TCodePage& CodePage() const { return *codePage_; }
    // UTF-8 so far: a later line may still show that the file is not.
    bool ChoiceOpen() const { return state_ == TState::Undecided || state_ == TState::DecodedAsUtf8; }
    // A line outside ASCII was decoded as UTF-8 in a file that is not UTF-8:
    // what was read must be read again in the fallback code page.
    bool Revised() const { return state_ == TState::Revised; }

private:
    // Undecided: UTF-8 so far, no line outside ASCII decoded. DecodedAsUtf8:
    // such a line was decoded as UTF-8 while undecided. Decided: the code
    // page is known, and what was decoded holds. Revised: decided on the
    // fallback after a line had been decoded as UTF-8.
    enum class TState { Undecided, DecodedAsUtf8, Decided, Revised };

    explicit TFileCodePage(const TCodePage& page) : codePage_(&page), fallback_(&page), state_(TState::Decided) {}
    void Settle();

    const TCodePage* codePage_;
    const TCodePage* fallback_;
    TState state_;
};

// A file's lines as text in its code page, each under the read-ahead rule of
// runtime/padded_text.h. The lines end at the end of the file, or where the
// file turns out to be in another code page than the lines so far were
// decoded in: ReadInFileCodePage then reads it again from its start.
class TDecodedLines {
public:
    TDecodedLines(TTextReader& input, TFileCodePage& page) : input_(input), page_(page) {}
    TDecodedLines(const TDecodedLines&) = delete;
    TDecodedLines& operator=(const TDecodedLines&) = delete;

    // The next line without its line end; false where the lines end. The
    // view stays valid until the next call.
    bool Next(TPaddedView& line) { return Take(input_.ReadLine(raw_), line); }
    // As Next, but the line keeps its LF or CR LF, where it has one.
    bool NextWithEnd(TPaddedView& line) { return Take(input_.ReadLineWithEnd(raw_), line); }
    // As Next, but only the lines that begin with `first`: the others are
    // passed over undecoded, though still shown to the code-page step, so
    // that every line before an error has been seen by it.
    bool NextBeginningWith(char first, TPaddedView& line)
    {
        while (input_.ReadLine(raw_)) {
            if (!raw_.empty() && raw_[0] == first)
                return Take(true, line);
            if (page_.ChoiceOpen() && !input_.LineIsAscii()) {
                page_.See(raw_, false);
                if (page_.Revised())
                    return false;
            }
        }
        return false;
    }
    // Whether the line last returned is all ASCII (the reader tests each
    // byte once): its text is then its bytes.
    bool LineIsAscii() const { return ascii_; }

    void Rewind() { input_.Rewind(); }
    // For a binary format: the file's next block as it lies in the file, no
    // line and no code page; false at its end.
    bool NextBlock(std::string_view& block) { return input_.ReadBlock(block); }

private:
    // Inline for the common line, ASCII: its text is its bytes.
    bool Take(bool read, TPaddedView& line)
    {
        if (!read)
            return false;
        ascii_ = input_.LineIsAscii();
        if (ascii_ && !page_.Revised()) {
            line = raw_;
            return true;
        }
        return TakeDecoded(line);
    }
    bool TakeDecoded(TPaddedView& line);

    TTextReader& input_;
    TFileCodePage& page_;
    TPaddedView raw_;
    std::string scratch_;
    bool ascii_ = true;
};

// Runs `read(lines)`, which reads `input` through `lines`, and returns the
// code page it read the file in. When the file turns out to be in its
// fallback code page after lines were decoded as UTF-8, the reading, or the
// conversion error that it raised while the choice was open, is set aside,
// and `read` runs again from the start of the file in the fallback, counted
// in `progress` as reading on top of the planned passes. `read` makes
// nothing that outlives it but through what its next run starts afresh (an
// output file it opens again, say).
template <typename Read>
const TCodePage& ReadInFileCodePage(TTextReader& input, const TEnvironment& environment, TProgressMeter& progress,
                                    Read&& read)
{
    {
        TFileCodePage page(environment);
        try {
            TDecodedLines lines(input, page);
            read(lines);
            if (!page.Revised())
                return page.CodePage();
        } catch (const ConversionError&) {
            // The error's text may be decoded in the wrong code page: every
            // line before it has been seen, and the lines after it decide.
            if (page.ChoiceOpen())
                page.SeeRest(input);
            if (!page.Revised())
                throw;
        }
    }
    progress.ReadAgain();
    input.Rewind();
    TFileCodePage fallback = TFileCodePage::Fixed(environment.FallbackCodePage);
    TDecodedLines lines(input, fallback);
    read(lines);
    return environment.FallbackCodePage;
}

} // namespace wayfold
