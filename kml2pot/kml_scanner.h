// Pulls the coordinate tuples out of a KML document. Not an XML parser: a tag
// runs from a "<" to the next ">", and only tags reading exactly
// "<coordinates>" and "</coordinates>" (any ASCII case) matter. Every ">" met
// inside a coordinates element splits the text collected so far into tokens.
#pragma once

#include "runtime/code_page.h"

#include <string>
#include <string_view>
#include <vector>

namespace wayfold {

struct TKmlPoint {
    double Latitude = 0;  // second value of the tuple
    double Longitude = 0; // first value
    double Altitude = 0;  // third value
};

// Sets the holder of each value the tuple holds (longitude, latitude,
// altitude); fields after the third are ignored.
void SplitCoordinateTuple(std::string_view token, double& longitude, double& latitude,
                          double& altitude);

// The character loop over text already decoded to UTF-8, fed in pieces.
class TKmlCoordinateScanner {
public:
    explicit TKmlCoordinateScanner(std::vector<TKmlPoint>& points) : points_(points) {}
    void Feed(std::string_view text);

private:
    void Split();

    std::vector<TKmlPoint>& points_;
    bool inTag_ = false;
    std::string tagText_;
    bool inCoordinates_ = false;
    std::string coordinateText_;
    double longitude_ = 0;
    double latitude_ = 0;
    double altitude_ = 0;
};

std::vector<TKmlPoint> ScanKmlCoordinates(const std::string& path, const TCodePage& codePage);

} // namespace wayfold
