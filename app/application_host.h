#pragma once

#include "app/options.h"
#include "conversion/conversion_host.h"

#include <string_view>

namespace wayfold {

// The conversions' host, plus the application's top-level error report and
// the options as the user set them, which the intake reads at each file.
class TApplicationHost : public TConversionHost {
public:
    virtual TConversionOptions Options() const = 0;
    // An error box with the error's own message.
    virtual void ShowError(std::string_view message) = 0;
};

} // namespace wayfold
