// The zip container on the fuzzer's bytes, as a KMZ's archive: its first
// entry taken out in blocks of any size (the first byte chooses it) must
// be what it is in blocks of the usual size, the same refusal included; and
// the whole conversion of the bytes as a ".kmz" must end cleanly.
#include "fuzz_support.h"
#include "conversion/refusal.h"
#include "kml2pot/conversion_run.h"
#include "runtime/errors.h"
#include "zip/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace wayfold;

// The first entry's bytes, or the refusal's number after "refused ".
std::string Extract(TReadFile& archive, std::size_t block)
{
    std::string bytes;
    try {
        std::optional<TZipEntry> entry;
        ListZipEntries(archive,
                       [&](const TZipEntry& listed) {
                           entry = listed;
                           return false;
                       },
                       {});
        if (!entry)
            return "no entry";
        ExtractZipEntry(
            archive, *entry, [&](std::string_view piece) { bytes.append(piece); }, {}, block);
    } catch (const TZipRefusal& refusal) {
        return "refused " + std::to_string(static_cast<int>(refusal.Kind));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input = fuzz::ScratchFolder() + "/walk.kmz";
    fuzz::WriteBytes(input, data + 1, size - 1);
    TReadFile archive(input);
    const std::size_t block = 1 + data[0] % 61;
    const std::string whole = Extract(archive, kZipBlockSize);
    const std::string pieces = Extract(archive, block);
    if (whole != pieces) {
        std::fprintf(stderr, "in blocks of %zu: %zu bytes (%.20s); in the usual blocks: %zu bytes (%.20s)\n", block,
                     pieces.size(), pieces.c_str(), whole.size(), whole.c_str());
        std::abort();
    }

    fuzz::TSilentHost host;
    TConversionOptions options;
    TEnvironment environment;
    environment.FallbackCodePage = TCodePage::Named("CP932");
    try {
        ConvertAs(kKmzToPot, input, options, host, environment);
    } catch (const ConversionError&) {
    } catch (const TRefusal&) { // a damaged archive, an encoding the program cannot read: the file is skipped
    } catch (const InOutError&) {
        std::abort(); // the scratch folder is always writable
    }
    ::unlink((fuzz::ScratchFolder() + "/walk.pot").c_str());
    return 0;
}
