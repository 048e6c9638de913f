// The POT waypoint file: a header line and one "ORD=POI" record per
// coordinate tuple, named by its number.
#pragma once

#include "kml2pot/kml_scanner.h"
#include "runtime/environment.h"
#include "runtime/output_file.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace wayfold {

inline constexpr std::string_view kPotHeader = "DAT=WGS84/WGS84/0.000/0.00000000/0/0/0";

// The time of day as the records carry it, "hh:mm:ss" with the locale's
// separator (ASCII), formatted once per second however many records share it.
// The clock is read for every 256th record only: they are written in far
// less than a second, and a reading costs a system call on Windows.
class TClockText {
public:
    explicit TClockText(const TEnvironment& environment) : environment_(environment) {}
    const std::string& Now(); // kLength characters
    static constexpr std::size_t kLength = 8;

private:
    static constexpr unsigned kRecordsPerReading = 256;

    const TEnvironment& environment_;
    std::time_t last_ = 0;
    unsigned untilReading_ = 0;
    std::string text_;
};

// A count from 0 kept as its decimal text, so that counting on costs a digit
// or two instead of a conversion.
class TCountText {
public:
    void Increment();
    // Writes the text at `out`, which has room for kMaxLength characters.
    char* Write(char* out) const;
    static constexpr std::size_t kMaxLength = 24;

private:
    char digits_[kMaxLength] = {'0'}; // [0, length_): the count, most significant digit first
    std::size_t length_ = 1;
};

// One "ORD=POI" line per point, straight into the output's buffer, numbered
// from 1; a rollback takes back the records since the last commit.
class TPotRecordWriter : public TKmlPointSink {
public:
    TPotRecordWriter(TOutputFile& output, const TEnvironment& environment, bool withTime);

    void Add(const TKmlPoint& point) override;
    void Commit() override;
    void Rollback() override;
    // Whether a record has been confirmed.
    bool Committed() const { return committedAny_; }

private:
    static char* Append(char* out, std::string_view text);

    TOutputFile& output_;
    TClockText clock_;
    bool withTime_;
    TCountText number_; // of the last record written
    std::uint64_t committedSize_ = 0;
    TCountText committedNumber_;
    bool any_ = false; // a record since the start
    bool committedAny_ = false;
};

} // namespace wayfold
