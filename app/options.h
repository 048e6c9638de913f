// The window's four options as the user sets them and the settings file
// keeps them, and what they mean to the conversions.
#pragma once

#include "conversion/options.h"

#include <optional>

namespace wayfold {

struct TOptions {
    TConversionOptions Conversion;
    // The display form's group may show no item selected (a settings file
    // can ask for that); the conversions then draw points.
    bool NoFormSelected = false;

    // The display form's item selected, if any.
    std::optional<TDisplayForm> SelectedForm() const
    {
        return NoFormSelected ? std::nullopt : std::optional(Conversion.Form);
    }
    void SelectForm(std::optional<TDisplayForm> form)
    {
        NoFormSelected = !form;
        Conversion.Form = form.value_or(TDisplayForm::Point);
    }

    // What each file is converted with.
    TConversionOptions ForConversion() const
    {
        TConversionOptions options = Conversion;
        if (NoFormSelected)
            options.Form = TDisplayForm::Point;
        return options;
    }

    bool operator==(const TOptions&) const = default;
};

} // namespace wayfold
