// Hosts whose message boxes answer from a script and record what was shown:
// one for the conversions alone, one for the application.
#pragma once

#include "conversion/conversion_host.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::test {

struct TShown {
    std::string Kind; // "message", "prompt" or "error"
    std::string Caption;
    std::string Text;
};

struct TScript {
    std::deque<bool> Answers; // for prompts, in order; OK when none is left
    std::vector<TShown> Shown;

    void Show(std::string_view kind, std::string_view caption, std::string_view text)
    {
        Shown.push_back({std::string(kind), std::string(caption), std::string(text)});
    }
    bool Answer(std::string_view caption, std::string_view text)
    {
        Show("prompt", caption, text);
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

class TScriptedHost : public TConversionHost, public TScript {
public:
    void ShowMessage(std::string_view text) override { Show("message", "Wayfold", text); }
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override { return Answer(caption, text); }
};

} // namespace wayfold::test
