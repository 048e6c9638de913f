// The KML scanner on the fuzzer's bytes: read from a file (with its replays
// through a second reader) it must give what it gives on the same text in memory.
#include "fuzz_support.h"
#include "kml2pot/kml_scanner.h"
#include "runtime/errors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wayfold;
    std::string scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The file is read up to a 0x1A, as text files are.
    const std::string_view text = RepairUtf8(bytes.substr(0, bytes.find('\x1A')), scratch);

    std::vector<TKmlPoint> fromText, fromFile;
    std::string textError = "none", fileError = "none";
    try {
        fromText = ScanKmlText(text);
    } catch (const ConversionError& error) {
        textError = error.what();
    }

    const std::string path = fuzz::ScratchFolder() + "/scan.kml";
    fuzz::WriteBytes(path, data, size);
    try {
        fromFile = ScanKmlCoordinates(path, TCodePage::Named("UTF-8"));
    } catch (const ConversionError& error) {
        fileError = error.what();
    }
    if (textError != fileError || fromText.size() != fromFile.size())
        std::abort();
    for (std::size_t i = 0; i < fromText.size(); ++i)
        if (std::memcmp(&fromText[i], &fromFile[i], sizeof(TKmlPoint)) != 0)
            std::abort();
    return 0;
}
