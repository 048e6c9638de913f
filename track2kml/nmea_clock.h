// The times of an NMEA log's positions. RMC and GGK sentences carry a date
// and a time of day (UTC); GGA and GNS only a time of day, dated by the last
// date seen and stepping to the next day where the time of day goes back
// across midnight. Positions before the first date are dated by it, counted
// back across each midnight between them (found by the pre-scan).
#pragma once

#include "kml/track_time.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace wayfold {

// A time of day read from "hhmmss" or "hhmmss.ss…"; none for anything else
// (25:61:00, letters, fewer digits).
struct TTimeOfDay {
    int Seconds = 0; // since midnight
    std::string_view Fraction;
    std::string_view Text; // the whole field
};
std::optional<TTimeOfDay> ReadTimeOfDay(std::string_view field);
// Days since 1970-01-01 of "ddmmyy" (or "mmddyy"); the years 80 to 99 are
// 1980 to 1999, the others 2000 to 2079. None for a day that does not exist.
std::optional<std::int64_t> ReadNmeaDate(std::string_view field, bool monthFirst);

class TNmeaClock {
public:
    // `firstDay`: the day the log's first time of day falls on.
    explicit TNmeaClock(std::optional<std::int64_t> firstDay) : day_(firstDay) {}

    // One sentence's time of day and date, either of them empty where the
    // sentence has none: the time of its position, if it can be told.
    std::optional<TTrackTime> Step(std::string_view timeField, std::string_view dateField, bool monthFirst)
    {
        return Step(ReadTimeOfDay(timeField), dateField, monthFirst);
    }
    std::optional<TTrackTime> Step(const std::optional<TTimeOfDay>& time, std::string_view dateField, bool monthFirst);

    // Whether the date of a sentence at `timeField` can tell anything new: a
    // sentence within a minute after the last, with no midnight between it
    // and the last date read, falls on the day already known. (A GGA log's
    // RMC sentences are then read no further than their time.)
    bool WantsDate(const std::optional<TTimeOfDay>& time) const;
    // Whether `timeField` is written as the last time read, on a day known
    // with no midnight since its date: the same fix, which can tell nothing new.
    bool SameFixOnTheKnownDay(std::string_view timeField) const
    {
        return day_ && !crossedSinceDate_ && timeField.size() == lastTimeLength_ && timeField.size() <= sizeof lastTime_
            && std::memcmp(timeField.data(), lastTime_, timeField.size()) == 0;
    }

    // Whether a time of day `now` after `before` has crossed midnight: it went
    // back by more than half a day (a receiver that repeats or goes back a
    // few seconds has not).
    static bool CrossesMidnight(int before, int now) { return before >= 0 && now < before - 43200; }

private:
    std::optional<std::int64_t> Date(std::string_view field, bool monthFirst);

    std::optional<std::int64_t> day_;
    int lastSecond_ = -1;
    bool crossedSinceDate_ = false;
    char lastTime_[16] = {}; // the last time field read, as written (a longer one is not kept)
    std::size_t lastTimeLength_ = sizeof lastTime_ + 1;
    // The last date field read and its day: most logs repeat it all day.
    char lastDate_[6] = {};
    bool monthFirst_ = false;
    std::optional<std::int64_t> lastDay_;
};

// What the pre-scan learns: the first date of the log, counted back to the
// day of its first time of day.
class TFirstDateSearch {
public:
    // Returns true once the first date is found.
    bool Step(std::string_view timeField, std::string_view dateField, bool monthFirst);
    std::optional<std::int64_t> FirstDay() const { return firstDay_; }

private:
    int lastSecond_ = -1;
    std::int64_t midnights_ = 0;
    std::optional<std::int64_t> firstDay_;
};

} // namespace wayfold
