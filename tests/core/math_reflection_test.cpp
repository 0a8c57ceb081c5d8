// Reflection of the math types: the reflected names and property names (the keys of the JSON
// files and the inspector's labels) in registration order, the shared-pointer constructors and
// their defaults, and the matrices' fixed array "m" read and written through RTTR.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Math.h"

namespace {

using Core::Math::Mat2x2;
using Core::Math::Mat3x3;
using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec2;
using Core::Math::Vec3;
using Core::Math::Vec4;

// Keeps the order in which RTTR lists the properties, so comparing the result with a list checks
// the order as well as the spelling. Swapping two registrations fails the test even though the
// same names remain.
std::vector<std::string> PropertyNames(const rttr::type& t) {
  std::vector<std::string> names;
  for (const rttr::property& p : t.get_properties()) names.push_back(p.get_name().to_string());
  return names;
}

TEST(MathReflection, TypesAndPropertiesCarryTheirFileNames) {
  struct Case {
    rttr::type type;
    std::string name;
    std::vector<std::string> properties;
  };
  // The expected names are spelled out rather than taken from the C++ types, since they can
  // differ: Quaternion is reflected as "Quat", with w ahead of x, y and z.
  const Case cases[] = {
      {rttr::type::get<Vec2>(), "Vec2", {"x", "y"}},
      {rttr::type::get<Vec3>(), "Vec3", {"x", "y", "z"}},
      {rttr::type::get<Vec4>(), "Vec4", {"x", "y", "z", "w"}},
      {rttr::type::get<Mat2x2>(), "Mat2x2", {"m"}},
      {rttr::type::get<Mat3x3>(), "Mat3x3", {"m"}},
      {rttr::type::get<Mat4x4>(), "Mat4x4", {"m"}},
      {rttr::type::get<Quaternion>(), "Quat", {"w", "x", "y", "z"}},
      {rttr::type::get<Color3>(), "Color3", {"r", "g", "b"}},
      {rttr::type::get<Color4>(), "Color4", {"r", "g", "b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type.get_name().to_string(), c.name);
    // The lookup must also work backwards, from name to type. For a name nobody registered,
    // get_by_name returns an invalid type, which fails this comparison.
    EXPECT_EQ(rttr::type::get_by_name(c.name), c.type);
    EXPECT_EQ(PropertyNames(c.type), c.properties);
    for (const rttr::property& p : c.type.get_properties()) {
      EXPECT_FALSE(p.get_metadata(0).is_valid());  // no property carries metadata
      EXPECT_FALSE(p.get_metadata(3).is_valid());
    }
  }
}

TEST(MathReflection, DefaultConstructorsMakeSharedObjectsWithTheDefaults) {
  const rttr::variant color = rttr::type::get<Color4>().create();
  // get_value does no conversion, so the held type is settled first. ASSERT ends the test here,
  // before a variant of another type could be dereferenced.
  ASSERT_TRUE(color.is_type<std::shared_ptr<Color4>>());
  EXPECT_EQ(*color.get_value<std::shared_ptr<Color4>>(), Color4(1, 1, 1, 1));

  const rttr::variant quat = rttr::type::get<Quaternion>().create();
  ASSERT_TRUE(quat.is_type<std::shared_ptr<Quaternion>>());
  EXPECT_EQ(*quat.get_value<std::shared_ptr<Quaternion>>(), Quaternion());

  const rttr::variant mat = rttr::type::get<Mat4x4>().create();
  ASSERT_TRUE(mat.is_type<std::shared_ptr<Mat4x4>>());
  EXPECT_EQ(*mat.get_value<std::shared_ptr<Mat4x4>>(), Mat4x4());

  const rttr::variant vec = rttr::type::get<Vec3>().create();
  ASSERT_TRUE(vec.is_type<std::shared_ptr<Vec3>>());
  EXPECT_EQ(*vec.get_value<std::shared_ptr<Vec3>>(), Vec3());
}

TEST(MathReflection, ValueConstructorsTakeComponentsInStorageOrder) {
  // RTTR picks the constructor by the types of the arguments, hence the float literals. (2, 0, 0,
  // 0) has length 2, so the stored w is 2 / 2 = 1.
  const rttr::variant q = rttr::type::get<Quaternion>().create({2.0f, 0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(q.is_type<std::shared_ptr<Quaternion>>());
  EXPECT_EQ(*q.get_value<std::shared_ptr<Quaternion>>(), Quaternion(1, 0, 0, 0));  // normalised

  // The overload with w and a vector normalises too: (0, 0, 0, 3) has length 3, which leaves z =
  // 1.
  const rttr::variant qv = rttr::type::get<Quaternion>().create({0.0f, Vec3(0, 0, 3)});
  ASSERT_TRUE(qv.is_type<std::shared_ptr<Quaternion>>());
  EXPECT_EQ(*qv.get_value<std::shared_ptr<Quaternion>>(), Quaternion(0, 0, 0, 1));

  const rttr::variant c = rttr::type::get<Color4>().create({0.1f, 0.2f, 0.3f, 2.0f});
  ASSERT_TRUE(c.is_type<std::shared_ptr<Color4>>());
  EXPECT_EQ(*c.get_value<std::shared_ptr<Color4>>(), Color4(0.1f, 0.2f, 0.3f, 2.0f));

  const rttr::variant v = rttr::type::get<Vec2>().create({1.0f, 2.0f});
  ASSERT_TRUE(v.is_type<std::shared_ptr<Vec2>>());
  EXPECT_EQ(*v.get_value<std::shared_ptr<Vec2>>(), Vec2(1, 2));

  std::vector<rttr::argument> elements;
  std::vector<float> values;
  // An rttr::argument refers to the caller's object instead of owning a copy. The values are
  // therefore all in place before the first argument is made, since a later push_back could move
  // them and leave the arguments dangling.
  for (int i = 0; i < 16; ++i) values.push_back(static_cast<float>(i));
  // The loop variable has to be a reference: a by-value f would make the arguments point at a loop
  // local rather than at the vector's elements.
  for (const float& f : values) elements.emplace_back(f);
  const rttr::constructor ctor =
      rttr::type::get<Mat4x4>().get_constructor(std::vector<rttr::type>(16, rttr::type::get<float>()));
  ASSERT_TRUE(ctor.is_valid());
  const rttr::variant m = ctor.invoke_variadic(elements);
  ASSERT_TRUE(m.is_type<std::shared_ptr<Mat4x4>>());
  // The reference stays good because m, which holds the shared pointer, lives to the end of the
  // test.
  const Mat4x4& built = *m.get_value<std::shared_ptr<Mat4x4>>();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(built.m[i], static_cast<float>(i));
}

TEST(MathReflection, PropertiesReadAndWriteTheMembers) {
  Vec3 v(1, 2, 3);
  const rttr::type t = rttr::type::get<Vec3>();
  // The instance passed to RTTR refers to v itself, so the write below changes this local: (1, 2,
  // 3) becomes (1, 5, 3).
  EXPECT_EQ(t.get_property_value("z", v).to_float(), 3.0f);
  ASSERT_TRUE(t.set_property_value("y", v, 5.0f));
  EXPECT_EQ(v, Vec3(1, 5, 3));

  // A default Color3 is white, so after the write only g may differ from 1.
  Color3 c;
  ASSERT_TRUE(rttr::type::get<Color3>().set_property_value("g", c, 0.25f));
  EXPECT_EQ(c, Color3(1, 0.25f, 1));
}

TEST(MathReflection, MatrixPropertyIsAFixedArrayOfAllElements) {
  struct Case {
    rttr::type type;
    std::size_t size;
  };
  const Case cases[] = {
      {rttr::type::get<Mat2x2>(), 4}, {rttr::type::get<Mat3x3>(), 9}, {rttr::type::get<Mat4x4>(), 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.get_name().to_string());
    const rttr::property m = c.type.get_property("m");
    ASSERT_TRUE(m.is_valid());
    EXPECT_TRUE(m.get_type().is_sequential_container());
    EXPECT_TRUE(m.get_type().is_array());
    const rttr::variant object = c.type.create();
    // The property is read through the shared pointer that create() returned, without unwrapping
    // it first.
    const rttr::variant value = m.get_value(object);
    EXPECT_EQ(value.create_sequential_view().get_size(), c.size);
  }

  Mat4x4 a = Mat4x4::Identity();
  const rttr::property m = rttr::type::get<Mat4x4>().get_property("m");
  rttr::variant value = m.get_value(a);
  // The view works on the array held by value, so value must outlive it. An element is changed
  // through the view first, and then value is written back to the matrix as a whole.
  rttr::variant_sequential_view view = value.create_sequential_view();
  ASSERT_TRUE(view.is_valid());
  EXPECT_EQ(view.get_size(), 16u);
  EXPECT_FALSE(view.is_dynamic());  // a file's longer array cannot grow it
  // Elements come out of the view wrapped, so they are unwrapped before the conversion to float.
  // Index 5 is row 1, column 1 (1 * 4 + 1), on the diagonal; index 3 is row 0, column 3, off it.
  EXPECT_EQ(view.get_value(5).extract_wrapped_value().to_float(), 1.0f);
  EXPECT_EQ(view.get_value(3).extract_wrapped_value().to_float(), 0.0f);
  ASSERT_TRUE(view.set_value(3, 7.0f));  // the x translation
  ASSERT_TRUE(m.set_value(a, value));
  EXPECT_EQ(a.m[3], 7.0f);
  // Writing the whole array back must leave the untouched elements as they were.
  EXPECT_EQ(a.m[0], 1.0f);
}

}  // namespace
