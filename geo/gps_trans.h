// Datum shift by a three-parameter translation between two ellipsoids: geodetic
// to Earth-centred Cartesian on the source, add the translation, and back to
// geodetic on the target by Bowring's one-step formula.
#pragma once

namespace wayfold {

struct TEllipsoid {
    double SemiMajorAxis; // metres
    double Flattening;
};

inline constexpr TEllipsoid kBessel1841{6377397.155, 1 / 299.152813};
inline constexpr TEllipsoid kGrs80{6378137.0, 1 / 298.257222101};

// Tokyo datum to the world datum: the translation in metres.
inline constexpr double kTokyoShiftX = -147.54;
inline constexpr double kTokyoShiftY = 507.26;
inline constexpr double kTokyoShiftZ = 680.47;

// Angles in radians, lengths in metres. The outputs are written after every
// input has been read, so they may alias the inputs. Longitudes come out in
// (-pi, pi]; a point on the polar axis keeps its longitude.
void TokyoToWgs(double Lat, double Lon, double Hgt, double SrcA, double SrcF, double DstA,
                double DstF, double DX, double DY, double DZ, double& OutLat, double& OutLon,
                double& OutHgt);

// The run's datum correction: a position in decimal degrees on the Tokyo
// datum moved onto GRS80, at height 0. The altitude is not involved.
void ShiftTokyoToWgs(double& latitude, double& longitude);

} // namespace wayfold
