#include "importer3d/Quat.h"

#include <cfloat>
#include <cmath>

#include "importer3d/Decompose.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// Order number layout: frame bit, repetition bit, parity bit, then the inner axis.
const int kSafe[4] = {0, 1, 2, 0};
const int kNext[4] = {1, 2, 0, 1};

struct Order {
    int i, j, k, h, n, s, f;
};

Order getOrder(unsigned o) {
    Order r;
    r.f = o & 1;
    o >>= 1;
    r.s = o & 1;
    o >>= 1;
    r.n = o & 1;
    o >>= 1;
    r.i = kSafe[o & 3];
    r.j = kNext[r.i + r.n];
    r.k = kNext[r.i + 1 - r.n];
    r.h = r.s ? r.k : r.i;
    return r;
}
}  // namespace

float QUAT::Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

void QUAT::Normalize() {
    float len = Length();
    if (len == 0) return;
    x /= len, y /= len, z /= len, w /= len;
}

void QUAT::Invert() {
    float n = w * w + x * x + y * y + z * z;
    if (n > 0) {
        x = -x / n, y = -y / n, z = -z / n, w = w / n;
    }
}

void QUAT::Flip() {
    MATRIX3D m;
    m.SetRotate(*this);
    m.Flip();
    m.GetRotate(*this);
}

POINT3D QUAT::GetEulerAngles(int code) const {
    EulerAngles ea = Eul_FromQuat(Qt_(x, y, z, w), convEulTypes(code));
    return POINT3D(float(ea.x), float(ea.y), float(ea.z));
}

namespace {
// The quaternion product a b, in the precision of the quaternion type.
template <class Q>
Q product(const Q& a, const Q& b) {
    Q r{};
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    r.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    return r;
}
}  // namespace

QUAT operator*(QUAT a, QUAT b) { return product(a, b); }

QUAT operator/(QUAT a, QUAT b) {
    float n = b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w;
    QUAT r = a * QUAT(-b.x, -b.y, -b.z, b.w);
    r.x /= n, r.y /= n, r.z /= n, r.w /= n;
    r.Normalize();
    return r;
}

QUAT Qt_Scale(QUAT q, double f) {
    return QUAT(float(q.x * f), float(q.y * f), float(q.z * f), float(q.w * f));
}

QUAT::QUAT(float t, QUAT& a, QUAT& b, int spins) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    bool negate = false;
    if (d < 0) d = -d, negate = true;
    if (d > 1.0f) d = 1.0f;
    double wa, wb;
    if (1 - d < 0.001) {
        wa = 1 - t, wb = t;
    } else {
        double theta = std::acos(d);
        double phi = theta + spins * kPi;
        double st = std::sin(theta);
        wa = std::sin(theta - t * phi) / st;
        wb = std::sin(t * phi) / st;
    }
    if (negate) wb = -wb;
    x = float(wa * a.x + wb * b.x);
    y = float(wa * a.y + wb * b.y);
    z = float(wa * a.z + wb * b.z);
    w = float(wa * a.w + wb * b.w);
}

QUAT::QUAT(const MATRIX3D& mx) {
    const auto& m = mx.m;
    double t = m[0][0] + m[1][1] + m[2][2];
    double q[4];  // x, y, z, w
    if (t >= 0) {
        double s = std::sqrt(t + m[3][3]);
        q[3] = s / 2;
        double r = 0.5 / s;
        q[0] = (m[2][1] - m[1][2]) * r;
        q[1] = (m[0][2] - m[2][0]) * r;
        q[2] = (m[1][0] - m[0][1]) * r;
    } else {
        int h = 0;
        if (m[1][1] > m[0][0]) h = 1;
        if (m[2][2] > m[h][h]) h = 2;
        int i = h, j = (h + 1) % 3, k = (h + 2) % 3;
        double s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + m[3][3]);
        q[i] = s / 2;
        double r = 0.5 / s;
        q[j] = (m[i][j] + m[j][i]) * r;
        q[k] = (m[k][i] + m[i][k]) * r;
        q[3] = (m[k][j] - m[j][k]) * r;
    }
    if (m[3][3] != 1.0) {
        double f = 1 / std::sqrt(m[3][3]);
        for (double& c : q) c *= f;
    }
    x = float(q[0]), y = float(q[1]), z = float(q[2]), w = float(q[3]);
}

QUAT::QUAT(const ANGLEAXIS& aa) {
    MATRIX3D m;
    m.SetRotate(aa);
    *this = QUAT(m);
}

QUAT::QUAT(const POINT3D& angles) {
    MATRIX3D m;
    m.SetRotate(angles);
    *this = QUAT(m);
}

ANGLEAXIS::ANGLEAXIS(const QUAT& q) {
    float vv = q.x * q.x + q.y * q.y + q.z * q.z;
    if (vv > 0) {
        float w = q.w < -1 ? -1 : (q.w > 1 ? 1 : q.w);
        angle = 2 * std::acos(w);
        float len = std::sqrt(vv);
        x = q.x / len, y = q.y / len, z = q.z / len;
    } else {
        x = 1, y = 0, z = 0, angle = 0;
    }
}

ANGLEAXIS::ANGLEAXIS(const POINT3D& angles) : ANGLEAXIS(QUAT(angles)) {}
ANGLEAXIS::ANGLEAXIS(const MATRIX3D& m) : ANGLEAXIS(QUAT(m)) {}

void MATRIX3D::GetRotate(QUAT& q) const {
    AFFINEPARTS parts;
    AffineDecompose(parts);
    q = parts.q;
}

void MATRIX3D::GetRotate(ANGLEAXIS& aa) const { aa = ANGLEAXIS(*this); }

POINT3D MATRIX3D::GetEulerAngles(int code) const {
    HMatrix h;
    MtoH(this, h);
    EulerAngles ea = Eul_FromHMatrix(h, convEulTypes(code));
    return POINT3D(float(ea.x), float(ea.y), float(ea.z));
}

int convEulTypes(int code) {
    static const int kStatic[12] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    static const int kRotating[12] = {21, 3, 9, 7, 5, 11, 17, 15, 13, 19, 1, 23};
    int k = code & 0xFF;
    if (k > 11) return 0;
    return (code & 0x100) ? kRotating[k] : kStatic[k];
}

Quat Qt_(double x, double y, double z, double w) { return Quat{x, y, z, w}; }
Quat Qt_Conj(Quat q) { return Quat{-q.x, -q.y, -q.z, q.w}; }

Quat Qt_Mul(Quat l, Quat r) { return product(l, r); }

Quat Qt_Scale(Quat q, double w) { return Quat{q.x * w, q.y * w, q.z * w, q.w * w}; }

EulerAngles Eul_(float ai, float aj, float ah, int order) { return EulerAngles{ai, aj, ah, double(order)}; }

Quat Eul_ToQuat(EulerAngles ea) {
    Order o = getOrder(unsigned(ea.w));
    if (o.f) {
        float t = float(ea.x);
        ea.x = ea.z, ea.z = t;
    }
    if (o.n) ea.y = -ea.y;
    double ti = ea.x * 0.5, tj = ea.y * 0.5, th = ea.z * 0.5;
    double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double a[3];
    Quat q;
    if (o.s) {
        a[o.i] = cj * (cs + sc);
        a[o.j] = sj * (cc + ss);
        a[o.k] = sj * (cs - sc);
        q.w = cj * (cc - ss);
    } else {
        a[o.i] = cj * sc - sj * cs;
        a[o.j] = cj * ss + sj * cc;
        a[o.k] = cj * cs - sj * sc;
        q.w = cj * cc + sj * ss;
    }
    if (o.n) a[o.j] = -a[o.j];
    q.x = a[0], q.y = a[1], q.z = a[2];
    return q;
}

void Eul_ToHMatrix(EulerAngles ea, HMatrix M) {
    Order o = getOrder(unsigned(ea.w));
    if (o.f) std::swap(ea.x, ea.z);
    if (o.n) ea.x = -ea.x, ea.y = -ea.y, ea.z = -ea.z;
    double ci = std::cos(ea.x), cj = std::cos(ea.y), ch = std::cos(ea.z);
    double si = std::sin(ea.x), sj = std::sin(ea.y), sh = std::sin(ea.z);
    double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    int i = o.i, j = o.j, k = o.k;
    if (o.s) {
        M[i][i] = cj, M[i][j] = sj * si, M[i][k] = sj * ci;
        M[j][i] = sj * sh, M[j][j] = -cj * ss + cc, M[j][k] = -cj * cs - sc;
        M[k][i] = -sj * ch, M[k][j] = cj * sc + cs, M[k][k] = cj * cc - ss;
    } else {
        M[i][i] = cj * ch, M[i][j] = sj * sc - cs, M[i][k] = sj * cc + ss;
        M[j][i] = cj * sh, M[j][j] = sj * ss + cc, M[j][k] = sj * cs - sc;
        M[k][i] = -sj, M[k][j] = cj * si, M[k][k] = cj * ci;
    }
    M[3][0] = M[3][1] = M[3][2] = M[0][3] = M[1][3] = M[2][3] = 0;
    M[3][3] = 1;
}

EulerAngles Eul_FromHMatrix(HMatrix M, int order) {
    Order o = getOrder(unsigned(order));
    int i = o.i, j = o.j, k = o.k;
    const double eps = 16 * double(FLT_EPSILON);
    EulerAngles ea;
    if (o.s) {
        double sy = std::sqrt(M[i][j] * M[i][j] + M[i][k] * M[i][k]);
        if (sy > eps) {
            ea.x = std::atan2(M[i][j], M[i][k]);
            ea.y = std::atan2(sy, M[i][i]);
            ea.z = std::atan2(M[j][i], -M[k][i]);
        } else {
            ea.x = std::atan2(-M[j][k], M[j][j]);
            ea.y = std::atan2(sy, M[i][i]);
            ea.z = 0;
        }
    } else {
        double cy = std::sqrt(M[i][i] * M[i][i] + M[j][i] * M[j][i]);
        if (cy > eps) {
            ea.x = std::atan2(M[k][j], M[k][k]);
            ea.y = std::atan2(-M[k][i], cy);
            ea.z = std::atan2(M[j][i], M[i][i]);
        } else {
            ea.x = std::atan2(-M[j][k], M[j][j]);
            ea.y = std::atan2(-M[k][i], cy);
            ea.z = 0;
        }
    }
    if (o.n) ea.x = -ea.x, ea.y = -ea.y, ea.z = -ea.z;
    if (o.f) std::swap(ea.x, ea.z);
    ea.w = order;
    return ea;
}

EulerAngles Eul_FromQuat(Quat q, int order) {
    HMatrix M;
    double nq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    double s = nq > 0 ? 2.0 / nq : 0.0;
    double xs = q.x * s, ys = q.y * s, zs = q.z * s;
    double wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    double xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    double yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    M[0][0] = 1.0 - (yy + zz), M[0][1] = xy - wz, M[0][2] = xz + wy;
    M[1][0] = xy + wz, M[1][1] = 1.0 - (xx + zz), M[1][2] = yz - wx;
    M[2][0] = xz - wy, M[2][1] = yz + wx, M[2][2] = 1.0 - (xx + yy);
    M[3][0] = M[3][1] = M[3][2] = M[0][3] = M[1][3] = M[2][3] = 0;
    M[3][3] = 1;
    return Eul_FromHMatrix(M, order);
}
