#include "conversion/file_code_page.h"

namespace wayfold {

TFileCodePage::TFileCodePage(const TEnvironment& environment)
    : codePage_(environment.ChoosesCodePagePerFile() ? &TCodePage::Utf8() : &environment.FallbackCodePage),
      fallback_(&environment.FallbackCodePage), open_(environment.ChoosesCodePagePerFile())
{
}

void TFileCodePage::Settle()
{
    open_ = false;
    codePage_ = fallback_;
    revised_ = decodedWhileOpen_;
}

void TFileCodePage::SeeRest(TTextReader& input)
{
    std::string_view raw;
    while (open_ && input.ReadLine(raw))
        See(raw, input.LineIsAscii());
}

} // namespace wayfold
