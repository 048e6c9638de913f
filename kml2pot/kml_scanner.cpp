#include "kml2pot/kml_scanner.h"

#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/text_reader.h"

namespace wayfold {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Tokens of 5 UTF-16 code units or fewer are passed over.
bool IsLongEnough(std::string_view token)
{
    if (token.size() <= 5)
        return false;
    return token.size() > 15 || Utf16Length(token) > 5; // 16 bytes hold at least 6 units
}

std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

} // namespace

void SplitCoordinateTuple(std::string_view token, double& longitude, double& latitude,
                          double& altitude)
{
    const std::string_view tuple = TrimControls(token);
    double* const holders[] = {&longitude, &latitude, &altitude};
    std::size_t fieldStart = 0;
    for (double* holder : holders) {
        std::size_t comma = tuple.find(',', fieldStart);
        if (comma == std::string_view::npos) {
            if (fieldStart > tuple.size())
                break;
            comma = tuple.size(); // the "," appended after the trim
        }
        *holder = ParseReal(tuple.substr(fieldStart, comma - fieldStart));
        fieldStart = comma + 1;
    }
}

void TKmlCoordinateScanner::Split()
{
    coordinateText_ += ' ';
    const std::string_view text = coordinateText_;
    std::size_t previous = 0; // one past the previous separator
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsSeparator(text[i]))
            continue;
        const std::string_view token = text.substr(previous, i - previous);
        if (IsLongEnough(token)) {
            SplitCoordinateTuple(token, longitude_, latitude_, altitude_);
            points_.push_back({latitude_, longitude_, altitude_});
        }
        previous = i + 1;
    }
}

void TKmlCoordinateScanner::Feed(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            inTag_ = true;
            tagText_.assign(1, '<');
            ++i;
            continue;
        }
        if (c == '>') {
            tagText_ += '>';
            inTag_ = false;
            if (inCoordinates_)
                Split();
            if (EqualsIgnoringAsciiCase(tagText_, "<coordinates>")) {
                inCoordinates_ = true;
                coordinateText_.clear();
            } else if (EqualsIgnoringAsciiCase(tagText_, "</coordinates>")) {
                inCoordinates_ = false;
            }
            ++i;
            continue;
        }
        // A run of ordinary characters goes to the tag, the coordinates, or nowhere.
        std::size_t end = text.find_first_of("<>", i);
        if (end == std::string_view::npos)
            end = text.size();
        if (inTag_) {
            // A tag longer than "</coordinates>" can never match; keep only its start.
            if (tagText_.size() < 16)
                tagText_.append(text.substr(i, std::min<std::size_t>(end - i, 16)));
        } else if (inCoordinates_) {
            coordinateText_.append(text.substr(i, end - i));
        }
        i = end;
    }
}

std::vector<TKmlPoint> ScanKmlCoordinates(const std::string& path, const TCodePage& codePage)
{
    std::vector<TKmlPoint> points;
    TKmlCoordinateScanner scanner(points);
    TTextReader input(path);
    std::string scratch;
    std::string_view raw;
    while (input.ReadLineWithEnd(raw))
        scanner.Feed(codePage.Decode(raw, scratch));
    return points;
}

} // namespace wayfold
