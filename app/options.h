// The window's three options as the user sets them and the settings file
// keeps them, and what they mean to the conversions.
#pragma once

#include "conversion/conversion_host.h"

namespace wayfold {

struct TOptions {
    bool ShiftTokyoDatum = false; // from the Tokyo datum to the world datum
    int StyleIndex = 0;           // the selected display form item: 0 "線", 1 "点", -1 none
    bool FlattenAltitudes = true; // write every altitude as 0 m
};

// Item 0 of the display form is the line form; any other index, -1 (none
// selected) included, the point form.
inline TConversionOptions ConversionOptionsOf(const TOptions& options)
{
    return {options.ShiftTokyoDatum, options.StyleIndex == 0 ? TDisplayForm::Line : TDisplayForm::Point,
            options.FlattenAltitudes};
}

} // namespace wayfold
