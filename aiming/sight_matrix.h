// The sight's orientation: a matrix that takes world-frame vectors into the
// body frame. World axis 2 is vertical, up; body axis 1 is the direction of
// zero azimuth and elevation.
#pragma once

// Row after row: body component i = si1*e1 + si2*e2 + si3*e3.
struct SightMatrix {
    double s11, s12, s13;
    double s21, s22, s23;
    double s31, s32, s33;
};

// From the body's orientation quaternion in the world, vector part first.
// Not normalised: any other length than 1 gives a matrix that is not a
// rotation.
SightMatrix sightMatrixFromQuaternion(double x, double y, double z, double w);
