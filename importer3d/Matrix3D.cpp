#include "importer3d/Matrix3D.h"

#include <cmath>
#include <cstring>

#include "importer3d/Decompose.h"
#include "importer3d/E3Interfaces.h"
#include "importer3d/Quat.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

template <class T>
void fill(MATRIX3D& mx, const T* values, int count) {
    mx.IdentityMatrix();
    if (count == 16) {
        for (int i = 0; i < 16; ++i) mx.m[i / 4][i % 4] = values[i];
    } else if (count == 12) {
        for (int i = 0; i < 12; ++i) mx.m[i / 3][i % 3] = values[i];
    }
}

// Row vector times matrix; w = 1 for points, 0 for vectors.
void apply(const MATRIX3D& mx, double x, double y, double z, double w, double out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = x * mx.m[0][c] + y * mx.m[1][c] + z * mx.m[2][c] + w * mx.m[3][c];
}

template <class P>
P transformed(const MATRIX3D& mx, const P& p, double w) {
    double r[3];
    apply(mx, p.x, p.y, p.z, w, r);
    P out = p;
    out.x = static_cast<decltype(out.x)>(r[0]);
    out.y = static_cast<decltype(out.y)>(r[1]);
    out.z = static_cast<decltype(out.z)>(r[2]);
    return out;
}

// Unit axis through its azimuth and polar angle; a zero axis is the z axis.
void unitAxis(double x, double y, double z, double u[3]) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) {
        u[0] = 0, u[1] = 0, u[2] = 1;
        return;
    }
    double azimuth = x == 0 ? (y >= 0 ? kPi / 2 : 3 * kPi / 2) : std::atan2(y, x);
    double polar = std::atan2(std::sqrt(x * x + y * y), z);
    u[0] = std::cos(azimuth) * std::sin(polar);
    u[1] = std::sin(azimuth) * std::sin(polar);
    u[2] = std::cos(polar);
}

void axisRotation(MATRIX3D& mx, double ax, double ay, double az, double angle) {
    double u[3];
    unitAxis(ax, ay, az, u);
    double ca = std::cos(angle), sa = std::sin(angle);
    mx.IdentityMatrix();
    // Row-vector form of the right-handed rotation: m[i][j] = ca d_ij + (1-ca) u_i u_j + sa e_ijk u_k.
    mx.m[0][0] = ca + (1 - ca) * u[0] * u[0];
    mx.m[1][1] = ca + (1 - ca) * u[1] * u[1];
    mx.m[2][2] = ca + (1 - ca) * u[2] * u[2];
    mx.m[0][1] = (1 - ca) * u[0] * u[1] + sa * u[2];
    mx.m[1][0] = (1 - ca) * u[0] * u[1] - sa * u[2];
    mx.m[0][2] = (1 - ca) * u[0] * u[2] - sa * u[1];
    mx.m[2][0] = (1 - ca) * u[0] * u[2] + sa * u[1];
    mx.m[1][2] = (1 - ca) * u[1] * u[2] + sa * u[0];
    mx.m[2][1] = (1 - ca) * u[1] * u[2] - sa * u[0];
}

void centredRotation(MATRIX3D& mx, _point3d centre, _point3d axis, double angle) {
    axisRotation(mx, axis.x, axis.y, axis.z, angle);
    if (centre.x == 0 && centre.y == 0 && centre.z == 0) return;
    _point3d r = mx.VectorTransform(centre);
    mx.m[3][0] = centre.x - r.x, mx.m[3][1] = centre.y - r.y, mx.m[3][2] = centre.z - r.z;
}

void buildView(MATRIX3D& out, float roll, float yaw, float pitch) {
    float sr = std::sin(roll), cr = std::cos(roll), sy = std::sin(yaw), cy = std::cos(yaw);
    float sp = std::sin(pitch), cp = std::cos(pitch);
    out.IdentityMatrix();
    out.m[0][0] = cr * cy - sr * sy * sp, out.m[0][1] = sr * cy + sy * sp * cr, out.m[0][2] = -sy * cp;
    out.m[1][0] = -cp * sr, out.m[1][1] = cr * cp, out.m[1][2] = sp;
    out.m[2][0] = cr * sy + cy * sp * sr, out.m[2][1] = sr * sy - cr * cy * sp, out.m[2][2] = cy * cp;
}
}  // namespace

MATRIX3D::MATRIX3D(const float* values, int count) { fill(*this, values, count); }
MATRIX3D::MATRIX3D(const double* values, int count) { fill(*this, values, count); }

void MATRIX3D::IdentityMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

void MATRIX3D::SetTranslate(POINT3D p) { SetTranslate(_point3d(p.x, p.y, p.z)); }
void MATRIX3D::SetTranslate(_point3d p) {
    IdentityMatrix();
    m[3][0] = p.x, m[3][1] = p.y, m[3][2] = p.z;
}

void MATRIX3D::SetScale(POINT3D s) {
    IdentityMatrix();
    m[0][0] = s.x, m[1][1] = s.y, m[2][2] = s.z;
}

void MATRIX3D::SetRotateX(double a) {
    IdentityMatrix();
    m[1][1] = m[2][2] = std::cos(a);
    m[1][2] = std::sin(a);
    m[2][1] = -std::sin(a);
}

void MATRIX3D::SetRotateY(double a) {
    IdentityMatrix();
    m[0][0] = m[2][2] = std::cos(a);
    m[0][2] = -std::sin(a);
    m[2][0] = std::sin(a);
}

void MATRIX3D::SetRotateZ(double a) {
    IdentityMatrix();
    m[0][0] = m[1][1] = std::cos(a);
    m[0][1] = std::sin(a);
    m[1][0] = -std::sin(a);
}

void MATRIX3D::SetRotate(POINT3D a) { SetRotate(_point3d(a.x, a.y, a.z)); }
void MATRIX3D::SetRotate(_point3d a) {
    MATRIX3D ry, rz;
    SetRotateX(a.x);
    ry.SetRotateY(a.y);
    rz.SetRotateZ(a.z);
    Transform(ry);
    Transform(rz);
}

void MATRIX3D::SetRotateYPW(float y, float p, float w) {
    MATRIX3D rx, ry;
    SetRotateZ(w);
    rx.SetRotateX(p);
    ry.SetRotateY(y);
    Transform(rx);
    Transform(ry);
}

void MATRIX3D::SetRotate(const ANGLEAXIS& aa) { axisRotation(*this, aa.x, aa.y, aa.z, aa.angle); }
void MATRIX3D::SetRotate(_point3d axis, double angle) { axisRotation(*this, axis.x, axis.y, axis.z, angle); }
void MATRIX3D::SetRotate(const ANGLEAXISex& e) {
    centredRotation(*this, _point3d(e.centre.x, e.centre.y, e.centre.z), _point3d(e.aa.x, e.aa.y, e.aa.z),
                    e.aa.angle);
}
void MATRIX3D::SetRotate(_point3d centre, _point3d axis, double angle) {
    centredRotation(*this, centre, axis, angle);
}

void MATRIX3D::SetRotate(const QUAT& q) {
    float x2 = 2 * q.x, y2 = 2 * q.y, z2 = 2 * q.z;
    IdentityMatrix();
    m[0][0] = 1 - (q.y * y2 + q.z * z2);
    m[0][1] = q.x * y2 - z2 * q.w;
    m[0][2] = y2 * q.w + q.x * z2;
    m[1][0] = q.x * y2 + z2 * q.w;
    m[1][1] = 1 - (q.z * z2 + x2 * q.x);
    m[1][2] = q.y * z2 - x2 * q.w;
    m[2][0] = q.x * z2 - y2 * q.w;
    m[2][1] = q.y * z2 + x2 * q.w;
    m[2][2] = 1 - (x2 * q.x + q.y * y2);
}

void MATRIX3D::AffineCompose(const AFFINEPARTS& p) {
    SetScale(p.k);
    if (p.f < 0) Scale(POINT3D(-1, -1, -1));
    Rotate(p.q);
    m[3][0] += p.t.x, m[3][1] += p.t.y, m[3][2] += p.t.z;
}

void MATRIX3D::_FromUpDir(MATRIX3D& out, POINT3D& eye, POINT3D& target, POINT3D& up) const {
    POINT3D d = target - eye;
    if (std::fabs(d.x) < 1e-20 && std::fabs(d.y) < 1e-20 && std::fabs(d.z) < 1e-20) d = POINT3D(0, 0, -1);
    float pitch = std::asin(d.y / d.Length());
    float yaw = float(-GetAngleByXY(d.z, d.x));
    buildView(out, 0, yaw, pitch);
    if (!(up == eye)) {
        POINT3D p = out.PointTransform(up);
        float roll = float(kPi / 2 - GetAngleByXY(p.x, p.y));
        buildView(out, roll, yaw, pitch);
    }
}

void MATRIX3D::SetView(POINT3D& eye, POINT3D& target, POINT3D& up) {
    POINT3D origin, dir = target - eye, upDir = up - eye;
    _FromUpDir(*this, origin, dir, upDir);
    Invert();
    m[3][0] += eye.x, m[3][1] += eye.y, m[3][2] += eye.z;
}

void MATRIX3D::SetAlignVectors(POINT3D a, POINT3D b) {
    a.Normalize();
    b.Normalize();
    POINT3D n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    if (n.x == 0 && n.y == 0 && n.z == 0) {
        if (dot > 0)
            IdentityMatrix();
        else
            SetRotate(_point3d(a.y, a.z, a.x), kPi);
        return;
    }
    double angle;
    if (dot >= 0.9999999999)
        angle = 0;
    else if (dot <= -0.9999999999)
        angle = kPi;
    else
        angle = std::acos(dot);
    n.Normalize();
    SetRotate(_point3d(n.x, n.y, n.z), angle);
}

void MATRIX3D::Set3DSCamera(POINT3D& direction, float roll) {
    POINT3D v = direction;
    v.Normalize();
    // Along the z axis the usual auxiliary vector is parallel to the view; use y there.
    POINT3D h = (v.x != 0 || v.y != 0) ? POINT3D(0, 0, 1) : POINT3D(0, 1, 0);
    POINT3D r(h.y * v.z - h.z * v.y, h.z * v.x - h.x * v.z, h.x * v.y - h.y * v.x);
    r.Normalize();
    POINT3D u(v.y * r.z - v.z * r.y, v.z * r.x - v.x * r.z, v.x * r.y - v.y * r.x);
    u.Normalize();
    MATRIX3D basis;
    const POINT3D rows[3] = {r, u, v};
    for (int i = 0; i < 3; ++i) basis.m[i][0] = rows[i].x, basis.m[i][1] = rows[i].y, basis.m[i][2] = rows[i].z;
    SetRotateZ(roll);
    Transform(basis);
}

void MATRIX3D::SetMul(const MATRIX3D& a, const MATRIX3D& b) {
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    std::memcpy(m, r, sizeof r);
}

MATRIX3D operator*(const MATRIX3D& a, const MATRIX3D& b) {
    MATRIX3D r;
    r.SetMul(a, b);
    return r;
}

void MT_MF1(const MATRIX3D& a, MATRIX3D& out, const MATRIX3D& b) {
    MATRIX3D inv;
    inv.Invert(b);
    out.SetMul(a, inv);
}

void MT_MF2(const MATRIX3D& a, const MATRIX3D& b, MATRIX3D& out) {
    MATRIX3D inv;
    inv.Invert(b);
    out.SetMul(inv, a);
}

void MATRIX3D::SetM1(const MATRIX3D& a, const MATRIX3D& b) { MT_MF1(a, *this, b); }
void MATRIX3D::SetM2(const MATRIX3D& a, const MATRIX3D& b) { MT_MF2(a, b, *this); }
void MATRIX3D::SetLocalMatrix(const MATRIX3D& a, const MATRIX3D& b) { MT_MF1(b, *this, a); }

void MATRIX3D::Invert(const MATRIX3D& s) {
    const auto& a = s.m;
    double pos = 0, neg = 0;
    auto acc = [&](double t) {
        if (t >= 0)
            pos += t;
        else
            neg += t;
    };
    acc(a[0][0] * a[1][1] * a[2][2]);
    acc(a[0][1] * a[1][2] * a[2][0]);
    acc(a[0][2] * a[1][0] * a[2][1]);
    acc(-a[0][2] * a[1][1] * a[2][0]);
    acc(-a[0][1] * a[1][0] * a[2][2]);
    acc(-a[0][0] * a[1][2] * a[2][1]);
    double det = pos + neg;
    if (det == 0.0 || std::fabs(det) < 1e-12 * (pos - neg)) {
        IdentityMatrix();
        return;
    }
    double r[4][4] = {};
    r[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det;
    r[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) / det;
    r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) / det;
    r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) / det;
    r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    for (int c = 0; c < 3; ++c)
        r[3][c] = -(a[3][0] * r[0][c] + a[3][1] * r[1][c] + a[3][2] * r[2][c]);
    r[3][3] = 1;
    std::memcpy(m, r, sizeof r);
}

void MATRIX3D::Invert() {
    MATRIX3D copy = *this;
    Invert(copy);
}

void MATRIX3D::Transform(const MATRIX3D& b) { SetMul(MATRIX3D(*this), b); }

void MATRIX3D::Rotate(POINT3D a) { Rotate(_point3d(a.x, a.y, a.z)); }
void MATRIX3D::Rotate(_point3d a) {
    MATRIX3D r;
    r.SetRotate(a);
    Transform(r);
}
void MATRIX3D::RotateX(double a) { Rotate(_point3d(a, 0, 0)); }
void MATRIX3D::RotateY(double a) { Rotate(_point3d(0, a, 0)); }
void MATRIX3D::RotateZ(double a) { Rotate(_point3d(0, 0, a)); }
void MATRIX3D::Rotate(const ANGLEAXIS& aa) {
    MATRIX3D r;
    r.SetRotate(aa);
    Transform(r);
}
void MATRIX3D::Rotate(const ANGLEAXISex& e) {
    if (e.aa.angle == 0) return;
    MATRIX3D r;
    r.SetRotate(e);
    Transform(r);
}
void MATRIX3D::Rotate(const QUAT& q) {
    MATRIX3D r;
    r.SetRotate(q);
    Transform(r);
}

void MATRIX3D::Scale(POINT3D s) {
    if (s.x == 1 && s.y == 1 && s.z == 1) return;
    MATRIX3D r;
    r.SetScale(s);
    Transform(r);
}

void MATRIX3D::Offset(POINT3D p) { m[3][0] += p.x, m[3][1] += p.y, m[3][2] += p.z; }
void MATRIX3D::MoveTo(POINT3D p) { m[3][0] = p.x, m[3][1] = p.y, m[3][2] = p.z; }
void MATRIX3D::NoTranslate() { m[3][0] = m[3][1] = m[3][2] = 0; }

void MATRIX3D::NoScale() {
    for (int r = 0; r < 3; ++r) {
        POINT3D row(float(m[r][0]), float(m[r][1]), float(m[r][2]));
        row.Normalize();
        m[r][0] = row.x, m[r][1] = row.y, m[r][2] = row.z;
    }
}

void MATRIX3D::NoRotate() {}

void MATRIX3D::Transpose() {
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) std::swap(m[r][c], m[c][r]);
}

void MATRIX3D::Flip() {
    for (int c = 0; c < 4; ++c) std::swap(m[1][c], m[2][c]);
    for (int r = 0; r < 3; ++r) std::swap(m[r][1], m[r][2]);
    std::swap(m[3][1], m[3][2]);
    // The row swap moved column 3's y and z; column 3 stays as it was.
    std::swap(m[1][3], m[2][3]);
}

bool MATRIX3D::Equal(const MATRIX3D& b, double tolerance) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (tolerance == 0) {
                if (!(m[r][c] == b.m[r][c])) return false;
            } else if (!(std::fabs(m[r][c] - b.m[r][c]) <= tolerance)) {
                return false;
            }
        }
    return true;
}

bool MATRIX3D::IsIdentity(double tolerance) const {
    if (tolerance == 0) tolerance = 1e-20;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(m[r][c] - (r == c ? 1.0 : 0.0)) <= tolerance)) return false;
    return true;
}

bool MATRIX3D::IsFlipped() const {
    float a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = float(m[r][c]);
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    return det < 0;
}

double MATRIX3D::Det() const {
    const auto& a = m;
    // Expansion along row 0; det3x3 takes its minors column by column.
    auto minor = [&](int skip) {
        int c[3], k = 0;
        for (int j = 0; j < 4; ++j)
            if (j != skip) c[k++] = j;
        return det3x3(a[1][c[0]], a[2][c[0]], a[3][c[0]], a[1][c[1]], a[2][c[1]], a[3][c[1]], a[1][c[2]],
                      a[2][c[2]], a[3][c[2]]);
    };
    return a[0][0] * minor(0) - a[0][1] * minor(1) + a[0][2] * minor(2) - a[0][3] * minor(3);
}

POINT3D MATRIX3D::PointTransform(POINT3D p) const { return transformed(*this, p, 1); }
_point3d MATRIX3D::PointTransform(_point3d p) const { return transformed(*this, p, 1); }
void MATRIX3D::p_Transform(POINT3D p, POINT3D& out) const { out = transformed(*this, p, 1); }
void MATRIX3D::p_Transform(_point3d p, _point3d& out) const { out = transformed(*this, p, 1); }
POINT3D MATRIX3D::VectorTransform(POINT3D v) const { return transformed(*this, v, 0); }
_point3d MATRIX3D::VectorTransform(_point3d v) const { return transformed(*this, v, 0); }
void MATRIX3D::v_Transform(POINT3D v, POINT3D& out) const { out = transformed(*this, v, 0); }
void MATRIX3D::v_Transform(_point3d v, _point3d& out) const { out = transformed(*this, v, 0); }

void MATRIX3D::TransformPoints(POINT3D* p, int n) const {
    for (int i = 0; i < n; ++i) p[i] = transformed(*this, p[i], 1);
}
void MATRIX3D::TransformPoints(_point3d* p, int n) const {
    for (int i = 0; i < n; ++i) p[i] = transformed(*this, p[i], 1);
}
void MATRIX3D::TransformVectors(POINT3D* p, int n) const {
    for (int i = 0; i < n; ++i) p[i] = transformed(*this, p[i], 0);
}
void MATRIX3D::TransformVectors(_point3d* p, int n) const {
    for (int i = 0; i < n; ++i) p[i] = transformed(*this, p[i], 0);
}
void MATRIX3D::TransformPoints(const POINT3D* in, POINT3D* out, int n) const {
    if (in == out) return TransformPoints(out, n);
    for (int i = 0; i < n; ++i) out[i] = transformed(*this, in[i], 1);
}
void MATRIX3D::TransformPoints(const _point3d* in, _point3d* out, int n) const {
    if (in == out) return TransformPoints(out, n);
    for (int i = 0; i < n; ++i) out[i] = transformed(*this, in[i], 1);
}
void MATRIX3D::TransformVectors(const POINT3D* in, POINT3D* out, int n) const {
    if (in == out) return TransformVectors(out, n);
    for (int i = 0; i < n; ++i) out[i] = transformed(*this, in[i], 0);
}
void MATRIX3D::TransformVectors(const _point3d* in, _point3d* out, int n) const {
    if (in == out) return TransformVectors(out, n);
    for (int i = 0; i < n; ++i) out[i] = transformed(*this, in[i], 0);
}

int MATRIX3D::Save(e3_STREAM* stream, unsigned short chunkId, bool always) const {
    uint16_t mask = 0;
    bool floats = chunkId != 0;
    for (int i = 0; i < 16; ++i) {
        double v = m[i / 4][i % 4];
        if (v != ((i / 4 == i % 4) ? 1.0 : 0.0)) {
            mask |= uint16_t(1u << i);
            if (double(float(v)) != v) floats = false;
        }
    }
    if (mask == 0 && !always) return 1;
    if (chunkId) e3s::openChunk(stream, chunkId);
    e3s::writeWord(stream, mask);
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        double v = m[i / 4][i % 4];
        if (floats)
            e3s::writeFloat(stream, float(v));
        else
            e3s::writeItems(stream, &v, 1, 8);
    }
    if (chunkId) e3s::closeChunk(stream);
    return 1;
}

int MATRIX3D::Load(e3_STREAM* stream) {
    uint16_t mask = e3s::readWord(stream);
    IdentityMatrix();
    int n = 0;
    for (int i = 0; i < 16; ++i)
        if (mask & (1u << i)) ++n;
    bool floats = e3s::chunkSize(stream) == 2 + 4 * n;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        double v = 0;
        if (floats)
            v = e3s::readFloat(stream);
        else
            e3s::readItems(stream, &v, 1, 8);
        m[i / 4][i % 4] = v;
    }
    return 1;
}

void MtoH(const MATRIX3D* mx, HMatrix h) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) h[r][c] = mx->m[c][r];
}

matrix3d::matrix3d(const MATRIX3D& s) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = float(s.m[r][c]);
}

void matrix3d::p_Transform(POINT3D p, POINT3D& out) const {
    POINT3D r;
    r.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    r.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    r.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    out = r;
}

void matrix3d::v_Transform(POINT3D v, POINT3D& out) const {
    POINT3D r;
    r.x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
    r.y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
    r.z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2];
    out = r;
}

void matrix3d::TransformPoints(const POINT3D* in, POINT3D* out, int n) const {
    for (int i = 0; i < n; ++i) p_Transform(in[i], out[i]);
}
