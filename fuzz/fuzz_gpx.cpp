// The GPX reader on the fuzzer's bytes: fed in pieces of any length (the
// first byte chooses it) it must give what it gives on the whole text, the
// same error included; and the whole conversion of the bytes as a file, in
// both forms and with altitudes kept or flattened, must end cleanly.
#include "fuzz_support.h"
#include "conversion/refusal.h"
#include "gpx2kml/conversion_run.h"
#include "gpx2kml/gpx_scanner.h"
#include "runtime/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using namespace wayfold;

std::string Scan(std::string_view text, std::size_t piece, std::vector<TGpxPosition>& points)
{
    TGpxPositionList list;
    std::string error = "none";
    try {
        TGpxScanner scanner(list);
        for (std::size_t at = 0; at < text.size(); at += piece)
            scanner.Feed(TLineCopy(text.substr(at, piece)));
    } catch (const ConversionError& raised) {
        error = raised.what();
    }
    points = std::move(list.Points);
    return error;
}

bool Same(const TGpxPosition& a, const TGpxPosition& b)
{
    return std::memcmp(&a.Latitude, &b.Latitude, sizeof(double)) == 0
        && std::memcmp(&a.Longitude, &b.Longitude, sizeof(double)) == 0
        && std::memcmp(&a.Altitude, &b.Altitude, sizeof(double)) == 0 && a.Name == b.Name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<TGpxPosition> whole, pieces;
    const std::string wholeError = Scan(text, text.size() + 1, whole);
    const std::string piecesError = Scan(text, 1 + data[0] % 13, pieces);
    if (wholeError != piecesError || whole.size() != pieces.size()) {
        std::fprintf(stderr, "in pieces of %d: \"%s\", %zu points; whole: \"%s\", %zu points\n", 1 + data[0] % 13,
                     piecesError.c_str(), pieces.size(), wholeError.c_str(), whole.size());
        std::abort();
    }
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (!Same(whole[i], pieces[i])) {
            std::fprintf(stderr, "point %zu differs in pieces of %d\n", i, 1 + data[0] % 13);
            std::abort();
        }

    const std::string input = fuzz::ScratchFolder() + "/track.gpx";
    fuzz::WriteBytes(input, data + 1, size - 1);
    fuzz::TSilentHost host;
    TConversionOptions options;
    options.Form = (data[0] & 1) ? TDisplayForm::Point : TDisplayForm::Line;
    options.FlattenAltitudes = data[0] & 2;
    TEnvironment environment;
    environment.FallbackCodePage = TCodePage::Named("CP932");
    try {
        ConvertAs(kGpxToKml, input, options, host, environment);
    } catch (const ConversionError&) {
    } catch (const TRefusal&) { // a declaration the program cannot read: the file is skipped
    } catch (const InOutError&) {
        std::abort(); // the scratch folder is always writable
    }
    ::unlink((fuzz::ScratchFolder() + "/track.kml").c_str());
    return 0;
}
