// The code page an input file is read in. A file that is valid UTF-8
// throughout is UTF-8, as today's editors save files; any other file is in
// the environment's fallback code page. Which one is known only once a line
// that is not UTF-8 turns up, or at the end: until then the file is read as
// UTF-8, and a reader that decoded a line outside ASCII that way learns at
// the end whether that was right.
#pragma once

#include "conversion/progress.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"
#include "runtime/errors.h"
#include "runtime/text_reader.h"

#include <string>
#include <string_view>

namespace wayfold {

class TFileCodePage {
public:
    // UTF-8 or the fallback, where the environment chooses per file; its one
    // code page everywhere else.
    explicit TFileCodePage(const TEnvironment& environment);
    // Every line in `page` (which must outlive this), no choice made.
    static TFileCodePage Fixed(const TCodePage& page) { return TFileCodePage(page); }

    // A line the step has seen, decoded only when its text is asked for.
    class TLine {
    public:
        // The text in the code page chosen so far (ASCII as it stands).
        std::string_view Text(std::string& scratch) const
        {
            if (ascii_)
                return raw_;
            if (step_.state_ == TState::Undecided)
                step_.state_ = TState::DecodedAsUtf8;
            return step_.codePage_->Decode(raw_, scratch);
        }

    private:
        friend class TFileCodePage;
        TLine(TFileCodePage& step, std::string_view raw, bool ascii) : step_(step), raw_(raw), ascii_(ascii) {}
        TFileCodePage& step_;
        std::string_view raw_;
        bool ascii_;
    };

    // The lines of the file come here in order, each once in a reading (the
    // track run's pre-scan shows only its "$" lines, and its record pass
    // every line): a line that is not UTF-8 decides the file's code page
    // before any text of it is decoded.
    TLine Line(std::string_view raw, bool ascii)
    {
        if (!ascii && Open() && !IsValidUtf8(raw))
            Settle();
        return TLine(*this, raw, ascii);
    }
    // The rest of the file's lines, read until the choice is made.
    void SeeRest(TTextReader& input);

    const TCodePage& CodePage() const { return *codePage_; }
    // UTF-8 so far: a later line may still show that the file is not.
    bool Open() const { return state_ == TState::Undecided || state_ == TState::DecodedAsUtf8; }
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

// Runs `read(page)`, which reads `input` through `page.Line()` and asks for
// the text of the lines it needs. When the file is revised to its fallback
// code page, the reading, or the conversion error that it raised while the
// choice was open, is set aside, and `read` runs again from the start of the
// file in the fallback, counted in `progress` as reading on top of the
// planned passes. `read` makes nothing that outlives it but through what
// its next run starts afresh (an output file it opens again, say).
template <typename Read>
void ReadInFileCodePage(TTextReader& input, const TEnvironment& environment, TProgressMeter& progress, Read&& read)
{
    {
        TFileCodePage page(environment);
        try {
            read(page);
            if (!page.Revised())
                return;
        } catch (const ConversionError&) {
            // The error's text may be decoded in the wrong code page: the
            // rest of the file tells.
            if (page.Open())
                page.SeeRest(input);
            if (!page.Revised())
                throw;
        }
    }
    progress.ReadAgain();
    input.Rewind();
    TFileCodePage fallback = TFileCodePage::Fixed(environment.FallbackCodePage);
    read(fallback);
}

} // namespace wayfold
