// Every file enters here, whether dropped on the window or named on the
// command line: an open test, then the conversion that its row in the table
// of formats (app/formats.h) calls for.
#pragma once

#include "app/application_host.h"
#include "app/intake_rules.h"
#include "conversion/input_file.h"
#include "conversion/options.h"
#include "runtime/environment.h"

#include <functional>
#include <string>
#include <vector>

namespace wayfold {

// A ".kml" or ".kmz" file (any case) becomes a POT file, a ".gpx", a ".fit"
// and every other file a KML document; the format's datum notice is shown
// first where the shift is asked for. Anything that cannot be opened for
// reading as a regular file (a name holding a NUL names none) gets the
// can't-open message; a file that `rules` refuse, a message that it must be
// extracted or moved first; a file whose output's name the system reads as
// its own, a message that it was not converted. A document in an encoding
// that cannot be read, a KMZ whose document cannot be taken out, a ".fit"
// that is no FIT file and a file changed while read are refused here with
// their message, and the batch goes on. The other errors travel to the
// caller: ConversionError for a refused number, InOutError for a file
// operation, TConversionStopped for a stop.
TConversionOutcome ConvertFile(const TInputFile& file, const TConversionOptions& options, TApplicationHost& host,
                               const TEnvironment& environment, const TIntakeRules& rules = {});

struct TIntakeResult {
    bool Completed = true;    // false when an error ended the run (and was shown)
    bool AllConverted = true; // every file became a new document
    bool Stopped = false;     // the host asked the run to stop, and it did
};

// Converts the files in order, all with the run's `options`, taken when the
// run began. The first error is shown through the host's error report, and
// the files after it are not converted; nor are they once the host's stop
// level is raised: after a file (AfterFile), or at once (Now), which also
// abandons the file being converted (its earlier output stays, and nothing
// is shown for it, nor for the error of a system call that the stop cut
// short).
TIntakeResult ConvertFiles(const std::vector<TInputFile>& files, const TConversionOptions& options,
                           TApplicationHost& host, const TEnvironment& environment, const TIntakeRules& rules = {});

} // namespace wayfold
