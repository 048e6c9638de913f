// Datum shift by a three-parameter translation between two ellipsoids: geodetic
// to Earth-centred Cartesian on the source, add the translation, and back to
// geodetic on the target by Bowring's one-step formula.
#pragma once

namespace wayfold {

// An ellipsoid by its semi-major axis (metres) and flattening, with the
// quantities the shift derives from them computed once.
struct TEllipsoid {
    double SemiMajorAxis;
    double Flattening;
    double SemiMinorAxis;             // (1 - f) a
    double EccentricitySquared;       // 2f - f², which is (a² - b²) / a²
    double SecondEccentricitySquared; // (a² - b²) / b²

    constexpr TEllipsoid(double semiMajorAxis, double flattening)
        : SemiMajorAxis(semiMajorAxis), Flattening(flattening), SemiMinorAxis((1 - flattening) * semiMajorAxis),
          EccentricitySquared(2 * flattening - flattening * flattening),
          SecondEccentricitySquared((semiMajorAxis * semiMajorAxis - SemiMinorAxis * SemiMinorAxis)
                                    / (SemiMinorAxis * SemiMinorAxis))
    {
    }
};

// Metres added to the Earth-centred X, Y and Z coordinates.
struct TTranslation {
    double X, Y, Z;
};

// Radians and metres.
struct TGeodetic {
    double Latitude;
    double Longitude;
    double Height;
};

inline constexpr TEllipsoid kBessel1841{6377397.155, 1 / 299.152813};
inline constexpr TEllipsoid kGrs80{6378137.0, 1 / 298.257222101};
// The Tokyo datum (on Bessel 1841) to the world datum (on GRS80).
inline constexpr TTranslation kTokyoToWorld{-147.54, 507.26, 680.47};

// A position on `source` moved by `translation` onto `target`. Longitudes
// come out in (-pi, pi]; a point on the polar axis keeps its longitude.
TGeodetic ShiftDatum(const TGeodetic& position, const TEllipsoid& source, const TEllipsoid& target,
                     const TTranslation& translation);

// The run's datum correction: a position in decimal degrees on the Tokyo
// datum moved onto GRS80, at height 0. The altitude is not involved.
void ShiftTokyoToWgs(double& latitude, double& longitude);

} // namespace wayfold
