// The scripted host of the application: the window's options as the user set
// them, and its top-level error report.
#pragma once

#include "app/application_host.h"
#include "scripted_host.h"

namespace wayfold::test {

class TScriptedAppHost : public TApplicationHost, public TScript {
public:
    TOptions CurrentOptions;

    void ShowMessage(std::string_view text) override { Show("message", "Wayfold", text); }
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override { return Answer(caption, text); }
    TConversionOptions Options() const override { return CurrentOptions.ForConversion(); }
    void ShowError(std::string_view message) override { Show("error", "Wayfold", message); }
};

} // namespace wayfold::test
