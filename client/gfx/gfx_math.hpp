// Vector, matrix and quaternion math of the graphics layer: plain structs and inline free functions.
// Matrices are column-major (m0..m3 is the first column) and transform column vectors:
// x' = x·m0 + y·m4 + z·m8 + m12. MatrixMultiply(a, b) is the transform that applies a first, then b.
// Angles are in radians. Nothing here touches OpenGL or any other state.
#pragma once

#include <cmath>

struct Vector2 {
    float x, y;
};

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

// x, y, z is the vector part, w the scalar part.
using Quaternion = Vector4;

// Fields in index order, so the struct is the column-major float[16] that OpenGL takes.
struct Matrix {
    float m0, m1, m2, m3;
    float m4, m5, m6, m7;
    float m8, m9, m10, m11;
    float m12, m13, m14, m15;
};

#ifndef PI
#define PI 3.14159265358979323846f
#endif
#ifndef DEG2RAD
#define DEG2RAD (PI / 180.0f)
#endif
#ifndef RAD2DEG
#define RAD2DEG (180.0f / PI)
#endif

// ---- Vector2 ----

inline Vector2 Vector2Zero() { return {0.0f, 0.0f}; }
inline Vector2 Vector2Add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 Vector2Subtract(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 Vector2Scale(Vector2 v, float s) { return {v.x * s, v.y * s}; }
inline float Vector2DotProduct(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float Vector2Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float Vector2Distance(Vector2 a, Vector2 b) { return Vector2Length(Vector2Subtract(a, b)); }
// A zero vector stays zero.
inline Vector2 Vector2Normalize(Vector2 v) {
    float length = Vector2Length(v);
    return length > 0.0f ? Vector2Scale(v, 1.0f / length) : v;
}

// ---- Vector3 ----

inline Vector3 Vector3Zero() { return {0.0f, 0.0f, 0.0f}; }
inline Vector3 Vector3Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Vector3Subtract(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Vector3Scale(Vector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector3 Vector3Multiply(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 Vector3Negate(Vector3 v) { return {-v.x, -v.y, -v.z}; }
inline float Vector3DotProduct(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vector3CrossProduct(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vector3Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float Vector3Distance(Vector3 a, Vector3 b) { return Vector3Length(Vector3Subtract(a, b)); }
// A zero vector stays zero.
inline Vector3 Vector3Normalize(Vector3 v) {
    float length = Vector3Length(v);
    return length > 0.0f ? Vector3Scale(v, 1.0f / length) : v;
}
inline Vector3 Vector3Lerp(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// The affine transform of a point (translation included).
inline Vector3 Vector3Transform(Vector3 v, Matrix m) {
    return {v.x * m.m0 + v.y * m.m4 + v.z * m.m8 + m.m12, v.x * m.m1 + v.y * m.m5 + v.z * m.m9 + m.m13,
            v.x * m.m2 + v.y * m.m6 + v.z * m.m10 + m.m14};
}

// ---- Matrix ----

inline Matrix MatrixIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The transform that applies a first, then b (as a matrix product: b × a).
inline Matrix MatrixMultiply(Matrix a, Matrix b) {
    const float* A = &a.m0;
    const float* B = &b.m0;
    Matrix result;
    float* R = &result.m0;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += B[k * 4 + row] * A[column * 4 + k];
            R[column * 4 + row] = sum;
        }
    }
    return result;
}

inline Matrix MatrixTranslate(float x, float y, float z) {
    Matrix m = MatrixIdentity();
    m.m12 = x;
    m.m13 = y;
    m.m14 = z;
    return m;
}

inline Matrix MatrixScale(float x, float y, float z) {
    Matrix m = MatrixIdentity();
    m.m0 = x;
    m.m5 = y;
    m.m10 = z;
    return m;
}

// Counter-clockwise rotation by angle about axis (right-hand rule); the axis need not be unit length.
// A zero axis gives the identity.
inline Matrix MatrixRotate(Vector3 axis, float angle) {
    float length = Vector3Length(axis);
    if (!(length > 0.0f)) return MatrixIdentity();
    float x = axis.x / length, y = axis.y / length, z = axis.z / length;
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    Matrix m = MatrixIdentity();
    m.m0 = x * x * t + c;
    m.m1 = y * x * t + z * s;
    m.m2 = z * x * t - y * s;
    m.m4 = x * y * t - z * s;
    m.m5 = y * y * t + c;
    m.m6 = z * y * t + x * s;
    m.m8 = x * z * t + y * s;
    m.m9 = y * z * t - x * s;
    m.m10 = z * z * t + c;
    return m;
}

inline Matrix MatrixRotateX(float angle) { return MatrixRotate({1.0f, 0.0f, 0.0f}, angle); }
inline Matrix MatrixRotateY(float angle) { return MatrixRotate({0.0f, 1.0f, 0.0f}, angle); }
inline Matrix MatrixRotateZ(float angle) { return MatrixRotate({0.0f, 0.0f, 1.0f}, angle); }

inline Matrix MatrixTranspose(Matrix m) {
    return {m.m0, m.m4, m.m8, m.m12, m.m1, m.m5, m.m9, m.m13, m.m2, m.m6, m.m10, m.m14, m.m3, m.m7, m.m11, m.m15};
}

// The inverse by cofactors. A singular matrix (determinant 0 or not finite) gives the identity
// instead of infinities that would poison every later product.
inline Matrix MatrixInvert(Matrix mat) {
    float a00 = mat.m0, a01 = mat.m1, a02 = mat.m2, a03 = mat.m3;
    float a10 = mat.m4, a11 = mat.m5, a12 = mat.m6, a13 = mat.m7;
    float a20 = mat.m8, a21 = mat.m9, a22 = mat.m10, a23 = mat.m11;
    float a30 = mat.m12, a31 = mat.m13, a32 = mat.m14, a33 = mat.m15;
    float b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10, b02 = a00 * a13 - a03 * a10;
    float b03 = a01 * a12 - a02 * a11, b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
    float b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30, b08 = a20 * a33 - a23 * a30;
    float b09 = a21 * a32 - a22 * a31, b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
    float det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
    if (det == 0.0f || !std::isfinite(det)) return MatrixIdentity();
    float inv = 1.0f / det;
    Matrix r;
    r.m0 = (a11 * b11 - a12 * b10 + a13 * b09) * inv;
    r.m1 = (-a01 * b11 + a02 * b10 - a03 * b09) * inv;
    r.m2 = (a31 * b05 - a32 * b04 + a33 * b03) * inv;
    r.m3 = (-a21 * b05 + a22 * b04 - a23 * b03) * inv;
    r.m4 = (-a10 * b11 + a12 * b08 - a13 * b07) * inv;
    r.m5 = (a00 * b11 - a02 * b08 + a03 * b07) * inv;
    r.m6 = (-a30 * b05 + a32 * b02 - a33 * b01) * inv;
    r.m7 = (a20 * b05 - a22 * b02 + a23 * b01) * inv;
    r.m8 = (a10 * b10 - a11 * b08 + a13 * b06) * inv;
    r.m9 = (-a00 * b10 + a01 * b08 - a03 * b06) * inv;
    r.m10 = (a30 * b04 - a31 * b02 + a33 * b00) * inv;
    r.m11 = (-a20 * b04 + a21 * b02 - a23 * b00) * inv;
    r.m12 = (-a10 * b09 + a11 * b07 - a12 * b06) * inv;
    r.m13 = (a00 * b09 - a01 * b07 + a02 * b06) * inv;
    r.m14 = (-a30 * b03 + a31 * b01 - a32 * b00) * inv;
    r.m15 = (a20 * b03 - a21 * b01 + a22 * b00) * inv;
    return r;
}

// The view transform of a camera at eye looking at target: eye goes to the origin, target onto -z.
inline Matrix MatrixLookAt(Vector3 eye, Vector3 target, Vector3 up) {
    Vector3 z = Vector3Normalize(Vector3Subtract(eye, target));
    Vector3 x = Vector3Normalize(Vector3CrossProduct(up, z));
    Vector3 y = Vector3CrossProduct(z, x);
    return {x.x,
            y.x,
            z.x,
            0.0f,
            x.y,
            y.y,
            z.y,
            0.0f,
            x.z,
            y.z,
            z.z,
            0.0f,
            -Vector3DotProduct(x, eye),
            -Vector3DotProduct(y, eye),
            -Vector3DotProduct(z, eye),
            1.0f};
}

// OpenGL's perspective projection: vertical field of view fovY, depth -near..-far to -1..1.
inline Matrix MatrixPerspective(double fovY, double aspect, double nearPlane, double farPlane) {
    double f = 1.0 / std::tan(fovY / 2.0);
    Matrix m{};
    m.m0 = static_cast<float>(f / aspect);
    m.m5 = static_cast<float>(f);
    m.m10 = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
    m.m11 = -1.0f;
    m.m14 = static_cast<float>(2.0 * farPlane * nearPlane / (nearPlane - farPlane));
    return m;
}

// ---- Quaternion ----

inline Quaternion QuaternionIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

inline Quaternion QuaternionNormalize(Quaternion q) {
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f)) return QuaternionIdentity();
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// The rotation by angle about axis; a zero axis gives the identity.
inline Quaternion QuaternionFromAxisAngle(Vector3 axis, float angle) {
    Vector3 unit = Vector3Normalize(axis);
    if (Vector3Length(unit) == 0.0f) return QuaternionIdentity();
    float s = std::sin(angle * 0.5f);
    return QuaternionNormalize({unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)});
}

// Hamilton product: the rotation q1 × q2 applies q2 first, then q1.
inline Quaternion QuaternionMultiply(Quaternion q1, Quaternion q2) {
    return {
        q1.x * q2.w + q1.w * q2.x + q1.y * q2.z - q1.z * q2.y, q1.y * q2.w + q1.w * q2.y + q1.z * q2.x - q1.x * q2.z,
        q1.z * q2.w + q1.w * q2.z + q1.x * q2.y - q1.y * q2.x, q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z};
}

// Normalises when |w| > 1; angle = 2·acos(w); axis = (x, y, z) / √(1 − w²), or (1, 0, 0) when that root
// is not above 1e-6. w is clamped into −1..1 first, so rounding can never make acos return NaN.
inline void QuaternionToAxisAngle(Quaternion q, Vector3* outAxis, float* outAngle) {
    if (std::fabs(q.w) > 1.0f) q = QuaternionNormalize(q);
    float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    float angle = 2.0f * std::acos(w);
    float den = std::sqrt(1.0f - w * w);
    Vector3 axis = den > 0.000001f ? Vector3{q.x / den, q.y / den, q.z / den} : Vector3{1.0f, 0.0f, 0.0f};
    if (outAxis) *outAxis = axis;
    if (outAngle) *outAngle = angle;
}

// The rotation matrix of a unit quaternion.
inline Matrix QuaternionToMatrix(Quaternion q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix m = MatrixIdentity();
    m.m0 = 1.0f - 2.0f * (yy + zz);
    m.m1 = 2.0f * (xy + wz);
    m.m2 = 2.0f * (xz - wy);
    m.m4 = 2.0f * (xy - wz);
    m.m5 = 1.0f - 2.0f * (xx + zz);
    m.m6 = 2.0f * (yz + wx);
    m.m8 = 2.0f * (xz + wy);
    m.m9 = 2.0f * (yz - wx);
    m.m10 = 1.0f - 2.0f * (xx + yy);
    return m;
}

// v rotated by the unit quaternion q.
inline Vector3 Vector3RotateByQuaternion(Vector3 v, Quaternion q) { return Vector3Transform(v, QuaternionToMatrix(q)); }
