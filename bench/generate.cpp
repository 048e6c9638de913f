// Deterministic large inputs for the benchmarks:
//   generate nmea FIXES OUT        GGA, RMC, GSA and GSV per fix (about 250 bytes)
//   generate mixed LINES OUT       RAW and POT lines, alternating
//   generate kml-line POINTS OUT   one line placemark, CR LF, a tuple per line
//   generate kml-placemarks POINTS OUT   a coordinates element per placemark
//   generate kml-one-line POINTS OUT     one line placemark, every tuple on one line
//   generate endless-line MEGABYTES OUT  digits without a line end
//   generate gpx POINTS OUT        a track as a phone app saves one: ele and time per point
//   generate fit RECORDS OUT       an activity as a watch saves one: a record a second with
//                                  position, altitudes, heart rate, cadence, distance and
//                                  speeds; the timer stopped and started every hour
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed-seed generator, so that every run writes the same bytes.
struct TRandom {
    // This default is the only seeding, so each local TRandom starts the same sequence. Adding,
    // removing or reordering a draw shifts the values of all draws after it.
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    unsigned Next()
    {
        // The multiplication and addition are meant to wrap, which unsigned arithmetic defines.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so only the top 31 bits are
        // returned: 0 to 2147483647.
        return static_cast<unsigned>(state >> 33);
    }
    // Dividing by 2^31, one more than the largest draw, keeps the result at 0 or above and below
    // 1.
    double Uniform() { return Next() / 2147483648.0; }
};

// XORs the characters after the leading "$" up to the terminator: "$AB" gives 0x41 ^ 0x42 = 0x03.
// The text must have at least one character and must not yet carry its "*".
int Checksum(const char* sentence)
{
    int sum = 0;
    for (const char* p = sentence + 1; *p; ++p)
        sum ^= static_cast<unsigned char>(*p);
    return sum;
}

void Sentence(std::FILE* out, const char* body) { std::fprintf(out, "%s*%02X\r\n", body, Checksum(body)); }

void Nmea(std::FILE* out, long fixes)
{
    TRandom random;
    double latitude = 35.6, longitude = 139.7, altitude = 40;
    char body[160];
    for (long i = 0; i < fixes; ++i) {
        // The position is a random walk: a draw less 0.5 moves it by at most 0.00005 degrees per
        // fix, so neighbouring fixes stay close as in a real track.
        latitude += (random.Uniform() - 0.5) * 1e-4;
        longitude += (random.Uniform() - 0.5) * 1e-4;
        altitude += (random.Uniform() - 0.5);
        // One fix a second. The clock returns to 00:00:00 after 86400 fixes, while the date in the
        // RMC sentence is constant.
        const long seconds = i % 86400;
        const int hh = static_cast<int>(seconds / 3600), mm = static_cast<int>(seconds / 60 % 60),
                  ss = static_cast<int>(seconds % 60);
        // Degrees and minutes share one number: 35.6 becomes 35 * 100 + 0.6 * 60 = 3536, printed
        // as 3536.00000. The hemisphere letters are fixed to N and E, so this holds for positive
        // coordinates.
        const double latField = static_cast<int>(latitude) * 100 + (latitude - static_cast<int>(latitude)) * 60;
        const double lonField = static_cast<int>(longitude) * 100 + (longitude - static_cast<int>(longitude)) * 60;
        std::snprintf(body, sizeof body, "$GPGGA,%02d%02d%02d.00,%010.5f,N,%011.5f,E,1,08,0.9,%.1f,M,39.4,M,,", hh, mm,
                      ss, latField, lonField, altitude);
        Sentence(out, body);
        std::snprintf(body, sizeof body, "$GPRMC,%02d%02d%02d.00,A,%010.5f,N,%011.5f,E,0.5,54.7,151226,,,A", hh, mm, ss,
                      latField, lonField);
        Sentence(out, body);
        Sentence(out, "$GPGSA,A,3,04,05,09,12,24,25,29,31,,,,,1.8,0.9,1.5");
        // This draw belongs to the same sequence as the walk, so dropping it would change the
        // positions of all later fixes.
        std::snprintf(body, sizeof body, "$GPGSV,2,1,08,04,%02u,120,42,05,31,290,38,09,12,045,35,12,65,180,44",
                      random.Next() % 90);
        Sentence(out, body);
    }
}

void Mixed(std::FILE* out, long lines)
{
    TRandom random;
    for (long i = 0; i < lines; ++i) {
        // Separate initializers fix the order of the two draws. All digits of a line come from
        // this pair: a = 123456 gives 353456.56 in a RAW line, and 35'36'17'6 in a POT line.
        const unsigned a = random.Next() % 600000, b = random.Next() % 600000;
        if (i % 2 == 0)
            std::fprintf(out, "RAW %ld 1 2 35%04u.%02u 139%04u.%02u 12.5 8\r\n", i, a % 6000, a % 100, b % 6000,
                         b % 100);
        else
            std::fprintf(out, "ORD=POI/tex=%ld/ido=35'%02u'%02u'%u'/kei=139'%02u'%02u'%u'/altitude=%u.5\r\n", i, a % 60,
                         a / 60 % 60, a % 10, b % 60, b / 60 % 60, b % 10, b % 3000);
    }
}

void KmlLine(std::FILE* out, long points)
{
    TRandom random;
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "<Document><Placemark><name>track</name><LineString>\r\n<coordinates>\r\n",
        out);
    // Points are scattered over a one-degree square instead of following a walk, and longitude
    // comes first, as KML orders a tuple.
    for (long i = 0; i < points; ++i)
        std::fprintf(out, "        %.8f,%.8f,%.1f\r\n", 139 + random.Uniform(), 35 + random.Uniform(),
                     random.Uniform() * 3000);
    std::fputs("</coordinates>\r\n</LineString></Placemark></Document></kml>\r\n", out);
}

// As Google Earth saves a path: the whole coordinates element on one line.
void KmlOneLine(std::FILE* out, long points)
{
    TRandom random;
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "<Document><Placemark><name>track</name><LineString><coordinates>",
        out);
    // A space ends each tuple, the last one too, so the line grows with the number of points.
    for (long i = 0; i < points; ++i)
        std::fprintf(out, "%.8f,%.8f,%.1f ", 139 + random.Uniform(), 35 + random.Uniform(), random.Uniform() * 3000);
    std::fputs("</coordinates></LineString></Placemark></Document></kml>\r\n", out);
}

// A file dropped by mistake: one line that never ends.
void EndlessLine(std::FILE* out, long megabytes)
{
    // One block of 2^20 bytes is built once and written repeatedly, so memory use does not grow
    // with the requested size.
    const std::string block(1 << 20, '7');
    for (long i = 0; i < megabytes; ++i)
        std::fwrite(block.data(), 1, block.size(), out);
}

void KmlPlacemarks(std::FILE* out, long points)
{
    TRandom random;
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml "
        "xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n",
        out);
    for (long i = 0; i < points; ++i)
        std::fprintf(
            out, "<Placemark><name>%ld</name><Point><coordinates>%.8f,%.8f,%.1f</coordinates></Point></Placemark>\r\n",
            i + 1, 139 + random.Uniform(), 35 + random.Uniform(), random.Uniform() * 3000);
    std::fputs("</Document></kml>\r\n", out);
}

void Gpx(std::FILE* out, long points)
{
    TRandom random;
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <trk>\n    <name>track</name>\n    <trkseg>\n",
        out);
    // The time is derived from the index, one second per point: 3661 gives 01:01:01. After 86400
    // points it starts again on the same date.
    for (long i = 0; i < points; ++i)
        std::fprintf(out,
                     "      <trkpt lat=\"%.8f\" lon=\"%.8f\">\n        <ele>%.1f</ele>\n"
                     "        <time>2024-05-01T%02ld:%02ld:%02ldZ</time>\n      </trkpt>\n",
                     35 + random.Uniform(), 139 + random.Uniform(), random.Uniform() * 3000, i / 3600 % 24, i / 60 % 60,
                     i % 60);
    std::fputs("    </trkseg>\n  </trk>\n</gpx>\n", out);
}

// Bitwise CRC-16, lowest bit first. The caller passes the value so far, so a checksum can run on
// over several strings; a new one starts from 0.
std::uint16_t FitCrc(std::uint16_t crc, const std::string& bytes)
{
    for (const char c : bytes) {
        // Without the cast, a negative char would be sign-extended and also flip the upper byte of
        // the checksum.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Appends the lowest `size` bytes, least significant first: 2132 (0x0854) in two bytes becomes 54
// 08. Higher bytes are dropped.
void PutLittle(std::string& out, unsigned long long value, int size)
{
    for (int i = 0; i < size; ++i)
        out += static_cast<char>(value >> 8 * i & 0xFF);
}

void Fit(std::FILE* out, long records)
{
    TRandom random;
    // Everything is collected in memory first, because the header written before it needs its
    // length and the closing checksum covers it. The definitions must precede the messages that
    // use them. Their lengths are given explicitly since they contain zero bytes, at which a plain
    // C string would end.
    std::string data;
    // file_id (0): type 4, an activity.
    data += std::string("\x40\x00\x00\x00\x00\x01\x00\x01\x00", 9);
    data += std::string("\x00\x04", 2);
    // record (20): timestamp, position_lat, position_long, altitude, heart_rate, cadence,
    // distance, speed, enhanced_altitude, enhanced_speed, temperature; event (21).
    const unsigned char record[] = {0x41, 0,    0, 20,   0,    11, 253,  4,  0x86, 0,    4,  0x85, 1,
                                    4,    0x85, 2, 2,    0x84, 3,  1,    2,  4,    1,    2,  5,    4,
                                    0x86, 6,    2, 0x84, 78,   4,  0x86, 73, 4,    0x86, 13, 1,    1};
    // The PutLittle calls in the loop must match this definition in order and size: 31 bytes of
    // fields after the one-byte message header.
    data.append(reinterpret_cast<const char*>(record), sizeof record);
    data += std::string("\x42\x00\x00\x15\x00\x03\xFD\x04\x86\x00\x01\x00\x01\x01\x00", 15);
    const unsigned long long start = 1000000000;
    double latitude = 35.6, longitude = 139.7, altitude = 40, distance = 0;
    for (long i = 0; i < records; ++i) {
        latitude += (random.Uniform() - 0.5) * 1e-4;
        longitude += (random.Uniform() - 0.5) * 1e-4;
        altitude += random.Uniform() - 0.5;
        distance += 3;
        // The test for i > 0 keeps the pair away from the first record. Both events carry the time
        // of the record that follows them.
        if (i % 3600 == 0 && i > 0) { // timer stop_all, then start
            data += '\x02';
            PutLittle(data, start + i, 4);
            data += std::string("\x00\x04", 2);
            data += '\x02';
            PutLittle(data, start + i, 4);
            data += std::string("\x00\x00", 2);
        }
        data += '\x01';
        PutLittle(data, start + i, 4);
        // Degrees become units of 180 / 2^31: 35.6 is stored as 424724543. Going through int gives
        // a negative angle its two's complement bits; converting a negative double straight to
        // unsigned is undefined.
        PutLittle(data, static_cast<unsigned>(static_cast<int>(latitude * 2147483648.0 / 180)), 4);
        PutLittle(data, static_cast<unsigned>(static_cast<int>(longitude * 2147483648.0 / 180)), 4);
        // Fifths of a metre above -500: 40 m becomes 2700. The same number fills the two-byte
        // altitude and the four-byte enhanced one, so the two agree.
        const unsigned long long stored = static_cast<unsigned long long>((altitude + 500) * 5);
        PutLittle(data, stored, 2);
        PutLittle(data, 120 + random.Next() % 60, 1);
        PutLittle(data, 80 + random.Next() % 20, 1);
        // Stored in hundredths, so the 3 m added per record count as 300. The constant speed of
        // 3000 thousandths matches them at one record a second.
        PutLittle(data, static_cast<unsigned long long>(distance * 100), 4);
        PutLittle(data, 3000, 2);
        PutLittle(data, stored, 4);
        PutLittle(data, 3000, 4);
        PutLittle(data, 20, 1);
    }
    std::string header;
    // The header's own length, 14: two single bytes, two for the profile, four for the data size,
    // four for the tag and two for the checksum.
    header += '\x0E';
    header += '\x20';
    PutLittle(header, 2132, 2);
    PutLittle(header, data.size(), 4);
    header += ".FIT";
    // The checksum is computed before PutLittle appends to the same string, so it covers just the
    // first 12 bytes.
    PutLittle(header, FitCrc(0, header), 2);
    std::string crc;
    // The closing checksum runs over the complete header, its own checksum included, and then the
    // data.
    PutLittle(crc, FitCrc(FitCrc(0, header), data), 2);
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(data.data(), 1, data.size(), out);
    std::fwrite(crc.data(), 1, crc.size(), out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: %s nmea|mixed|kml-line|kml-placemarks|kml-one-line|endless-line|gpx|fit COUNT OUT\n",
                     argv[0]);
        return 2;
    }
    // Binary mode keeps the line ends and the FIT bytes as written on systems whose text mode
    // translates them.
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    // Text that is not a number gives 0. The loops then run no times, which leaves the XML kinds
    // with just their opening and closing tags.
    const long count = std::atol(argv[2]);
    const std::string kind = argv[1];
    if (kind == "nmea")
        Nmea(out, count);
    else if (kind == "mixed")
        Mixed(out, count);
    else if (kind == "kml-line")
        KmlLine(out, count);
    else if (kind == "kml-placemarks")
        KmlPlacemarks(out, count);
    else if (kind == "kml-one-line")
        KmlOneLine(out, count);
    else if (kind == "endless-line")
        EndlessLine(out, count);
    else if (kind == "gpx")
        Gpx(out, count);
    else if (kind == "fit")
        Fit(out, count);
    else
        return 2;
    // Buffered output may reach the disk only here, so a failed last flush has to show in the exit
    // status.
    return std::fclose(out) == 0 ? 0 : 1;
}
