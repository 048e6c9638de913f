// What the record readers need to know of the file besides the line.
#pragma once

namespace wayfold {

class TNmeaClock;

struct TRecordContext {
    bool HasGgaOrGns = false;    // RMC is read only without them
    char DecimalSeparator = '.'; // the user's, for RAW and CSV numbers
    bool CsvTable = false;       // the file began with the CSV header
    bool LineIsAscii = false;    // the line being read is all ASCII, as its reader found
    TNmeaClock* Clock = nullptr; // with times only: dates the NMEA positions
};

} // namespace wayfold
