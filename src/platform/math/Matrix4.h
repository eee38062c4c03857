#pragma once

// 4x4 float matrix for column vectors, stored column-major: element
// (row r, column c) is m[c * 4 + r], the layout OpenGL takes directly.

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 Identity() { return Matrix4{}; }
    static Matrix4 Zero();
    static Matrix4 Translate(Vector3 t);
    static Matrix4 Rotate(const Quaternion& q);
    static Matrix4 Scale(Vector3 s);
    // Translation * rotation * scale.
    static Matrix4 TRS(Vector3 position, const Quaternion& rotation, Vector3 scale);
    // OpenGL-style projections: the view looks down -z and clip z runs from
    // -w (near) to +w (far).
    static Matrix4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
    Vector4 GetColumn(int col) const { return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]}; }
    Vector4 GetRow(int row) const { return {m[row], m[4 + row], m[8 + row], m[12 + row]}; }
    void SetColumn(int col, Vector4 v);
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    float Determinant() const;
    // The inverse; the zero matrix when this one is singular.
    Matrix4 Inverse() const;
    Matrix4 Transpose() const;

    // Full transform of a point with the perspective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform of a point (the bottom row is ignored).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Transform of a direction: no translation.
    Vector3 MultiplyVector(Vector3 v) const;
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Vector4 operator*(const Matrix4& a, Vector4 v);
bool operator==(const Matrix4& a, const Matrix4& b);
inline bool operator!=(const Matrix4& a, const Matrix4& b) { return !(a == b); }

}  // namespace plat
