#pragma once
// Rotation types: single-precision quaternions, angle-axis values and Euler angles in the
// 24 axis orders (on the double quaternions and column-vector matrices of the Euler code).
#include "importer3d/Matrix3D.h"
#include "importer3d/Point3D.h"

struct ANGLEAXIS;

struct QUAT {
    float x = 0, y = 0, z = 0, w = 1;
    QUAT() = default;
    QUAT(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    QUAT(float t, QUAT& a, QUAT& b, int spins);
    explicit QUAT(const MATRIX3D& m);
    explicit QUAT(const ANGLEAXIS& aa);
    explicit QUAT(const POINT3D& angles);

    float Length() const;
    void Normalize();
    void Invert();
    void Flip();
    POINT3D GetEulerAngles(int code) const;
};

QUAT operator*(QUAT a, QUAT b);
QUAT operator/(QUAT a, QUAT b);
QUAT Qt_Scale(QUAT q, double factor);

struct ANGLEAXIS {
    float x = 0, y = 0, z = 1, angle = 0;
    ANGLEAXIS() = default;
    ANGLEAXIS(float ax, float ay, float az, float a) : x(ax), y(ay), z(az), angle(a) {}
    explicit ANGLEAXIS(const QUAT& q);
    explicit ANGLEAXIS(const POINT3D& angles);
    explicit ANGLEAXIS(const MATRIX3D& m);
};

struct ANGLEAXISex {
    POINT3D centre;
    ANGLEAXIS aa;
};

// The Euler-angle code's double quaternion; as EulerAngles, x, y, z are the angles and w the order.
struct Quat {
    double x, y, z, w;
};
typedef Quat EulerAngles;

int convEulTypes(int code);

Quat Qt_(double x, double y, double z, double w);
Quat Qt_Conj(Quat q);
Quat Qt_Mul(Quat l, Quat r);
Quat Qt_Scale(Quat q, double w);

EulerAngles Eul_(float ai, float aj, float ah, int order);
Quat Eul_ToQuat(EulerAngles ea);
void Eul_ToHMatrix(EulerAngles ea, HMatrix m);
EulerAngles Eul_FromHMatrix(HMatrix m, int order);
EulerAngles Eul_FromQuat(Quat q, int order);

// Euler order numbers.
enum {
    EulOrdXYZs = 0, EulOrdXYXs = 2, EulOrdXZYs = 4, EulOrdXZXs = 6, EulOrdYZXs = 8, EulOrdYZYs = 10,
    EulOrdYXZs = 12, EulOrdYXYs = 14, EulOrdZXYs = 16, EulOrdZXZs = 18, EulOrdZYXs = 20, EulOrdZYZs = 22,
    EulOrdZYXr = 1, EulOrdXYXr = 3, EulOrdYZXr = 5, EulOrdXZXr = 7, EulOrdXZYr = 9, EulOrdYZYr = 11,
    EulOrdZXYr = 13, EulOrdYXYr = 15, EulOrdYXZr = 17, EulOrdZXZr = 19, EulOrdXYZr = 21, EulOrdZYZr = 23
};
