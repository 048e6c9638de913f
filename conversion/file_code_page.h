// The code page an input file is read in. A file that is valid UTF-8
// throughout is UTF-8, as today's editors save files; any other file is in
// the environment's fallback code page. Which one is known only once a line
// that is not UTF-8 turns up, or at the end: until then the file is read as
// UTF-8, and a reader that decoded a line outside ASCII that way learns at
// the end whether that was right.
#pragma once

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

    // Every line of the file goes by here, in order, before it is decoded.
    void See(std::string_view raw, bool ascii)
    {
        if (!ascii && open_ && !IsValidUtf8(raw))
            Settle();
    }
    // The rest of the file's lines, read until the choice is made.
    void SeeRest(TTextReader& input);

    // The line's text in the code page chosen so far.
    std::string_view Decode(std::string_view raw, bool ascii, std::string& scratch)
    {
        if (ascii)
            return raw;
        decodedWhileOpen_ = decodedWhileOpen_ || open_;
        return codePage_->Decode(raw, scratch);
    }

    const TCodePage& CodePage() const { return *codePage_; }
    // UTF-8 so far: a later line may still show that the file is not.
    bool Open() const { return open_; }
    // A line outside ASCII was decoded as UTF-8 in a file that is not UTF-8:
    // what was read must be read again in the fallback code page.
    bool Revised() const { return revised_; }

private:
    explicit TFileCodePage(const TCodePage& page) : codePage_(&page), fallback_(&page), open_(false) {}
    void Settle();

    const TCodePage* codePage_;
    const TCodePage* fallback_;
    bool open_;
    bool decodedWhileOpen_ = false;
    bool revised_ = false;
};

// Runs `read(page)`, which reads `input` through `page`, seeing every line
// and decoding those it needs. When the file is revised to its fallback code
// page, the reading, or the conversion error that it raised while the choice
// was open, is set aside, and `read` runs again from the start of the file in
// the fallback. `read` commits nothing while `page.Revised()`.
template <typename Read>
void ReadInFileCodePage(TTextReader& input, const TEnvironment& environment, Read&& read)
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
    input.Rewind();
    TFileCodePage fallback = TFileCodePage::Fixed(environment.FallbackCodePage);
    read(fallback);
}

} // namespace wayfold
