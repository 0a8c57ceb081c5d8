// The engine's math value types: Core::Math::Vector (2, 3 or 4 components), Core::Math::Matrix
// (2x2, 3x3, 4x4), Core::Math::Quaternion, and the colours Color3 and Color4, with the arithmetic
// the rest of the engine uses inline. The conversions (Euler angles, quaternion to matrix,
// inverse, decomposition, look-at) and the engine's own sine and cosine are in MathFunctions.h.
//
// All types are plain floats and nothing else: trivially copyable, standard layout, no virtual
// functions. Their memory layout is part of the engine's contract (GPU uploads, C# marshalling,
// the editor's widgets edit them as contiguous floats), so it is pinned by static_asserts below.
//
// Conventions every caller relies on:
// - Matrix element (row r, column c) of an N x N matrix is stored at m[r * N + c] (row-major).
// - Points and directions are column vectors multiplied on the right: p' = M * p; A * B applies
//   B first. A 4x4 transform keeps its translation in m[3], m[7], m[11] and (0, 0, 0, 1) in its
//   last row. The renderer transposes matrices once, where they enter the graphics API.
// - A default-constructed matrix is all zeros, not the identity (use Matrix::Identity()).
// - Quaternions are stored w first (w, x, y, z); the identity is (1, 0, 0, 0); products are
//   Hamilton products. Every Quaternion value constructor normalises; the default one gives the
//   identity. Products, conversions and member assignments do not normalise.
// - Colours are 0 to 1 per channel; Color3 and Color4 share the layout of Vec3 and Vec4.
// - Angles taken or given by the math functions are radians.
//
// Normalising a zero vector or quaternion leaves it unchanged (instead of dividing by zero) and
// says so on "CORE" at debug level, so a NaN never reaches a file or the renderer.
//
// Reflected (RTTR) names, registered by Core::RegisterMathReflection(): "Vec2", "Vec3", "Vec4"
// (properties "x", "y", "z", "w"), "Mat2x2", "Mat3x3", "Mat4x4" (one property "m", the fixed
// array of elements), "Quat" ("w", "x", "y", "z"), "Color3" ("r", "g", "b"), "Color4"
// ("r", "g", "b", "a").
#pragma once
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Core::Math {

namespace Detail {
// Keeps a scalar parameter out of template deduction, so `v * 2` works for a float vector.
template <typename T>
struct NoDeduce {
  using type = T;
};
template <typename T>
using NoDeduceT = typename NoDeduce<T>::type;

// Logs `message` on "CORE" at debug level: a degenerate value (zero length, singular matrix)
// was left unchanged instead of producing NaN.
void ReportDegenerate(const char* message);
}  // namespace Detail

// ---------------------------------------------------------------------------------------------
// Vectors

// A vector of N components of type T (N = 2, 3 or 4; the engine uses float only). Components are
// named x, y, z, w and laid out in that order with nothing else. Default: all components 0.
template <typename T, std::size_t N>
struct Vector;

template <typename T>
struct Vector<T, 2> {
  static constexpr std::size_t Size = 2;  // number of components

  T x = T(0);  // first component
  T y = T(0);  // second component

  Vector() = default;
  Vector(T x_, T y_) : x(x_), y(y_) {}

  // Component i (0 = x, 1 = y); i must be below Size.
  T& operator[](std::size_t i) { return i == 0 ? x : y; }
  const T& operator[](std::size_t i) const { return i == 0 ? x : y; }

  // Divides the vector by its length, in place; a zero vector is left unchanged (debug log).
  Vector& Normalize();
};

template <typename T>
struct Vector<T, 3> {
  static constexpr std::size_t Size = 3;  // number of components

  T x = T(0);  // first component
  T y = T(0);  // second component
  T z = T(0);  // third component

  Vector() = default;
  Vector(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  // Component i (0 = x, 1 = y, 2 = z); i must be below Size.
  T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
  const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

  // Divides the vector by its length, in place; a zero vector is left unchanged (debug log).
  Vector& Normalize();
};

template <typename T>
struct Vector<T, 4> {
  static constexpr std::size_t Size = 4;  // number of components

  T x = T(0);  // first component
  T y = T(0);  // second component
  T z = T(0);  // third component
  T w = T(0);  // fourth component

  Vector() = default;
  Vector(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
  // (v.x, v.y, v.z, w): a 3-vector extended by a fourth component (1 for points, 0 for directions).
  Vector(const Vector<T, 3>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  // Component i (0 = x, 1 = y, 2 = z, 3 = w); i must be below Size.
  T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  // Divides the vector by its length, in place; a zero vector is left unchanged (debug log).
  Vector& Normalize();
};

using Vec2 = Vector<float, 2>;  // reflected "Vec2"
using Vec3 = Vector<float, 3>;  // reflected "Vec3"
using Vec4 = Vector<float, 4>;  // reflected "Vec4"

// Component-wise sum, difference and negation.
template <typename T, std::size_t N>
Vector<T, N>& operator+=(Vector<T, N>& a, const Vector<T, N>& b) {
  for (std::size_t i = 0; i < N; ++i) a[i] += b[i];
  return a;
}
template <typename T, std::size_t N>
Vector<T, N>& operator-=(Vector<T, N>& a, const Vector<T, N>& b) {
  for (std::size_t i = 0; i < N; ++i) a[i] -= b[i];
  return a;
}
template <typename T, std::size_t N>
Vector<T, N> operator+(Vector<T, N> a, const Vector<T, N>& b) {
  return a += b;
}
template <typename T, std::size_t N>
Vector<T, N> operator-(Vector<T, N> a, const Vector<T, N>& b) {
  return a -= b;
}
template <typename T, std::size_t N>
Vector<T, N> operator-(Vector<T, N> a) {
  for (std::size_t i = 0; i < N; ++i) a[i] = -a[i];
  return a;
}

// Product and quotient with a scalar.
template <typename T, std::size_t N>
Vector<T, N>& operator*=(Vector<T, N>& v, Detail::NoDeduceT<T> s) {
  for (std::size_t i = 0; i < N; ++i) v[i] *= s;
  return v;
}
template <typename T, std::size_t N>
Vector<T, N>& operator/=(Vector<T, N>& v, Detail::NoDeduceT<T> s) {
  for (std::size_t i = 0; i < N; ++i) v[i] /= s;
  return v;
}
template <typename T, std::size_t N>
Vector<T, N> operator*(Vector<T, N> v, Detail::NoDeduceT<T> s) {
  return v *= s;
}
template <typename T, std::size_t N>
Vector<T, N> operator*(Detail::NoDeduceT<T> s, Vector<T, N> v) {
  return v *= s;
}
template <typename T, std::size_t N>
Vector<T, N> operator/(Vector<T, N> v, Detail::NoDeduceT<T> s) {
  return v /= s;
}

// Component-wise product and quotient (per-axis scale), not the dot product.
template <typename T, std::size_t N>
Vector<T, N> operator*(Vector<T, N> a, const Vector<T, N>& b) {
  for (std::size_t i = 0; i < N; ++i) a[i] *= b[i];
  return a;
}
template <typename T, std::size_t N>
Vector<T, N> operator/(Vector<T, N> a, const Vector<T, N>& b) {
  for (std::size_t i = 0; i < N; ++i) a[i] /= b[i];
  return a;
}

// Exact component-wise comparison.
template <typename T, std::size_t N>
bool operator==(const Vector<T, N>& a, const Vector<T, N>& b) {
  for (std::size_t i = 0; i < N; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}
template <typename T, std::size_t N>
bool operator!=(const Vector<T, N>& a, const Vector<T, N>& b) {
  return !(a == b);
}

// Dot product.
template <typename T, std::size_t N>
T Dot(const Vector<T, N>& a, const Vector<T, N>& b) {
  T sum = T(0);
  for (std::size_t i = 0; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

// Cross product a x b (right-handed: x cross y = z).
template <typename T>
Vector<T, 3> Cross(const Vector<T, 3>& a, const Vector<T, 3>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Squared length and length.
template <typename T, std::size_t N>
T LengthSquared(const Vector<T, N>& v) {
  return Dot(v, v);
}
template <typename T, std::size_t N>
T Length(const Vector<T, N>& v) {
  return std::sqrt(Dot(v, v));
}

namespace Detail {
template <typename T, std::size_t N>
Vector<T, N>& NormalizeInPlace(Vector<T, N>& v) {
  const T length = Length(v);
  if (!(length > T(0))) {  // zero (or NaN) length: dividing would give NaN
    ReportDegenerate("Vector::Normalize: zero-length vector left unchanged");
    return v;
  }
  for (std::size_t i = 0; i < N; ++i) v[i] /= length;
  return v;
}
}  // namespace Detail

template <typename T>
Vector<T, 2>& Vector<T, 2>::Normalize() {
  return Detail::NormalizeInPlace(*this);
}
template <typename T>
Vector<T, 3>& Vector<T, 3>::Normalize() {
  return Detail::NormalizeInPlace(*this);
}
template <typename T>
Vector<T, 4>& Vector<T, 4>::Normalize() {
  return Detail::NormalizeInPlace(*this);
}

// ---------------------------------------------------------------------------------------------
// Matrices

// An N x N matrix of T (N = 2, 3 or 4; the engine uses float only), stored row by row: element
// (row r, column c) is m[r * N + c]. Default: all elements 0 (not the identity).
template <typename T, std::size_t N>
struct Matrix {
  static_assert(N >= 2 && N <= 4, "matrices are 2x2, 3x3 or 4x4");
  static constexpr std::size_t Size = N;               // rows (and columns)
  static constexpr std::size_t ElementCount = N * N;  // elements in m

  T m[N * N] = {};  // the elements, row by row

  Matrix() = default;
  // The N * N elements in storage order (row by row).
  template <typename... A, typename = std::enable_if_t<sizeof...(A) == N * N>>
  Matrix(A... elements) : m{static_cast<T>(elements)...} {}  // NOLINT: brace lists of elements

  // The identity matrix.
  static Matrix Identity() {
    Matrix r;
    for (std::size_t i = 0; i < N; ++i) r.m[i * N + i] = T(1);
    return r;
  }

  // Element (row, col); both below N.
  T& operator()(std::size_t row, std::size_t col) { return m[row * N + col]; }
  const T& operator()(std::size_t row, std::size_t col) const { return m[row * N + col]; }
};

using Mat2x2 = Matrix<float, 2>;  // reflected "Mat2x2"
using Mat3x3 = Matrix<float, 3>;  // reflected "Mat3x3"
using Mat4x4 = Matrix<float, 4>;  // reflected "Mat4x4"

// Matrix product a * b (applies b first).
template <typename T, std::size_t N>
Matrix<T, N> operator*(const Matrix<T, N>& a, const Matrix<T, N>& b) {
  Matrix<T, N> r;
  for (std::size_t row = 0; row < N; ++row)
    for (std::size_t col = 0; col < N; ++col) {
      T sum = T(0);
      for (std::size_t k = 0; k < N; ++k) sum += a.m[row * N + k] * b.m[k * N + col];
      r.m[row * N + col] = sum;
    }
  return r;
}
template <typename T, std::size_t N>
Matrix<T, N>& operator*=(Matrix<T, N>& a, const Matrix<T, N>& b) {
  return a = a * b;
}

// Matrix times column vector: M * v.
template <typename T, std::size_t N>
Vector<T, N> operator*(const Matrix<T, N>& a, const Vector<T, N>& v) {
  Vector<T, N> r;
  for (std::size_t row = 0; row < N; ++row) {
    T sum = T(0);
    for (std::size_t k = 0; k < N; ++k) sum += a.m[row * N + k] * v[k];
    r[row] = sum;
  }
  return r;
}

// Exact element-wise comparison.
template <typename T, std::size_t N>
bool operator==(const Matrix<T, N>& a, const Matrix<T, N>& b) {
  for (std::size_t i = 0; i < N * N; ++i)
    if (!(a.m[i] == b.m[i])) return false;
  return true;
}
template <typename T, std::size_t N>
bool operator!=(const Matrix<T, N>& a, const Matrix<T, N>& b) {
  return !(a == b);
}

// The transposed copy of a matrix (rows become columns).
template <typename T, std::size_t N>
Matrix<T, N> Transposed(const Matrix<T, N>& a) {
  Matrix<T, N> r;
  for (std::size_t row = 0; row < N; ++row)
    for (std::size_t col = 0; col < N; ++col) r.m[col * N + row] = a.m[row * N + col];
  return r;
}

// The point p moved by a 4x4 transform: the x, y, z of M * (p, 1), without perspective divide.
template <typename T>
Vector<T, 3> TransformPoint(const Matrix<T, 4>& a, const Vector<T, 3>& p) {
  const T* m = a.m;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// The direction d turned (and scaled) by a 4x4 transform: the x, y, z of M * (d, 0).
template <typename T>
Vector<T, 3> TransformDirection(const Matrix<T, 4>& a, const Vector<T, 3>& d) {
  const T* m = a.m;
  return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
          m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

// ---------------------------------------------------------------------------------------------
// Quaternions

// A rotation as a quaternion stored w first: (w, x, y, z), identity (1, 0, 0, 0).
// Every value constructor normalises (w stored first); the default constructor is the identity.
struct Quaternion {
  float w = 1.0f;  // scalar part
  float x = 0.0f;  // vector part, x
  float y = 0.0f;  // vector part, y
  float z = 0.0f;  // vector part, z

  // The identity rotation.
  Quaternion() = default;
  // (w, v.x, v.y, v.z), normalised.
  Quaternion(float w_, const Vec3& v) : w(w_), x(v.x), y(v.y), z(v.z) { Normalize(); }
  // (w, x, y, z), normalised: Quaternion(2, 0, 0, 0) is the identity.
  Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) { Normalize(); }

  // Scales the four components to unit length, in place (one 1/sqrt, four products).
  // A zero quaternion is left unchanged (debug log).
  Quaternion& Normalize() {
    const float n = w * w + x * x + y * y + z * z;
    if (!(n > 0.0f)) {  // zero (or NaN): 1/sqrt(0) would give NaN components
      Detail::ReportDegenerate("Quaternion::Normalize: zero quaternion left unchanged");
      return *this;
    }
    const float r = 1.0f / std::sqrt(n);
    w *= r;
    x *= r;
    y *= r;
    z *= r;
    return *this;
  }

  // v turned by this quaternion: with u = (x, y, z) and t = u x v + w v, the result is
  // v + 2 (u x t). The quaternion is used as it is, not normalised first.
  Vec3 Rotate(const Vec3& v) const {
    const Vec3 u(x, y, z);
    const Vec3 t = Cross(u, v) + w * v;
    return v + 2.0f * Cross(u, t);
  }
};

// The Hamilton product a x b (the rotation b, then a), not normalised:
// w = aw bw - ax bx - ay by - az bz, x = aw bx + ax bw + ay bz - az by,
// y = aw by - ax bz + ay bw + az bx, z = aw bz + ax by - ay bx + az bw.
inline Quaternion QuatMultiply(const Quaternion& a, const Quaternion& b) {
  Quaternion r;
  r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return r;
}
// Same as QuatMultiply(a, b).
inline Quaternion operator*(const Quaternion& a, const Quaternion& b) { return QuatMultiply(a, b); }

// Exact component-wise comparison (q and -q are the same rotation but compare unequal).
inline bool operator==(const Quaternion& a, const Quaternion& b) {
  return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

}  // namespace Core::Math

// ---------------------------------------------------------------------------------------------
// Colours (0 to 1 per channel, never clamped; same layout as Vec3 and Vec4)

// An RGB colour. Default: white (1, 1, 1).
struct Color3 {
  float r = 1.0f;  // red
  float g = 1.0f;  // green
  float b = 1.0f;  // blue

  Color3() = default;
  Color3(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  // (v.x, v.y, v.z) as (r, g, b).
  explicit Color3(const Core::Math::Vec3& v) : r(v.x), g(v.y), b(v.z) {}

  // (r, g, b) as a vector (x, y, z).
  Core::Math::Vec3 ToVector() const { return {r, g, b}; }
};

// An RGBA colour; alpha 1 is opaque. Default: opaque white (1, 1, 1, 1). The value constructor
// stores the four channels as given, without clamping.
struct Color4 {
  float r = 1.0f;  // red
  float g = 1.0f;  // green
  float b = 1.0f;  // blue
  float a = 1.0f;  // alpha (opacity)

  Color4() = default;
  Color4(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  // (v.x, v.y, v.z, v.w) as (r, g, b, a).
  explicit Color4(const Core::Math::Vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  // (c.r, c.g, c.b, alpha).
  Color4(const Color3& c, float a_) : r(c.r), g(c.g), b(c.b), a(a_) {}

  // (r, g, b, a) as a vector (x, y, z, w).
  Core::Math::Vec4 ToVector() const { return {r, g, b, a}; }
};

// Channel-wise sum, difference, product with a scalar, and product of two colours (tint).
inline Color3 operator+(const Color3& p, const Color3& q) { return {p.r + q.r, p.g + q.g, p.b + q.b}; }
inline Color3 operator-(const Color3& p, const Color3& q) { return {p.r - q.r, p.g - q.g, p.b - q.b}; }
inline Color3 operator*(const Color3& p, float s) { return {p.r * s, p.g * s, p.b * s}; }
inline Color3 operator*(float s, const Color3& p) { return p * s; }
inline Color3 operator*(const Color3& p, const Color3& q) { return {p.r * q.r, p.g * q.g, p.b * q.b}; }
inline Color4 operator+(const Color4& p, const Color4& q) {
  return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a};
}
inline Color4 operator-(const Color4& p, const Color4& q) {
  return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a};
}
inline Color4 operator*(const Color4& p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
inline Color4 operator*(float s, const Color4& p) { return p * s; }
inline Color4 operator*(const Color4& p, const Color4& q) {
  return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a};
}

// Exact channel-wise comparison.
inline bool operator==(const Color3& p, const Color3& q) { return p.r == q.r && p.g == q.g && p.b == q.b; }
inline bool operator!=(const Color3& p, const Color3& q) { return !(p == q); }
inline bool operator==(const Color4& p, const Color4& q) {
  return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
inline bool operator!=(const Color4& p, const Color4& q) { return !(p == q); }

// ---------------------------------------------------------------------------------------------
// Layout: these types are uploaded to the GPU, marshalled to C# and edited as float arrays.

namespace Core::Math::Detail {
template <typename T>
constexpr bool kPlainFloats = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;
}  // namespace Core::Math::Detail

static_assert(sizeof(Core::Math::Vec2) == 8 && Core::Math::Detail::kPlainFloats<Core::Math::Vec2>);
static_assert(sizeof(Core::Math::Vec3) == 12 && Core::Math::Detail::kPlainFloats<Core::Math::Vec3>);
static_assert(sizeof(Core::Math::Vec4) == 16 && Core::Math::Detail::kPlainFloats<Core::Math::Vec4>);
static_assert(sizeof(Core::Math::Mat2x2) == 16 && Core::Math::Detail::kPlainFloats<Core::Math::Mat2x2>);
static_assert(sizeof(Core::Math::Mat3x3) == 36 && Core::Math::Detail::kPlainFloats<Core::Math::Mat3x3>);
static_assert(sizeof(Core::Math::Mat4x4) == 64 && Core::Math::Detail::kPlainFloats<Core::Math::Mat4x4>);
static_assert(sizeof(Core::Math::Quaternion) == 16 &&
              Core::Math::Detail::kPlainFloats<Core::Math::Quaternion>);
static_assert(sizeof(Color3) == 12 && Core::Math::Detail::kPlainFloats<Color3>);
static_assert(sizeof(Color4) == 16 && Core::Math::Detail::kPlainFloats<Color4>);

namespace Core {
// Registers the math types with the reflection under "Vec2", "Vec3", "Vec4", "Mat2x2", "Mat3x3",
// "Mat4x4", "Quat", "Color3" and "Color4" (called by RegisterCoreReflection).
void RegisterMathReflection();
}  // namespace Core
