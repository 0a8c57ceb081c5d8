// Registration and helpers of the JSON archive test types.
#include <mutex>

#include <rttr/registration>

#include "core/Reflection.h"
#include "tests/core/support/ArchiveFixtures.h"

namespace ArchiveTest {

bool Fixture::operator==(const Fixture& o) const {
  // Compares the points, not the addresses, so a fixture read back with its own new Point3 can
  // equal the original. With one side null the first half is false, with both null the second half
  // stops early; neither case dereferences a null pointer.
  const bool sharedEqual = (shared == nullptr) == (o.shared == nullptr) && (shared == nullptr || *shared == *o.shared);
  // Floats are compared exactly, with no tolerance. `secret` takes part too: a copy that did not
  // receive it holds 0 and differs from the sample, which holds 7.
  return flag == o.flag && small == o.small && count == o.count && big == o.big && ratio == o.ratio &&
         shape == o.shape && label == o.label && weights == o.weights && none == o.none && parts == o.parts &&
         scores == o.scores && names == o.names && grid == o.grid && id == o.id && point == o.point &&
         m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2] && m[3] == o.m[3] && letter == o.letter &&
         precise == o.precise && links == o.links && sharedEqual && secret == o.secret;
}

// Walks down the first child of each level; siblings are not looked at. A leaf gives 0, a node
// whose child has a child gives 2. Being a loop, it uses no extra stack however long the chain is.
int TreeNode::Depth() const {
  int depth = 0;
  const TreeNode* n = this;
  while (!n->children.empty()) {
    n = &n->children.front();
    ++depth;
  }
  return depth;
}

Fixture MakeSample() {
  Fixture f;
  f.flag = true;
  // Above 127, so a reader that treated it as a signed byte would give -56.
  f.small = 200;
  f.count = -42;
  // The + 5 also shows a detour through double, whose values are 2048 apart at this size: the 5
  // would be lost.
  f.big = (1ull << 63) + 5;  // above the signed range
  f.ratio = 0.5f;
  f.shape = Shape::BILLBOARD;
  // The quotes have to be escaped in JSON and restored on reading.
  f.label = "say \"hi\"";
  f.weights = {2.0f, 0.1f};
  f.parts = {{"wheel", 4}};
  f.scores = {{"a", 1}, {"b", -2}};
  f.names = {"y", "x"};
  // The empty row in the middle must keep its place between the other two.
  f.grid = {{1, 2}, {}, {3}};
  f.id = Core::GUID(1234);
  f.point = {1.0f, 0.25f, -3.0f};
  f.m[0] = 1.0f;
  f.m[1] = 2.0f;
  f.m[2] = 3.0f;
  f.m[3] = 4.0f;
  f.letter = 'Q';
  // Not the same number as 0.1f, so storing it by way of a float would show.
  f.precise = 0.1;
  f.links = {{"home", Core::GUID(5)}};
  f.shared = std::make_shared<Point3>(Point3{7.0f, 8.0f, 9.0f});
  f.secret = 7;
  return f;
}

void RegisterArchiveFixtures() {
  static std::once_flag once;
  // Each test may call this; the body runs once, and a second thread arriving meanwhile waits
  // until the types are complete.
  std::call_once(once, [] {
    using namespace rttr;
    registration::enumeration<Shape>("ArchiveShape")(value("POINT", Shape::POINT), value("BILLBOARD", Shape::BILLBOARD),
                                                     value("MESH", Shape::MESH));
    // Creates a std::shared_ptr<Point3>, the type that Fixture::shared holds.
    registration::class_<Point3>("Point3")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("x", &Point3::x)
        .property("y", &Point3::y)
        .property("z", &Point3::z);
    registration::class_<Part>("ArchivePart")
        .constructor<>()(policy::ctor::as_object)
        .property("name", &Part::name)
        .property("count", &Part::count);
    // The registered names stand apart from the C++ members: `flag` is known as "Is Active", space
    // included. `secret` is registered like the rest and marked by its metadata alone.
    registration::class_<Fixture>("ArchiveFixture")
        .constructor<>()(policy::ctor::as_object)
        .property("Is Active", &Fixture::flag)
        .property("small", &Fixture::small)
        .property("count", &Fixture::count)
        .property("big", &Fixture::big)
        .property("ratio", &Fixture::ratio)
        .property("shape", &Fixture::shape)
        .property("label", &Fixture::label)
        .property("weights", &Fixture::weights)
        .property("none", &Fixture::none)
        .property("parts", &Fixture::parts)
        .property("scores", &Fixture::scores)
        .property("names", &Fixture::names)
        .property("grid", &Fixture::grid)
        .property("id", &Fixture::id)
        .property("point", &Fixture::point)
        .property("m", &Fixture::m)
        .property("letter", &Fixture::letter)
        .property("precise", &Fixture::precise)
        .property("links", &Fixture::links)
        .property("shared", &Fixture::shared)
        .property("secret", &Fixture::secret)(metadata(Core::METADATA_TYPE::NO_SERIALIZE, true));
    registration::class_<TreeNode>("TreeNode")
        .constructor<>()(policy::ctor::as_object)
        .property("children", &TreeNode::children);
    registration::class_<Chain>("Chain")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("next", &Chain::next);
    // Registered through the getter and setter, so a write by reflection goes through SetValue and
    // raises `sets`.
    registration::class_<Watched>("Watched").property("value", &Watched::GetValue, &Watched::SetValue);
  });
}

}  // namespace ArchiveTest
