/*
 * Builds, combines, inverts and applies 4x4 transforms for column vectors, so in a product a * b
 * the right-hand matrix acts first. A default-constructed matrix is the identity, and most
 * builders rely on this by writing just the elements that differ. Determinant and Inverse share
 * one adjugate routine that works in double and narrows at the end. Points can go through the full
 * projective path or the cheaper affine one, while directions skip the translation column.
 */
#include "platform/math/Matrix4.h"

#include <cmath>

namespace plat {

Matrix4 Matrix4::Zero() {
    Matrix4 r;
    // The default member values form an identity, so every element has to be overwritten.
    for (float& v : r.m) v = 0.0f;
    return r;
}

Matrix4 Matrix4::Translate(Vector3 t) {
    Matrix4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Matrix4 Matrix4::Rotate(const Quaternion& rot) {
    // The formulas below hold for unit quaternions; without this step a non-unit input would add
    // scale or skew to the matrix.
    const Quaternion q = rot.Normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4 r;
    // Each column is the image of one axis. For a quarter turn about z, z and w are both about
    // 0.707, so element (1, 0) becomes 1 and x maps to y.
    r.At(0, 0) = 1.0f - 2.0f * (yy + zz);
    r.At(0, 1) = 2.0f * (xy - wz);
    r.At(0, 2) = 2.0f * (xz + wy);
    r.At(1, 0) = 2.0f * (xy + wz);
    r.At(1, 1) = 1.0f - 2.0f * (xx + zz);
    r.At(1, 2) = 2.0f * (yz - wx);
    r.At(2, 0) = 2.0f * (xz - wy);
    r.At(2, 1) = 2.0f * (yz + wx);
    r.At(2, 2) = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix4 Matrix4::Scale(Vector3 s) {
    Matrix4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Matrix4 Matrix4::TRS(Vector3 position, const Quaternion& rotation, Vector3 scale) {
    Matrix4 r = Rotate(rotation);
    for (int row = 0; row < 3; ++row) {
        // Multiplying whole columns of the rotation equals rotation * scale, so scale acts along
        // the object's own axes before it is turned. Scaling rows instead would stretch along the
        // parent's axes.
        r.At(row, 0) *= scale.x;
        r.At(row, 1) *= scale.y;
        r.At(row, 2) *= scale.z;
    }
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    return r;
}

Matrix4 Matrix4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    // Dividing by 360 rather than 180 gives half the field of view in radians. For 90 degrees this
    // is tan(45 degrees), so f is 1.
    const float f = 1.0f / std::tan(fovYDeg * 3.14159265358979323846f / 360.0f);
    Matrix4 r = Zero();
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // With zNear 1 and zFar 3 these two terms are -2 and -3. A point at z = -1 gets clip z 2 - 3 =
    // -1 with w = 1, and one at z = -3 gets 6 - 3 = 3 with w = 3, so the divide yields -1 and 1.
    // Equal planes would divide by zero.
    r.At(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.At(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    // Copies -z into w, which makes the later divide shrink distant points. Starting from Zero()
    // leaves element (3, 3) at 0, as this needs.
    r.At(3, 2) = -1.0f;
    return r;
}

Matrix4 Matrix4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    // The identity's bottom row is kept, so w stays 1 and the divide changes nothing. Each pair of
    // opposite bounds must differ, since their difference is a divisor.
    Matrix4 r;
    r.At(0, 0) = 2.0f / (right - left);
    r.At(1, 1) = 2.0f / (top - bottom);
    r.At(2, 2) = -2.0f / (zFar - zNear);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

void Matrix4::SetColumn(int col, Vector4 v) {
    // Column-major storage makes a column four consecutive floats.
    m[col * 4] = v.x;
    m[col * 4 + 1] = v.y;
    m[col * 4 + 2] = v.z;
    m[col * 4 + 3] = v.w;
}

namespace {

// Cofactor expansion; the adjugate goes to `inv` (column-major), returns the
// determinant. Done in double to keep near-singular matrices usable.
double Adjugate(const float* src, double* inv) {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = src[i];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The source's first column times the adjugate's first row. The remaining products of adjugate
    // and source add nothing new: they give this same value on the diagonal and zero elsewhere.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float Matrix4::Determinant() const {
    double adj[16];
    return static_cast<float>(Adjugate(m, adj));
}

Matrix4 Matrix4::Inverse() const {
    double adj[16];
    const double det = Adjugate(m, adj);
    // Only an exact zero or a non-finite determinant counts as singular. A tiny non-zero one is
    // still inverted, so the result can hold very large values.
    if (det == 0.0 || !std::isfinite(det)) return Zero();
    Matrix4 r;
    // The division happens in double, before narrowing, so a determinant too small for a float
    // still works here.
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(adj[i] / det);
    return r;
}

Matrix4 Matrix4::Transpose() const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r.At(row, col) = At(col, row);
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    const float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    const float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    const float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // A point with w = 0 has no finite image; it comes back as the origin instead of infinities.
    const float inv = w != 0.0f ? 1.0f / w : 0.0f;
    return {x * inv, y * inv, z * inv};
}

Vector3 Matrix4::MultiplyPoint3x4(Vector3 p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4::MultiplyVector(Vector3 v) const {
    // Scale still applies, so a unit direction may not come back with unit length.
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    // Results go to a separate matrix, so assigning the product back to one of its operands is
    // fine.
    Matrix4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.At(row, k) * b.At(k, col);
            r.At(row, col) = s;
        }
    }
    return r;
}

Vector4 operator*(const Matrix4& a, Vector4 v) {
    Vector4 r;
    for (int row = 0; row < 4; ++row)
        r[row] = a.At(row, 0) * v.x + a.At(row, 1) * v.y + a.At(row, 2) * v.z + a.At(row, 3) * v.w;
    return r;
}

bool operator==(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

}  // namespace plat
