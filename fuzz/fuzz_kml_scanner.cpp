// The KML scanner on the fuzzer's bytes: fed in pieces of any length (the
// last byte chooses it, so that a seed document keeps its start) it must
// give what it gives on the whole text, the same error included; and the
// whole conversion of the bytes as a file, through the conversion frame,
// must end cleanly and, for a plain ASCII document, write a record for each
// point of the whole text.
#include "fuzz_support.h"
#include "conversion/xml_encoding.h"
#include "kml2pot/conversion_run.h"
#include "kml2pot/kml_scanner.h"
#include "runtime/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace wayfold;

std::string Scan(std::string_view text, std::size_t piece, std::vector<TKmlPoint>& points)
{
    std::string error = "none";
    try {
        points = ScanKmlText(text, piece);
    } catch (const ConversionError& raised) {
        error = raised.what();
    }
    return error;
}

// Bytes whose reading no code page, encoding or end-of-file byte changes.
bool IsPlainAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c != '\x1A' && c != '\0' && static_cast<unsigned char>(c) < 0x80; })
        && text.find("encoding") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[size - 1];
    const std::string_view text(reinterpret_cast<const char*>(data), size - 1);
    std::vector<TKmlPoint> whole, pieces;
    const std::string wholeError = Scan(text, 0, whole);
    const std::string piecesError = Scan(text, 1 + choice % 13, pieces);
    if (wholeError != piecesError || whole.size() != pieces.size()) {
        std::fprintf(stderr, "in pieces of %d: \"%s\", %zu points; whole: \"%s\", %zu points\n", 1 + choice % 13,
                     piecesError.c_str(), pieces.size(), wholeError.c_str(), whole.size());
        std::abort();
    }
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (std::memcmp(&whole[i], &pieces[i], sizeof(TKmlPoint)) != 0) {
            std::fprintf(stderr, "point %zu differs in pieces of %d\n", i, 1 + choice % 13);
            std::abort();
        }

    const std::string input = fuzz::ScratchFolder() + "/document.kml";
    const std::string output = fuzz::ScratchFolder() + "/document.pot";
    fuzz::WriteBytes(input, data, size - 1);
    fuzz::TSilentHost host;
    TConversionOptions options;
    options.Form = (choice & 1) ? TDisplayForm::Point : TDisplayForm::Line;
    TEnvironment environment;
    environment.FallbackCodePage = TCodePage::Named("CP932");
    std::string converted = "none";
    TConversionOutcome outcome = TConversionOutcome::NoData;
    try {
        outcome = ConvertKmlToPot(input, options, host, environment);
    } catch (const ConversionError& raised) {
        converted = raised.what();
    } catch (const TUnreadableEncoding&) { // a declaration the program cannot read: the file is skipped
        converted = "encoding";
    } catch (const InOutError&) {
        std::abort(); // the scratch folder is always writable
    }
    if (IsPlainAscii(text)) {
        std::size_t records = 0;
        if (outcome == TConversionOutcome::Converted) {
            std::ifstream pot(output, std::ios::binary);
            const std::string written{std::istreambuf_iterator<char>(pot), {}};
            records = std::count(written.begin(), written.end(), '\n') - 1; // after the header
        }
        if (converted != wholeError || records != whole.size()) {
            std::fprintf(stderr, "converted: \"%s\", %zu records; scanned whole: \"%s\", %zu points\n",
                         converted.c_str(), records, wholeError.c_str(), whole.size());
            std::abort();
        }
    }
    ::unlink(output.c_str());
    return 0;
}
