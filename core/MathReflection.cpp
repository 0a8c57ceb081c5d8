// Registration of the math value types with RTTR: vectors, quaternion and colours.
// The matrices are registered in MatrixReflection.cpp (one registration file compiles slowly).
#include <rttr/registration>

#include "core/Math.h"

namespace Core {

// Makes the vectors, the quaternion and the colours constructible and their fields accessible by
// name at run time, by handing RTTR their constructors and member pointers. RegisterCoreReflection
// runs RegisterMathReflection under its once-flag, which is what keeps a repeated start-up call
// from registering twice. The matrices follow from the last call there, so one entry covers them
// too.
void RegisterMatrixReflection();

void RegisterMathReflection() {
  using namespace rttr;
  using Math::Quaternion;
  using Math::Vec2;
  using Math::Vec3;
  using Math::Vec4;
  // With this policy an object created through RTTR arrives as a std::shared_ptr to it, so code
  // unpacking the variant must expect the pointer.
  constexpr auto shared = policy::ctor::as_std_shared_ptr;

  // Lookups go by these strings, not by the C++ identifiers: a field can be renamed freely, a
  // string cannot.
  registration::class_<Vec2>("Vec2")
      .constructor<>()(shared)
      .constructor<float, float>()(shared)
      .property("x", &Vec2::x)
      .property("y", &Vec2::y);
  registration::class_<Vec3>("Vec3")
      .constructor<>()(shared)
      .constructor<float, float, float>()(shared)
      .property("x", &Vec3::x)
      .property("y", &Vec3::y)
      .property("z", &Vec3::z);
  registration::class_<Vec4>("Vec4")
      .constructor<>()(shared)
      .constructor<float, float, float, float>()(shared)
      .property("x", &Vec4::x)
      .property("y", &Vec4::y)
      .property("z", &Vec4::z)
      .property("w", &Vec4::w);

  // The registered name is "Quat", not the C++ name. The four floats are w, x, y, z, as Decompose
  // passes them, whereas Vec4 puts w last.
  registration::class_<Quaternion>("Quat")
      .constructor<>()(shared)
      .constructor<float, const Vec3&>()(shared)
      .constructor<float, float, float, float>()(shared)
      .property("w", &Quaternion::w)
      .property("x", &Quaternion::x)
      .property("y", &Quaternion::y)
      .property("z", &Quaternion::z);

  registration::class_<Color3>("Color3")
      .constructor<>()(shared)
      .constructor<float, float, float>()(shared)
      .property("r", &Color3::r)
      .property("g", &Color3::g)
      .property("b", &Color3::b);
  registration::class_<Color4>("Color4")
      .constructor<>()(shared)
      .constructor<float, float, float, float>()(shared)
      .property("r", &Color4::r)
      .property("g", &Color4::g)
      .property("b", &Color4::b)
      .property("a", &Color4::a);

  RegisterMatrixReflection();
}

}  // namespace Core
