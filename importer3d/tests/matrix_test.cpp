#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "importer3d/E3Interfaces.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"
#include "importer3d/tests/PythonPeer.h"
#include "platform/hosts/e3d/MemoryStream.h"

using hostkit::e3d::MemoryStream;

namespace {
constexpr double kPi = 3.14159265358979323846;

MATRIX3D diag(double a, double b, double c, double d) {
    MATRIX3D m;
    m.m[0][0] = a, m.m[1][1] = b, m.m[2][2] = c, m.m[3][3] = d;
    return m;
}

MATRIX3D randomAffine(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-3, 3);
    MATRIX3D m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = u(rng);
    return m;
}

std::string pyMatrix(const MATRIX3D& m) {
    std::string s = "np.array([";
    for (int r = 0; r < 4; ++r) {
        s += "[";
        for (int c = 0; c < 4; ++c) s += hostkit::number(m.m[r][c]) + ",";
        s += "],";
    }
    return s + "])";
}

void expectNear(const MATRIX3D& a, const MATRIX3D& b, double tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}
}  // namespace

TEST(Matrix3D, InvertAndMultiplyAgreeWithNumpy) {
    std::mt19937 rng(7);
    std::vector<MATRIX3D> as, bs;
    std::string script = "import numpy as np\nout=[]\n";
    for (int i = 0; i < 20; ++i) {
        as.push_back(randomAffine(rng));
        bs.push_back(randomAffine(rng));
        script += "A=" + pyMatrix(as.back()) + "\nB=" + pyMatrix(bs.back()) + "\n";
        script += "out += list(np.linalg.inv(A).flatten()) + list((A@B).flatten()) + [np.linalg.det(A)]\n";
    }
    script += "print(' '.join(repr(float(v)) for v in out))\n";
    std::string text;
    ASSERT_TRUE(meshport_test::runPython(script, text)) << text;
    auto v = meshport_test::numbers(text);
    ASSERT_EQ(v.size(), 20u * 33u);
    for (int i = 0; i < 20; ++i) {
        const double* base = v.data() + i * 33;
        MATRIX3D inv;
        inv.Invert(as[size_t(i)]);
        MATRIX3D product = as[size_t(i)] * bs[size_t(i)];
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(inv.m[k / 4][k % 4], base[k], 1e-9 * (1 + std::fabs(base[k]))) << i << " inverse " << k;
            EXPECT_NEAR(product.m[k / 4][k % 4], base[16 + k], 1e-9 * (1 + std::fabs(base[16 + k]))) << i;
        }
        EXPECT_NEAR(as[size_t(i)].Det(), base[32], 1e-9 * (1 + std::fabs(base[32])));
        MATRIX3D one = as[size_t(i)] * inv;
        EXPECT_TRUE(one.IsIdentity(1e-9));
    }
}

TEST(Matrix3D, InvertEdgeCases) {
    MATRIX3D m = diag(2, 4, 8, 1);
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 1;
    MATRIX3D inv;
    inv.Invert(m);
    MATRIX3D expected = diag(0.5, 0.25, 0.125, 1);
    expected.m[3][0] = -0.5, expected.m[3][1] = -0.25, expected.m[3][2] = -0.125;
    EXPECT_TRUE(inv.Equal(expected, 0));
    MATRIX3D singular = diag(1, 0, 1, 1);  // zero column in the upper 3x3
    singular.m[3][0] = 5;
    singular.Invert();
    EXPECT_TRUE(singular.IsIdentity(0));
    MATRIX3D tiny = diag(1e-20, 1e-20, 1e-20, 1);
    tiny.Invert();
    EXPECT_FALSE(tiny.IsIdentity(0));  // small but well conditioned: not singular
}

TEST(Matrix3D, RotationsAreRightHandedRowVectors) {
    MATRIX3D z;
    z.SetRotateZ(kPi / 2);
    POINT3D p = z.PointTransform(POINT3D(1, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-7);
    EXPECT_NEAR(p.y, 1, 1e-7);
    MATRIX3D x, y;
    x.SetRotateX(kPi / 2);
    y.SetRotateY(kPi / 2);
    EXPECT_NEAR(x.VectorTransform(POINT3D(0, 1, 0)).z, 1, 1e-7);
    EXPECT_NEAR(y.VectorTransform(POINT3D(0, 0, 1)).x, 1, 1e-7);
    // SetRotate(angles) is Rx * Ry * Rz; Rotate appends.
    MATRIX3D xyz;
    xyz.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    MATRIX3D built;
    built.SetRotateX(double(0.1f));
    built.RotateY(double(0.2f));
    built.RotateZ(double(0.3f));
    expectNear(xyz, built, 1e-15);
    MATRIX3D ypw;
    ypw.SetRotateYPW(0.1f, 0.2f, 0.3f);
    MATRIX3D ypwBuilt;
    ypwBuilt.SetRotateZ(double(0.3f));
    ypwBuilt.RotateX(double(0.2f));
    ypwBuilt.RotateY(double(0.1f));
    expectNear(ypw, ypwBuilt, 1e-15);
}

TEST(Matrix3D, AngleAxisRotations) {
    MATRIX3D a, z;
    a.SetRotate(ANGLEAXIS(0, 0, 0, 0.7f));
    z.SetRotateZ(double(0.7f));
    expectNear(a, z, 1e-15);
    // Any axis: orthonormal, the axis is fixed, and the angle is right-handed.
    MATRIX3D r;
    r.SetRotate(_point3d(1, 2, 2), 0.5);
    _point3d axis = r.VectorTransform(_point3d(1, 2, 2));
    EXPECT_NEAR(axis.x, 1, 1e-12);
    EXPECT_NEAR(axis.z, 2, 1e-12);
    EXPECT_NEAR(r.Det(), 1, 1e-12);
    MATRIX3D c;
    ANGLEAXISex ex{POINT3D(1, 0, 0), ANGLEAXIS(0, 0, 1, float(kPi))};
    c.SetRotate(ex);
    POINT3D kept = c.PointTransform(POINT3D(1, 0, 0)), moved = c.PointTransform(POINT3D(0, 0, 0));
    EXPECT_NEAR(kept.x, 1, 1e-6);
    EXPECT_NEAR(kept.y, 0, 1e-6);
    EXPECT_NEAR(moved.x, 2, 1e-6);
    EXPECT_NEAR(moved.y, 0, 1e-6);
}

TEST(Matrix3D, AlignVectors) {
    MATRIX3D m, z;
    m.SetAlignVectors(POINT3D(1, 0, 0), POINT3D(0, 1, 0));
    z.SetRotateZ(kPi / 2);
    expectNear(m, z, 1e-7);
    m.SetAlignVectors(POINT3D(1, 0, 0), POINT3D(-1, 0, 0));
    z.SetRotateZ(kPi);
    expectNear(m, z, 1e-12);
    m.SetAlignVectors(POINT3D(0, 0, 2), POINT3D(0, 0, 1));
    EXPECT_TRUE(m.IsIdentity(0));
    m.SetAlignVectors(POINT3D(1, 1, 0), POINT3D(0, 1, 1));
    POINT3D b = m.VectorTransform(POINT3D(float(std::sqrt(0.5)), float(std::sqrt(0.5)), 0));
    EXPECT_NEAR(b.x, 0, 1e-6);
    EXPECT_NEAR(b.y, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(b.z, std::sqrt(0.5), 1e-6);
}

TEST(Matrix3D, FlipIsFlippedAndSimpleChanges) {
    EXPECT_TRUE(diag(-1, 1, 1, 1).IsFlipped());
    MATRIX3D r;
    r.SetRotate(POINT3D(0.3f, 1.1f, -2));
    EXPECT_FALSE(r.IsFlipped());
    MATRIX3D t;
    t.SetTranslate(POINT3D(1, 2, 3));
    t.Flip();
    EXPECT_EQ(t.m[3][0], 1);
    EXPECT_EQ(t.m[3][1], 3);
    EXPECT_EQ(t.m[3][2], 2);
    MATRIX3D g;
    g.m[0][1] = 5, g.m[1][3] = 7, g.m[2][0] = 9;
    g.Flip();
    EXPECT_EQ(g.m[0][2], 5);  // columns 1 and 2 swapped
    EXPECT_EQ(g.m[1][0], 9);  // rows 1 and 2 swapped
    EXPECT_EQ(g.m[1][3], 7);  // column 3 stays
    MATRIX3D s;
    s.Scale(POINT3D(1, 1, 1));
    EXPECT_TRUE(s.IsIdentity(0));
    s.Scale(POINT3D(2, 3, 4));
    s.Offset(POINT3D(1, 1, 1));
    s.Offset(POINT3D(1, 0, 0));
    EXPECT_EQ(s.m[3][0], 2);
    s.NoScale();
    EXPECT_EQ(s.m[1][1], 1);
    s.MoveTo(POINT3D(4, 5, 6));
    EXPECT_EQ(s.m[3][2], 6);
    s.NoTranslate();
    EXPECT_TRUE(s.IsIdentity(0));
    MATRIX3D nan;
    nan.m[0][0] = std::nan("");
    EXPECT_FALSE(nan.Equal(nan, 0));
    EXPECT_TRUE(MATRIX3D().Equal(diag(1.001, 1, 1, 1), 0.01));
}

TEST(Matrix3D, LocalAndRelativeMatrices) {
    std::mt19937 rng(3);
    MATRIX3D parent = randomAffine(rng), child = randomAffine(rng), out;
    out.SetLocalMatrix(parent, child);  // child * parent^-1
    expectNear(out * parent, child, 1e-9);
    out.SetM1(child, parent);
    expectNear(out * parent, child, 1e-9);
    out.SetM2(child, parent);  // parent^-1 * child
    expectNear(parent * out, child, 1e-9);
}

TEST(Matrix3D, ViewAndCameraMatrices) {
    POINT3D eye(1, 2, 3), target(1, 2, -7), up(1, 3, 3);
    MATRIX3D v;
    v.SetView(eye, target, up);
    POINT3D e = v.PointTransform(POINT3D(0, 0, 0));
    EXPECT_NEAR(e.x, 1, 1e-6);
    EXPECT_NEAR(e.z, 3, 1e-6);
    EXPECT_NEAR(v.Det(), 1, 1e-5);
    POINT3D dir(0, 1, 0);
    MATRIX3D cam;
    cam.Set3DSCamera(dir, 0);
    EXPECT_NEAR(cam.m[2][1], 1, 1e-7);  // row 2 is the view direction
    EXPECT_NEAR(std::fabs(cam.Det()), 1, 1e-6);
    POINT3D along(0, 0, 5);
    cam.Set3DSCamera(along, 0.5f);
    EXPECT_NEAR(std::fabs(cam.Det()), 1, 1e-6);  // a basis even along the z axis
}

TEST(Matrix3D, TransformFamiliesAgree) {
    MATRIX3D m;
    m.SetRotate(POINT3D(0.2f, -0.4f, 1.0f));
    m.Offset(POINT3D(1, 2, 3));
    POINT3D pts[3] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}}, out[3], same[3] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
    m.TransformPoints(pts, out, 3);
    m.TransformPoints(same, same, 3);
    matrix3d single(m);
    for (int i = 0; i < 3; ++i) {
        POINT3D one = m.PointTransform(pts[i]), f;
        EXPECT_EQ(out[i], one);
        EXPECT_EQ(same[i], one);
        single.p_Transform(pts[i], f);
        EXPECT_NEAR((f - one).Length(), 0, 1e-5);
        POINT3D v = m.VectorTransform(pts[i]);
        EXPECT_NEAR((one - v - POINT3D(1, 2, 3)).Length(), 0, 1e-5);
    }
}

TEST(Matrix3D, SaveKeepsOnlyElementsThatDiffer) {
    MemoryStream none;
    EXPECT_EQ(MATRIX3D().Save(none.as<e3_STREAM>(), 0, false), 1);
    EXPECT_TRUE(none.bytes().empty());
    MemoryStream mask;
    MATRIX3D().Save(mask.as<e3_STREAM>(), 0, true);
    EXPECT_EQ(mask.bytes(), (std::vector<uint8_t>{0, 0}));

    MATRIX3D t;
    t.SetTranslate(POINT3D(1, 2, 3));
    MemoryStream chunk;
    t.Save(chunk.as<e3_STREAM>(), 0x4A, false);
    EXPECT_EQ(chunk.journal().lines(), (std::vector<std::string>{"39 74", "24 28672", "54 1", "54 2", "54 3", "40"}));
    ASSERT_EQ(chunk.bytes().size(), 6u + 14u);
    MemoryStream in(chunk.bytes());
    ASSERT_EQ(e3abi::call<e3abi::stream::OpenChunk>(in.object(), 39, uint16_t(0x4A)), 1);
    MATRIX3D back;
    back.Load(in.as<e3_STREAM>());
    EXPECT_TRUE(back.Equal(t, 0));

    // Without a chunk, or with a value no float holds, the elements are doubles.
    MATRIX3D r;
    r.SetRotateZ(0.1);
    MemoryStream plain;
    r.Save(plain.as<e3_STREAM>(), 0, false);
    EXPECT_EQ(plain.bytes().size(), 2u + 4u * 8u);
    MemoryStream dbl;
    r.Save(dbl.as<e3_STREAM>(), 9, false);
    MemoryStream dblIn(dbl.bytes());
    e3abi::call<e3abi::stream::OpenChunk>(dblIn.object(), 39, uint16_t(9));
    back.Load(dblIn.as<e3_STREAM>());
    EXPECT_TRUE(back.Equal(r, 0));
}
