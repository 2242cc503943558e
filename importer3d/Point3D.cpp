#include "importer3d/Point3D.h"

#include <cmath>
#include <initializer_list>

#include "importer3d/E3Interfaces.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// The float and double points share these, each in its own precision.
template <class T, class P>
void normalize(P& p) {
    T sq = p.x * p.x + p.y * p.y + p.z * p.z;
    if (sq == T(1)) return;
    T len = std::sqrt(sq);
    if (len == T(0)) {
        p.x = 0, p.y = 0, p.z = 1;
        return;
    }
    p.x /= len, p.y /= len, p.z /= len;
}

template <class T, class P>
void limit(P& p, T min, T max) {
    for (T* c : {&p.x, &p.y, &p.z}) {
        if (*c < min)
            *c = min;
        else if (*c > max)
            *c = max;
    }
}

template <class T, class P>
void absolute(P& p) {
    for (T* c : {&p.x, &p.y, &p.z})
        if (*c < 0) *c = -*c;
}
}  // namespace

float POINT2D::Length() const { return std::sqrt(x * x + y * y); }

POINT3D::POINT3D(const QUAT& q) {
    MATRIX3D m;
    m.SetRotate(q);
    m.GetRotate(*this);
}

void POINT3D::Normalize() { normalize<float>(*this); }

float POINT3D::Length() const { return std::sqrt(x * x + y * y + z * z); }

void POINT3D::Limit(float min, float max) { limit<float>(*this, min, max); }

void POINT3D::Round(float step) {
    _round(x, step), _round(y, step), _round(z, step);
}

void POINT3D::ABS() { absolute<float>(*this); }

void POINT3D::Swap(int mode) {
    float t;
    switch (mode) {
    case 1: t = y, y = z, z = t; break;
    case 2: t = x, x = y, y = t; break;
    case 3: t = x, x = y, y = z, z = t; break;
    case 4: t = z, z = y, y = x, x = t; break;
    case 5: t = x, x = z, z = t; break;
    default: break;
    }
}

int POINT3D::Save(e3_STREAM* stream, unsigned short chunkId) const {
    if (chunkId) e3s::openChunk(stream, chunkId);
    const float v[3] = {x, y, z};
    int ok = e3s::writeItems(stream, v, 3, 4);
    if (chunkId) e3s::closeChunk(stream);
    return ok ? 1 : -8;
}

int POINT3D::Load(e3_STREAM* stream) {
    float v[3] = {x, y, z};
    if (!e3s::readItems(stream, v, 3, 4)) return -8;
    x = v[0], y = v[1], z = v[2];
    return 1;
}

unsigned int POINT3D::EncodeNormal(unsigned int n) const {
    double phi = p_GetAngleByXY(x, y);
    double theta = p_GetAngleByXY(z, std::sqrt(double(x) * x + double(y) * y));
    auto reduce = [](double& a) {
        if (a >= 2 * kPi) a -= 2 * kPi;
    };
    reduce(phi), reduce(theta);
    _round(phi, 0.0001), _round(theta, 0.0001);
    reduce(phi), reduce(theta);
    if (std::sin(theta) == 0.0) phi = 0;
    unsigned int hi = unsigned(int(theta / kPi * n + 0.5));
    unsigned int lo = unsigned(int(phi / (2 * kPi) * n + 0.5)) & 0xFFFFu;
    return (hi << 16) | lo;
}

void POINT3D::DecodeNormal(unsigned int code, unsigned int n) {
    double phi = double(code & 0xFFFFu) / n * 2 * kPi;
    double theta = double(code >> 16) / n * kPi;
    x = float(std::cos(phi) * std::sin(theta));
    y = float(std::sin(phi) * std::sin(theta));
    z = float(std::cos(theta));
}

void _point3d::Normalize() { normalize<double>(*this); }

double _point3d::Length() const { return std::sqrt(x * x + y * y + z * z); }

void _point3d::Limit(double min, double max) { limit<double>(*this, min, max); }

void _point3d::Round(double step) { _round(x, step), _round(y, step), _round(z, step); }

void _point3d::ABS() { absolute<double>(*this); }

void _round(double& value, double step) {
    if (step <= 0) return;
    if (value > 0)
        value = std::floor(value / step + 0.5) * step;
    else
        value = -std::floor(-value / step + 0.5) * step;
}

void _round(float& value, float step) {
    double v = value;
    _round(v, double(step));
    value = float(v);
}

double GetAngleByXY(double x, double y) {
    if (x == 0 && y == 0) return 0;
    if (x == 0) return y > 0 ? kPi / 2 : -kPi / 2;
    double a = std::atan(std::fabs(y) / std::fabs(x));
    if (x > 0) return y > 0 ? a : -a;
    return y > 0 ? kPi - a : a + kPi;
}

double p_GetAngleByXY(double x, double y) {
    if (x == 0 && y == 0) return 0;
    if (x == 0) return y > 0 ? kPi / 2 : 3 * kPi / 2;
    double a = std::atan(std::fabs(y) / std::fabs(x));
    // The positive x axis itself is 0, not a full turn, so the range stays below 2 pi.
    if (x > 0) return y > 0 ? a : (a == 0 ? 0 : 2 * kPi - a);
    return y > 0 ? kPi - a : a + kPi;
}

double V3SquaredLength(Vector3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
double V3Length(Vector3* v) { return std::sqrt(V3SquaredLength(v)); }
double V3Dot(Vector3* a, Vector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

Vector3* V3Scale(Vector3* v, double length) {
    double len = V3Length(v);
    if (len != 0.0) {
        v->x *= length / len, v->y *= length / len, v->z *= length / len;
    }
    return v;
}

Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double sa, double sb) {
    Vector3 r{sa * a->x + sb * b->x, sa * a->y + sb * b->y, sa * a->z + sb * b->z};
    *result = r;
    return result;
}

Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* result) {
    Vector3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *result = r;
    return result;
}

Vector4* V4MulPointByMatrix(Vector4* in, MATRIX3D* m, Vector4* out) {
    const double v[4] = {in->x, in->y, in->z, in->w};
    double r[4];
    for (int c = 0; c < 4; ++c) r[c] = v[0] * m->m[0][c] + v[1] * m->m[1][c] + v[2] * m->m[2][c] + v[3] * m->m[3][c];
    out->x = r[0], out->y = r[1], out->z = r[2], out->w = r[3];
    return out;
}

double det2x2(double a, double b, double c, double d) { return a * d - b * c; }

double det3x3(double a1, double a2, double a3, double b1, double b2, double b3, double c1, double c2,
              double c3) {
    return a1 * det2x2(b2, b3, c2, c3) - b1 * det2x2(a2, a3, c2, c3) + c1 * det2x2(a2, a3, b2, b3);
}
