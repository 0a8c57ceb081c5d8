// Registration of the matrices with RTTR: "Mat2x2", "Mat3x3" and "Mat4x4", each with the one
// property "m" (the fixed array of elements, row by row) and a constructor taking every element
// in storage order. Called by RegisterMathReflection.
#include <cstddef>
#include <utility>

#include <rttr/registration>

#include "core/Math.h"

namespace Core {
namespace {

template <std::size_t, typename T>
using Repeat = T;

// Registers Matrix<float, N> under `name`; I enumerates the N * N element parameters.
template <std::size_t N, std::size_t... I>
void RegisterMatrix(const char* name, std::index_sequence<I...>) {
  using namespace rttr;
  using M = Math::Matrix<float, N>;
  registration::class_<M>(name)
      .template constructor<>()(policy::ctor::as_std_shared_ptr)
      .template constructor<Repeat<I, float>...>()(policy::ctor::as_std_shared_ptr)
      .property("m", &M::m);
}

}  // namespace

void RegisterMatrixReflection() {
  RegisterMatrix<2>("Mat2x2", std::make_index_sequence<4>());
  RegisterMatrix<3>("Mat3x3", std::make_index_sequence<9>());
  RegisterMatrix<4>("Mat4x4", std::make_index_sequence<16>());
}

}  // namespace Core
