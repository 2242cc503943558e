#include <gtest/gtest.h>

#include <cmath>

#include "importer3d/E3Interfaces.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Point3D.h"
#include "platform/hosts/e3d/MemoryStream.h"

using hostkit::e3d::MemoryStream;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(Point3D, NormalizeZeroUnitAndGeneral) {
    POINT3D z;
    z.Normalize();
    EXPECT_EQ(z, POINT3D(0, 0, 1));
    POINT3D p(3, 0, 4);
    p.Normalize();
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.z, 0.8f);
    POINT3D unit(0, 1, 0);
    unit.Normalize();
    EXPECT_EQ(unit, POINT3D(0, 1, 0));
    _point3d d(0, 0, 0);
    d.Normalize();
    EXPECT_EQ(d.z, 1.0);
    _point3d e(0, 3, 4);
    e.Normalize();
    EXPECT_DOUBLE_EQ(e.y, 0.6);
}

TEST(Point3D, RoundHalfAwayFromZero) {
    struct Case { double value, step, expected; } cases[] = {
        {-2.5, 1, -3}, {2.5, 1, 3}, {7.3, 0, 7.3}, {7.3, -1, 7.3}, {0.26, 0.5, 0.5}, {-0.74, 0.5, -0.5},
    };
    for (const auto& c : cases) {
        double v = c.value;
        _round(v, c.step);
        EXPECT_DOUBLE_EQ(v, c.expected) << c.value << " step " << c.step;
        float f = float(c.value);
        _round(f, float(c.step));
        EXPECT_FLOAT_EQ(f, float(c.expected));
    }
}

TEST(Point3D, SwapModes) {
    struct Case { int mode; POINT3D expected; } cases[] = {
        {1, {1, 3, 2}}, {2, {2, 1, 3}}, {3, {2, 3, 1}}, {4, {3, 1, 2}}, {5, {3, 2, 1}}, {6, {1, 2, 3}}, {0, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        POINT3D p(1, 2, 3);
        p.Swap(c.mode);
        EXPECT_EQ(p, c.expected) << "mode " << c.mode;
    }
}

TEST(Point3D, LimitAndAbs) {
    POINT3D p(-5, 0.5, 9);
    p.Limit(0, 1);
    EXPECT_EQ(p, POINT3D(0, 0.5, 1));
    POINT3D q(-1, 2, -0.5);
    q.ABS();
    EXPECT_EQ(q, POINT3D(1, 2, 0.5));
}

TEST(Point3D, AnglesByXY) {
    struct Case { double x, y, angle, positive; } cases[] = {
        {0, 0, 0, 0}, {-1, 0, kPi, kPi}, {1, 0, 0, 0}, {0, -1, -kPi / 2, 3 * kPi / 2}, {0, 1, kPi / 2, kPi / 2},
        {1, 1, kPi / 4, kPi / 4}, {-1, 1, 3 * kPi / 4, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4, 5 * kPi / 4},
        {1, -1, -kPi / 4, 7 * kPi / 4},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GetAngleByXY(c.x, c.y), c.angle, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(p_GetAngleByXY(c.x, c.y), c.positive, 1e-12) << c.x << "," << c.y;
        // Both agree with atan2 up to a whole turn.
        double a = std::atan2(c.y, c.x);
        EXPECT_NEAR(std::remainder(GetAngleByXY(c.x, c.y) - a, 2 * kPi), 0, 1e-12);
    }
}

TEST(Point3D, PackedNormals) {
    EXPECT_EQ(POINT3D(0, 0, 1).EncodeNormal(65535), 0u);
    unsigned code = POINT3D(1, 0, 0).EncodeNormal(65535);
    EXPECT_EQ(code >> 16, 32768u);
    EXPECT_EQ(code & 0xFFFF, 0u);
    POINT3D back;
    back.DecodeNormal(code, 65535);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    EXPECT_NEAR(back.z, 0, kPi / 65535 + 1e-6);
    // A round trip stays within one step for directions all around the sphere.
    for (int i = 0; i < 50; ++i) {
        POINT3D p(float(std::cos(i * 0.7) * std::sin(i * 0.3 + 0.1)), float(std::sin(i * 0.7) * std::sin(i * 0.3 + 0.1)),
                  float(std::cos(i * 0.3 + 0.1)));
        p.Normalize();
        POINT3D d;
        d.DecodeNormal(p.EncodeNormal(4096), 4096);
        EXPECT_NEAR((d - p).Length(), 0, 2 * 2 * kPi / 4096) << i;
    }
}

TEST(Point3D, VectorHelpers) {
    Vector3 zero{0, 0, 0};
    V3Scale(&zero, 5);
    EXPECT_EQ(V3Length(&zero), 0);
    Vector3 a{3, 0, 4}, b{0, 1, 0}, r;
    V3Scale(&a, 10);
    EXPECT_DOUBLE_EQ(a.x, 6);
    EXPECT_DOUBLE_EQ(a.z, 8);
    V3Cross(&a, &b, &r);
    EXPECT_DOUBLE_EQ(r.x, -8);
    EXPECT_DOUBLE_EQ(r.z, 6);
    V3Combine(&a, &b, &r, 0.5, 2);
    EXPECT_DOUBLE_EQ(r.x, 3);
    EXPECT_DOUBLE_EQ(r.y, 2);
    EXPECT_DOUBLE_EQ(V3Dot(&a, &a), 100);
    EXPECT_DOUBLE_EQ(det2x2(1, 2, 3, 4), -2);
    // Columns (1,0,0), (0,2,0), (1,0,3).
    EXPECT_DOUBLE_EQ(det3x3(1, 0, 0, 0, 2, 0, 1, 0, 3), 6);
    EXPECT_DOUBLE_EQ(det3x3(0, 1, 0, 1, 0, 0, 0, 0, 1), -1);
    MATRIX3D m;
    m.SetTranslate(POINT3D(1, 2, 3));
    Vector4 in{1, 1, 1, 1}, out;
    V4MulPointByMatrix(&in, &m, &out);
    EXPECT_DOUBLE_EQ(out.x, 2);
    EXPECT_DOUBLE_EQ(out.z, 4);
    EXPECT_DOUBLE_EQ(out.w, 1);
}

TEST(Point3D, SaveAndLoadThroughStream) {
    MemoryStream out;
    POINT3D p(1.5f, -2, 3.25f);
    EXPECT_EQ(p.Save(out.as<e3_STREAM>(), 0x20), 1);
    EXPECT_EQ(out.journal().lines(), (std::vector<std::string>{"39 32", "46 3 4", "40"}));
    EXPECT_EQ(out.bytes().size(), 18u);
    MemoryStream in(std::vector<uint8_t>(out.bytes().begin() + 6, out.bytes().end()));
    POINT3D q;
    EXPECT_EQ(q.Load(in.as<e3_STREAM>()), 1);
    EXPECT_EQ(q, p);
    EXPECT_EQ(q.Load(in.as<e3_STREAM>()), -8);  // nothing left
    EXPECT_EQ(q, p);
    MemoryStream failing;
    failing.failing().insert(46);
    EXPECT_EQ(p.Save(failing.as<e3_STREAM>(), 0), -8);
}
