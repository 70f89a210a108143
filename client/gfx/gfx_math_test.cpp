// Tables for the vector, matrix and quaternion math: products in the documented order, inverses,
// rotations by hand-worked values, the camera matrices, and quaternion round trips.
#include <gtest/gtest.h>

#include "gfx_math.hpp"

namespace {

constexpr float kEps = 1e-5f;
const float kHalfSqrt2 = std::sqrt(0.5f);

void expectNear(Vector3 actual, Vector3 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

void expectNear(const Matrix& actual, const Matrix& expected, float eps = kEps) {
    const float* a = &actual.m0;
    const float* e = &expected.m0;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], e[i], eps) << "m" << i;
}

TEST(GfxMath, VectorBasics) {
    expectNear(Vector3CrossProduct({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expectNear(Vector3CrossProduct({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
    EXPECT_FLOAT_EQ(Vector3DotProduct({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_FLOAT_EQ(Vector3Length({3, 4, 12}), 13.0f);
    expectNear(Vector3Normalize({0, 0, -7}), {0, 0, -1});
    expectNear(Vector3Normalize({0, 0, 0}), {0, 0, 0});
    EXPECT_FLOAT_EQ(Vector2Length(Vector2Subtract({4, 6}, {1, 2})), 5.0f);
    // The affine transform takes the translation from m12..m14.
    Matrix m = MatrixIdentity();
    m.m0 = 2;
    m.m4 = 3;
    m.m12 = 10;
    m.m13 = 20;
    expectNear(Vector3Transform({1, 1, 1}, m), {15, 21, 1});
}

// MatrixMultiply(a, b) applies a first: each row is a point put through a product of named steps.
TEST(GfxMath, MultiplyAppliesTheFirstArgumentFirst) {
    struct Case {
        const char* name;
        Matrix matrix;
        Vector3 point;
        Vector3 expected;
    };
    const Case cases[] = {
        {"translate then scale", MatrixMultiply(MatrixTranslate(1, 0, 0), MatrixScale(2, 3, 4)), {0, 1, 1}, {2, 3, 4}},
        {"scale then translate", MatrixMultiply(MatrixScale(2, 3, 4), MatrixTranslate(1, 0, 0)), {0, 1, 1}, {1, 3, 4}},
        {"rotate Y 90 then translate",
         MatrixMultiply(MatrixRotateY(PI / 2), MatrixTranslate(0, 0, 5)),
         {1, 0, 0},
         {0, 0, 4}},
        {"translate then rotate Y 90",
         MatrixMultiply(MatrixTranslate(0, 0, 5), MatrixRotateY(PI / 2)),
         {1, 0, 0},
         {5, 0, -1}},
        {"rotate Z 90 then rotate X 90",
         MatrixMultiply(MatrixRotateZ(PI / 2), MatrixRotateX(PI / 2)),
         {1, 0, 0},
         {0, 0, 1}},
        {"three steps",
         MatrixMultiply(MatrixMultiply(MatrixScale(2, 2, 2), MatrixRotateZ(PI / 2)), MatrixTranslate(1, 1, 1)),
         {1, 0, 0},
         {1, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(Vector3Transform(c.point, c.matrix), c.expected);
    }
}

// Right-hand rotations, worked by hand.
TEST(GfxMath, Rotations) {
    struct Case {
        Matrix matrix;
        Vector3 point;
        Vector3 expected;
    };
    const Case cases[] = {
        {MatrixRotateY(PI / 2), {1, 0, 0}, {0, 0, -1}},
        {MatrixRotateY(PI / 2), {0, 0, 1}, {1, 0, 0}},
        {MatrixRotateZ(PI / 2), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotateX(PI / 2), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotate({0, 0, 3}, PI / 2), {1, 0, 0}, {0, 1, 0}},  // the axis need not be unit length
        {MatrixRotate({1, 1, 1}, 2 * PI / 3), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotate({0, 1, 0}, PI), {1, 2, 3}, {-1, 2, -3}},
        {MatrixRotate({0, 0, 0}, 1.0f), {1, 2, 3}, {1, 2, 3}},  // a zero axis turns nothing
    };
    for (const Case& c : cases) expectNear(Vector3Transform(c.point, c.matrix), c.expected);
}

TEST(GfxMath, InverseAndTranspose) {
    // translate(1, 2, 3) after scale(2, 4, 8): the inverse by hand scales by the reciprocals after
    // moving back.
    Matrix m = MatrixMultiply(MatrixScale(2, 4, 8), MatrixTranslate(1, 2, 3));
    Matrix expected = MatrixMultiply(MatrixTranslate(-1, -2, -3), MatrixScale(0.5f, 0.25f, 0.125f));
    expectNear(MatrixInvert(m), expected);

    const Matrix samples[] = {
        MatrixRotate({0.3f, -1, 0.2f}, 0.7f),
        MatrixMultiply(MatrixMultiply(MatrixScale(1, 3, 0.5f), MatrixRotateZ(1.1f)), MatrixTranslate(4, -2, 9)),
        MatrixLookAt({3, 7, 5}, {0, 0, 0.4f}, {0, 1, 0}),
        MatrixPerspective(40 * DEG2RAD, 16.0 / 9.0, 0.01, 1000.0),
    };
    for (const Matrix& sample : samples) {
        expectNear(MatrixMultiply(sample, MatrixInvert(sample)), MatrixIdentity(), 1e-4f);
        expectNear(MatrixMultiply(MatrixInvert(sample), sample), MatrixIdentity(), 1e-4f);
    }
    // A singular matrix gives the identity instead of infinities.
    expectNear(MatrixInvert(MatrixScale(1, 0, 1)), MatrixIdentity());

    Matrix t = MatrixTranspose(MatrixTranslate(1, 2, 3));
    EXPECT_FLOAT_EQ(t.m3, 1);
    EXPECT_FLOAT_EQ(t.m7, 2);
    EXPECT_FLOAT_EQ(t.m11, 3);
    EXPECT_FLOAT_EQ(t.m12, 0);
}

TEST(GfxMath, LookAtAndPerspective) {
    Matrix view = MatrixLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    expectNear(Vector3Transform({0, 0, 0}, view), {0, 0, -5});
    expectNear(Vector3Transform({1, 2, 0}, view), {1, 2, -5});
    // Looking down from above with +z as the screen's down direction (the board camera's view).
    Matrix down = MatrixLookAt({0, 10, 0.001f}, {0, 0, 0}, {0, 1, 0});
    Vector3 right = Vector3Transform({1, 0, 0}, down);
    EXPECT_NEAR(right.x, 1, 1e-3);

    // Points on the near and far planes land on depth -1 and +1; the edge of the view on x = ±1.
    const double nearPlane = 0.5, farPlane = 100.0;
    Matrix projection = MatrixPerspective(90 * DEG2RAD, 2.0, nearPlane, farPlane);
    auto clip = [&projection](Vector3 p) {
        const Matrix& m = projection;
        float w = p.x * m.m3 + p.y * m.m7 + p.z * m.m11 + m.m15;
        return Vector3{(p.x * m.m0 + p.y * m.m4 + p.z * m.m8 + m.m12) / w,
                       (p.x * m.m1 + p.y * m.m5 + p.z * m.m9 + m.m13) / w,
                       (p.x * m.m2 + p.y * m.m6 + p.z * m.m10 + m.m14) / w};
    };
    expectNear(clip({0, 0, -0.5f}), {0, 0, -1});
    expectNear(clip({0, 0, -100}), {0, 0, 1}, 1e-4f);
    expectNear(clip({2, 1, -1}), {1, 1, clip({0, 0, -1}).z});
}

// Rotating a set of vectors compares two rotations whatever the sign of the quaternion.
void expectSameRotation(const Matrix& a, const Matrix& b, float eps) {
    const Vector3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.5f, 0.8f}};
    for (Vector3 p : probes) expectNear(Vector3Transform(p, a), Vector3Transform(p, b), eps);
}

TEST(GfxMath, QuaternionAxisAngleRoundTrips) {
    struct Case {
        const char* name;
        Vector3 axis;
        float angle;
    };
    const Case cases[] = {
        {"0", {0, 1, 0}, 0.0f},         {"90 about z", {0, 0, 1}, PI / 2},
        {"180 about x", {1, 0, 0}, PI}, {"120 about a slanted axis", {1, 2, -2}, 2 * PI / 3},
        {"tiny", {0, 1, 0}, 1e-4f},     {"small", {0.6f, 0, 0.8f}, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion q = QuaternionFromAxisAngle(c.axis, c.angle);
        Vector3 axis;
        float angle;
        QuaternionToAxisAngle(q, &axis, &angle);
        EXPECT_FALSE(std::isnan(angle));
        expectSameRotation(MatrixRotate(axis, angle), MatrixRotate(c.axis, c.angle), 1e-3f);
    }
    // w = 1 (and the root not above 1e-6): axis (1, 0, 0), angle 0.
    Vector3 axis;
    float angle;
    QuaternionToAxisAngle({0, 0, 0, 1}, &axis, &angle);
    expectNear(axis, {1, 0, 0});
    EXPECT_FLOAT_EQ(angle, 0.0f);
    // |w| just above 1: normalised first, never NaN.
    QuaternionToAxisAngle({0, 0, 0, 1.0000002f}, &axis, &angle);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, 0.0f, 1e-3);
    expectNear(axis, {1, 0, 0});
    // An unnormalised quaternion with |w| > 1 gives the rotation of its normalised form.
    Quaternion loose = {0.0f, 0.0f, 1.2f, 1.2f};
    QuaternionToAxisAngle(loose, &axis, &angle);
    expectNear(axis, {0, 0, 1}, 1e-5f);
    EXPECT_NEAR(angle, PI / 2, 1e-5);
}

// The face table of the dice: each quaternion as written there, and the product order.
TEST(GfxMath, QuaternionsOfTheDiceFacesAndTheHamiltonOrder) {
    struct Face {
        Vector3 axis;
        float angle;
        Quaternion expected;
    };
    const Face faces[] = {
        {{0, 0, 1}, PI / 2, {0, 0, kHalfSqrt2, kHalfSqrt2}},
        {{1, 0, 0}, -PI / 2, {-kHalfSqrt2, 0, 0, kHalfSqrt2}},
        {{1, 0, 0}, PI / 2, {kHalfSqrt2, 0, 0, kHalfSqrt2}},
        {{0, 0, 1}, -PI / 2, {0, 0, -kHalfSqrt2, kHalfSqrt2}},
    };
    for (const Face& face : faces) {
        Quaternion q = QuaternionFromAxisAngle(face.axis, face.angle);
        EXPECT_NEAR(q.x, face.expected.x, kEps);
        EXPECT_NEAR(q.y, face.expected.y, kEps);
        EXPECT_NEAR(q.z, face.expected.z, kEps);
        EXPECT_NEAR(q.w, face.expected.w, kEps);
    }
    // q_t × q_face turns a vector by q_face first, then by q_t.
    Quaternion face = QuaternionFromAxisAngle({0, 0, 1}, PI / 2);
    Quaternion tumble = QuaternionFromAxisAngle({1, 0, 0}, PI / 2);
    Quaternion both = QuaternionMultiply(tumble, face);
    // x goes to y under the face turn, then to z under the tumble.
    expectNear(Vector3RotateByQuaternion({1, 0, 0}, both), {0, 0, 1});
    expectNear(Vector3RotateByQuaternion({1, 0, 0}, QuaternionMultiply(face, tumble)), {0, 1, 0});
    Vector3 axis;
    float angle;
    QuaternionToAxisAngle(both, &axis, &angle);
    expectSameRotation(MatrixRotate(axis, angle),
                       MatrixMultiply(MatrixRotate({0, 0, 1}, PI / 2), MatrixRotate({1, 0, 0}, PI / 2)), 1e-5f);
    // Quaternions and matrices agree on arbitrary rotations.
    Quaternion q = QuaternionFromAxisAngle({0.2f, 0.9f, -0.4f}, 2.3f);
    expectSameRotation(QuaternionToMatrix(q), MatrixRotate({0.2f, 0.9f, -0.4f}, 2.3f), 1e-5f);
}

}  // namespace
