// The scripted host of the application: a run's host and a window's boxes in
// one, with the top-level error report.
#pragma once

#include "app/application_host.h"
#include "scripted_host.h"

namespace wayfold::test {

class TScriptedAppHost : public TApplicationHost, public TMessageBoxes, public TScript {
public:
    void ShowMessage(std::string_view text) override { Show("message", "Wayfold", text); }
    bool ConfirmOkCancel(std::string_view caption, std::string_view text) override { return Answer(caption, text); }
    void ShowError(std::string_view message) override { Show("error", "Wayfold", message); }
};

} // namespace wayfold::test
