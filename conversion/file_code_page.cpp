#include "conversion/file_code_page.h"

namespace wayfold {

TFileCodePage::TFileCodePage(const TEnvironment& environment)
    : codePage_(environment.ChoosesCodePagePerFile() ? &TCodePage::Utf8() : &environment.FallbackCodePage),
      fallback_(&environment.FallbackCodePage),
      state_(environment.ChoosesCodePagePerFile() ? TState::Undecided : TState::Decided)
{
}

void TFileCodePage::Settle()
{
    codePage_ = fallback_;
    state_ = state_ == TState::DecodedAsUtf8 ? TState::Revised : TState::Decided;
}

void TFileCodePage::SeeRest(TTextReader& input)
{
    TPaddedView raw;
    while (ChoiceOpen() && input.ReadLine(raw))
        See(raw, input.LineIsAscii());
}

// A line outside ASCII, or any line once the file has been revised (which
// ends the lines: an ASCII line never revises it).
bool TDecodedLines::TakeDecoded(TPaddedView& line)
{
    page_.See(raw_, ascii_);
    if (page_.Revised())
        return false;
    line = page_.Decode(raw_, scratch_);
    return true;
}

} // namespace wayfold
