// The options a conversion is given, as a value, for the whole run.
#pragma once

namespace wayfold {

// How a track log is shown: one line track, or one placemark per position.
enum class TDisplayForm { Line, Point };

struct TConversionOptions {
    bool ShiftTokyoDatum = false; // Tokyo datum → WGS 84
    TDisplayForm Form = TDisplayForm::Line;
    bool FlattenAltitudes = true; // write every altitude as 0 m
    bool WriteTimes = false;      // the positions' times in the KML, where the input has them

    bool operator==(const TConversionOptions&) const = default;
};

} // namespace wayfold
