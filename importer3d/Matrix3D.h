#pragma once
// 4x4 transformation matrices: row vectors multiplied on the left, translation in row 3,
// right-handed rotations in radians.
#include "importer3d/Point3D.h"

struct QUAT;
struct ANGLEAXIS;
struct ANGLEAXISex;
struct AFFINEPARTS;
struct e3_STREAM;

typedef double HMatrix[4][4];

struct MATRIX3D {
    double m[4][4];

    MATRIX3D() { IdentityMatrix(); }
    MATRIX3D(const float* values, int count);
    MATRIX3D(const double* values, int count);

    void IdentityMatrix();
    void SetTranslate(POINT3D p);
    void SetTranslate(_point3d p);
    void SetScale(POINT3D s);
    void SetRotateX(double a);
    void SetRotateY(double a);
    void SetRotateZ(double a);
    void SetRotate(POINT3D angles);
    void SetRotate(_point3d angles);
    void SetRotateYPW(float y, float p, float w);
    void SetRotate(const ANGLEAXIS& aa);
    void SetRotate(_point3d axis, double angle);
    void SetRotate(const ANGLEAXISex& aa);
    void SetRotate(_point3d centre, _point3d axis, double angle);
    void SetRotate(const QUAT& q);
    void AffineCompose(const AFFINEPARTS& parts);
    void SetView(POINT3D& eye, POINT3D& target, POINT3D& up);
    void _FromUpDir(MATRIX3D& out, POINT3D& eye, POINT3D& target, POINT3D& up) const;
    void SetAlignVectors(POINT3D a, POINT3D b);
    void Set3DSCamera(POINT3D& direction, float roll);
    void SetMul(const MATRIX3D& a, const MATRIX3D& b);
    void SetM1(const MATRIX3D& a, const MATRIX3D& b);
    void SetM2(const MATRIX3D& a, const MATRIX3D& b);
    void SetLocalMatrix(const MATRIX3D& a, const MATRIX3D& b);
    void Invert(const MATRIX3D& source);
    void Invert();

    void Transform(const MATRIX3D& b);
    void Rotate(POINT3D angles);
    void Rotate(_point3d angles);
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    void Rotate(const ANGLEAXIS& aa);
    void Rotate(const ANGLEAXISex& aa);
    void Rotate(const QUAT& q);
    void Scale(POINT3D s);
    void Offset(POINT3D p);
    void MoveTo(POINT3D p);
    void NoTranslate();
    void NoScale();
    void NoRotate();
    void Transpose();
    void Flip();

    bool Equal(const MATRIX3D& b, double tolerance) const;
    bool IsIdentity(double tolerance) const;
    bool IsFlipped() const;
    double Det() const;
    double Sign() const;
    void GetRotate(QUAT& q) const;
    void GetRotate(ANGLEAXIS& aa) const;
    POINT3D GetEulerAngles(int order) const;
    POINT3D GetScale() const;
    void GetRotate(POINT3D& angles) const;
    void GetRotate(_point3d& angles) const;
    int Decompose(_point3d* translation, _point3d* rotation, _point3d* scale, _point3d* shear,
                  _point4d* perspective) const;
    int Decompose(POINT3D* translation, POINT3D* rotation, POINT3D* scale, POINT3D* shear,
                  POINT4D* perspective) const;
    void AffineDecompose(AFFINEPARTS& parts) const;

    POINT3D PointTransform(POINT3D p) const;
    _point3d PointTransform(_point3d p) const;
    void p_Transform(POINT3D p, POINT3D& out) const;
    void p_Transform(_point3d p, _point3d& out) const;
    POINT3D VectorTransform(POINT3D v) const;
    _point3d VectorTransform(_point3d v) const;
    void v_Transform(POINT3D v, POINT3D& out) const;
    void v_Transform(_point3d v, _point3d& out) const;
    void TransformPoints(POINT3D* points, int count) const;
    void TransformPoints(_point3d* points, int count) const;
    void TransformVectors(POINT3D* vectors, int count) const;
    void TransformVectors(_point3d* vectors, int count) const;
    void TransformPoints(const POINT3D* in, POINT3D* out, int count) const;
    void TransformPoints(const _point3d* in, _point3d* out, int count) const;
    void TransformVectors(const POINT3D* in, POINT3D* out, int count) const;
    void TransformVectors(const _point3d* in, _point3d* out, int count) const;

    int Save(e3_STREAM* stream, unsigned short chunkId, bool always) const;
    int Load(e3_STREAM* stream);
};

MATRIX3D operator*(const MATRIX3D& a, const MATRIX3D& b);
void MT_MF1(const MATRIX3D& a, MATRIX3D& out, const MATRIX3D& b);
void MT_MF2(const MATRIX3D& a, const MATRIX3D& b, MATRIX3D& out);
void MtoH(const MATRIX3D* m, HMatrix h);

struct matrix3d {
    float m[4][4];
    matrix3d() = default;
    explicit matrix3d(const MATRIX3D& source);
    void p_Transform(POINT3D p, POINT3D& out) const;
    void v_Transform(POINT3D v, POINT3D& out) const;
    void TransformPoints(const POINT3D* in, POINT3D* out, int count) const;
};
