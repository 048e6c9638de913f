// The hot functions on their own: line reading, the NMEA reader, number
// reading, the fixed-point and POT angle formatters and the KML scanner.
#include "geo/angles.h"
#include "kml2pot/kml_scanner.h"
#include "kml2pot/pot_writer.h"
#include "runtime/fixed_format.h"
#include "runtime/numbers.h"
#include "runtime/text_reader.h"
#include "track2kml/nmea_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void LineReader(benchmark::State& state)
{
    char path[] = "/tmp/wayfold-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    std::string line = "$GPGGA,123519.00,3540.12345,N,13940.12345,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += line;
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        state.SkipWithError("write failed");
    ::close(fd);
    wayfold::TTextReader reader(path);
    for (auto _ : state) {
        reader.Rewind();
        wayfold::TPaddedView text;
        std::size_t lines = 0;
        while (reader.ReadLine(text))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
    ::unlink(path);
}
BENCHMARK(LineReader);

void ReadNmeaSentence(benchmark::State& state)
{
    const wayfold::TLineCopy copy("$GPGGA,123519.00,3540.12345,N,13940.12345,E,1,08,0.9,545.4,M,46.9,M,,*47");
    const wayfold::TPaddedView line = copy;
    wayfold::TRecordPoint point;
    for (auto _ : state) {
        point.ResetForLine();
        wayfold::ReadNmeaSentence(line, {.HasGgaOrGns = true, .LineIsAscii = true}, point);
        benchmark::DoNotOptimize(point.Latitude);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ReadNmeaSentence);

// Reads the numbers in turn, over and over, as `read` does.
template <std::size_t Count, typename Read>
void ReadInTurn(benchmark::State& state, const wayfold::TPaddedView (&numbers)[Count], Read read)
{
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(numbers[next]));
        next = next == Count - 1 ? 0 : next + 1;
    }
}

// The numbers of a KML tuple and of an NMEA fix, as the readers meet them:
// with the rest of their line after them.
const wayfold::TLineCopy kKmlLine("        139.70221807,35.66602262,526.4\n        139.39392220,35.21");
const wayfold::TLineCopy kNmeaLine("$GPGGA,000000.00,3535.99805,N,13942.00100,E,1,08,0.9,40.2,M,39.4,M,,*54");
const wayfold::TPaddedView kKml = kKmlLine;
const wayfold::TPaddedView kNmea = kNmeaLine;
const wayfold::TPaddedView kFieldsInLine[] = {kKml.substr(8, 12),   kKml.substr(21, 11),  kKml.substr(33, 5),
                                              kNmea.substr(17, 10), kNmea.substr(30, 11), kNmea.substr(53, 4)};

// The fast tier a word at a time, falling back to from_chars.
void ParseRealInLine(benchmark::State& state)
{
    ReadInTurn(state, kFieldsInLine, [](wayfold::TPaddedView field) { return wayfold::ParseRealInLine(field); });
}
BENCHMARK(ParseRealInLine);

// from_chars (libstdc++'s fast_float) alone, after the spelling's check.
void ParseRealByFromChars(benchmark::State& state)
{
    ReadInTurn(state, kFieldsInLine, [](wayfold::TPaddedView field) { return wayfold::ParseReal(field); });
}
BENCHMARK(ParseRealByFromChars);

void FormatFixed(benchmark::State& state)
{
    char text[wayfold::kMaxFixedLength];
    double value = 139.123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wayfold::FormatFixed(text, value, 8));
        value += 1e-7;
    }
}
BENCHMARK(FormatFixed);

void FormatPotAngle(benchmark::State& state)
{
    char text[2 * wayfold::kMaxFixedLength];
    double value = 35.66602262;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wayfold::FormatPotAngle(text, value));
        value += 1e-7;
    }
}
BENCHMARK(FormatPotAngle);

void KmlScannerFeed(benchmark::State& state)
{
    std::string text = "<coordinates>\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "        139.12345678,35.12345678,1234.5\r\n";
    text += "</coordinates>\r\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(wayfold::ScanKmlText(text).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(KmlScannerFeed);

} // namespace
