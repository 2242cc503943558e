#pragma once
// Points, vectors and angle helpers of the mathematics library.
#include <cstdint>

struct e3_STREAM;
struct QUAT;
struct MATRIX3D;

struct POINT2D {
    float x = 0, y = 0;
    float Length() const;
};

struct POINT3D {
    float x = 0, y = 0, z = 0;
    POINT3D() = default;
    POINT3D(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit POINT3D(const QUAT& q);

    void Normalize();
    float Length() const;
    void Limit(float min, float max);
    void Round(float step);
    void ABS();
    void Swap(int mode);
    int Save(e3_STREAM* stream, unsigned short chunkId) const;
    int Load(e3_STREAM* stream);
    unsigned int EncodeNormal(unsigned int n) const;
    void DecodeNormal(unsigned int code, unsigned int n);

    POINT3D operator+(const POINT3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    POINT3D operator-(const POINT3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    POINT3D operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const POINT3D& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct _point3d {
    double x = 0, y = 0, z = 0;
    _point3d() = default;
    _point3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    void Normalize();
    double Length() const;
    void Limit(double min, double max);
    void Round(double step);
    void ABS();

    _point3d operator+(const _point3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    _point3d operator-(const _point3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    _point3d operator*(double s) const { return {x * s, y * s, z * s}; }
};

struct POINT4D {
    float x = 0, y = 0, z = 0, w = 0;
};

struct _point4d {
    double x = 0, y = 0, z = 0, w = 0;
};

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

struct Vector4 {
    double x = 0, y = 0, z = 0, w = 0;
};

void _round(double& value, double step);
void _round(float& value, float step);

double GetAngleByXY(double x, double y);
double p_GetAngleByXY(double x, double y);

double V3SquaredLength(Vector3* v);
double V3Length(Vector3* v);
double V3Dot(Vector3* a, Vector3* b);
Vector3* V3Scale(Vector3* v, double length);
Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double sa, double sb);
Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* result);
Vector4* V4MulPointByMatrix(Vector4* in, MATRIX3D* m, Vector4* out);
double det2x2(double a, double b, double c, double d);
double det3x3(double a1, double a2, double a3, double b1, double b2, double b3, double c1, double c2,
              double c3);
