// The FIT reader on the fuzzer's bytes, taken whole as a file (so that real
// files seed it): fed in blocks of any size (its last byte chooses it) it
// must give what it gives in one block, the same damage included; and the
// whole conversion of the bytes as a ".fit", in both forms and with
// altitudes kept or flattened, must end cleanly.
#include "fuzz_support.h"
#include "fit2kml/conversion_run.h"
#include "fit2kml/fit_reader.h"
#include "runtime/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace wayfold;

struct TEvent {
    TFitPoint Point;
    std::string Name;
    bool Stop = false;
};

class TRecorder : public TFitSink {
public:
    void Add(const TFitPoint& point) override
    {
        Events.push_back({point, std::string(point.Name)});
        Events.back().Point.Name = {};
    }
    void StopTimer() override { Events.push_back({{}, {}, true}); }
    std::vector<TEvent> Events;
};

struct TRead {
    std::vector<TEvent> Events;
    bool IsFit;
    TFitDamage Damage;
};

TRead Read(std::string_view bytes, std::size_t block)
{
    TRecorder recorder;
    TFitReader reader(recorder);
    for (std::size_t at = 0; at < bytes.size(); at += block)
        if (!reader.Feed(bytes.substr(at, block)))
            break;
    reader.Finish();
    return {std::move(recorder.Events), reader.IsFit(), reader.Damage()};
}

bool Same(const TEvent& a, const TEvent& b)
{
    const TFitPoint &p = a.Point, &q = b.Point;
    return a.Stop == b.Stop && a.Name == b.Name && p.Kind == q.Kind && p.HasAltitude == q.HasAltitude
        && p.HasTime == q.HasTime && p.Time == q.Time && std::memcmp(&p.Latitude, &q.Latitude, sizeof(double)) == 0
        && std::memcmp(&p.Longitude, &q.Longitude, sizeof(double)) == 0
        && std::memcmp(&p.Altitude, &q.Altitude, sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::uint8_t choice = data[size - 1];
    const std::size_t block = 1 + choice % 61;
    const TRead whole = Read(bytes, bytes.size());
    const TRead pieces = Read(bytes, block);
    if (whole.IsFit != pieces.IsFit || whole.Damage != pieces.Damage || whole.Events.size() != pieces.Events.size()) {
        std::fprintf(stderr, "in blocks of %zu: %s, damage %d, %zu events; whole: %s, damage %d, %zu events\n", block,
                     pieces.IsFit ? "FIT" : "no FIT", static_cast<int>(pieces.Damage), pieces.Events.size(),
                     whole.IsFit ? "FIT" : "no FIT", static_cast<int>(whole.Damage), whole.Events.size());
        std::abort();
    }
    for (std::size_t i = 0; i < whole.Events.size(); ++i)
        if (!Same(whole.Events[i], pieces.Events[i])) {
            std::fprintf(stderr, "event %zu differs in blocks of %zu\n", i, block);
            std::abort();
        }

    const std::string input = fuzz::ScratchFolder() + "/ride.fit";
    fuzz::WriteBytes(input, data, size);
    fuzz::TSilentHost host;
    TConversionOptions options;
    options.Form = (choice & 0x40) ? TDisplayForm::Point : TDisplayForm::Line;
    options.FlattenAltitudes = choice & 0x80;
    TEnvironment environment;
    try {
        ConvertFitToKml(input, options, host, environment);
    } catch (const InOutError&) {
        std::abort(); // the scratch folder is always writable
    }
    ::unlink((fuzz::ScratchFolder() + "/ride.kml").c_str());
    return 0;
}
