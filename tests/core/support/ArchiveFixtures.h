// Reflected types for the JSON archive tests: one fixture holding every kind of value the
// archive walks, a self-nesting node for depth limits, and a type with a counting setter.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/GUID.h"
#include "core/Types.h"

namespace ArchiveTest {

enum class Shape : u8 { POINT = 0, BILLBOARD = 1, MESH = 2 };

// Three floats, reflected "Point3" with a shared-object constructor only (as the math types).
struct Point3 {
  float x = 0.0f;  // "x"
  float y = 0.0f;  // "y"
  float z = 0.0f;  // "z"
  bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// A small nested object, reflected "ArchivePart".
struct Part {
  std::string name;  // "name"
  i32 count = 0;     // "count"
  bool operator==(const Part& o) const { return name == o.name && count == o.count; }
};

// Every kind of value, reflected "ArchiveFixture" in member order ("Is Active" for flag);
// `secret` carries the no-serialise metadata.
struct Fixture {
  bool flag = false;
  u8 small = 0;
  i32 count = 0;
  u64 big = 0;
  float ratio = 0.0f;
  Shape shape = Shape::POINT;
  std::string label;
  std::vector<float> weights;
  std::vector<i32> none;
  std::vector<Part> parts;
  std::map<std::string, i32> scores;
  std::set<std::string> names;
  std::vector<std::vector<i32>> grid;
  Core::GUID id;
  Point3 point;
  float m[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  i8 letter = 0;
  double precise = 0.0;
  std::map<std::string, Core::GUID> links;
  std::shared_ptr<Point3> shared;
  i32 secret = 0;

  bool operator==(const Fixture& o) const;
  bool operator!=(const Fixture& o) const { return !(*this == o); }
};

// A node holding nodes, reflected "TreeNode" (property "children").
struct TreeNode {
  std::vector<TreeNode> children;
  // Deepest level below this node.
  int Depth() const;
};

// A link to another chain, reflected "Chain" (property "next"); may form a cycle.
struct Chain {
  std::shared_ptr<Chain> next;
};

// A value behind a setter that counts its calls, reflected "Watched" (property "value").
struct Watched {
  float GetValue() const { return value; }
  void SetValue(float v) {
    value = v;
    ++sets;
  }
  float value = 0.0f;
  int sets = 0;
};

// A fixture with a distinct value in every member.
Fixture MakeSample();

// Registers the types above once.
void RegisterArchiveFixtures();

}  // namespace ArchiveTest
