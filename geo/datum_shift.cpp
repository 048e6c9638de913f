#include "geo/datum_shift.h"

#include <cmath>
#include <numbers>

namespace wayfold {

TGeodetic TokyoToWgs(const TGeodetic& position, const TEllipsoid& source, const TEllipsoid& target,
                     const TTranslation& translation)
{
    const double a2 = target.SemiMajorAxis;
    const double b2 = target.SemiMinorAxis;

    const double sinLat = std::sin(position.Latitude);
    const double cosLat = std::cos(position.Latitude);
    const double n1 = source.SemiMajorAxis / std::sqrt(1 - source.EccentricitySquared * sinLat * sinLat);
    const double x = (n1 + position.Height) * cosLat * std::cos(position.Longitude) + translation.X;
    const double y = (n1 + position.Height) * cosLat * std::sin(position.Longitude) + translation.Y;
    const double z = (n1 * (1 - source.EccentricitySquared) + position.Height) * sinLat + translation.Z;

    const double p = std::sqrt(x * x + y * y);
    if (p == 0) {
        // On the polar axis the longitude is undefined; keep the one given.
        return {std::copysign(std::numbers::pi / 2, z), position.Longitude, std::fabs(z) - b2};
    }
    const double theta = std::atan((z * a2) / (p * b2));
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    const double latitude =
        std::atan((z + target.SecondEccentricitySquared * b2 * sinTheta * sinTheta * sinTheta)
                  / (p - target.BowringEccentricitySquared * a2 * cosTheta * cosTheta * cosTheta));
    // Two-argument arctangent: the quadrant of (x, y), so that points outside
    // Japan keep their own meridian and longitudes stay within (-pi, pi].
    const double longitude = std::atan2(y, x);
    const double sinOut = std::sin(latitude);
    const double n2 = a2 / std::sqrt(1 - target.EccentricitySquared * sinOut * sinOut);
    return {latitude, longitude, p / std::cos(latitude) - n2};
}

void ShiftTokyoToWgs(double& latitude, double& longitude)
{
    constexpr double kToRadians = std::numbers::pi / 180;
    constexpr double kToDegrees = 180 / std::numbers::pi;
    const TGeodetic shifted =
        TokyoToWgs({latitude * kToRadians, longitude * kToRadians, 0}, kBessel1841, kGrs80, kTokyoToWorld);
    latitude = shifted.Latitude * kToDegrees;
    longitude = shifted.Longitude * kToDegrees;
}

} // namespace wayfold
