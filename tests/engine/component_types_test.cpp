// The fixed component type table: every row (id, serialized name, type hash, kind) against a
// copy of the file format's table, the registration that numbers the types, and signatures.
// A wrong hash here breaks every saved scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/AIBTree.h"
#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "animation/Animator.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Children.h"
#include "scene/Parent.h"
#include "scene/Transform.h"
#include "scripting/Script.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace {

using Zolt::DescriptorOf;
using Kind = Zolt::TypeKind;

// One expected row. It is kept apart from Zolt::kTypeTable on purpose: if the values were read
// from that table, an accidental change there would pass unnoticed.
struct Row {
  u32 id;
  const char* type;  // the C++ type, for messages
  const char* name;
  u64 hash;
  Kind kind;
};

// The table of the file format, copied row by row.
const Row kExpected[] = {
    {0, "Zolt::Entity", "Entity", 0x6e471fc981c76b8bull, Kind::Component},
    {1, "Parent", "Parent", 0x6bc2c19340020f8aull, Kind::Component},
    {2, "Children", "Children", 0x88b95abf2fc45b70ull, Kind::Component},
    {3, "Zolt::PrefabInstance", "PrefabInstance", 0x2011c13d9eada61aull, Kind::Component},
    {4, "Transform", "Transform", 0x6a4f753ad89965afull, Kind::Component},
    {5, "MeshRenderer", "MeshRenderer", 0x33689089cd617128ull, Kind::Component},
    {6, "Camera", "Camera", 0xc2d2c5f5c2f0cd36ull, Kind::Component},
    {7, "Animator", "Animator", 0xe29af3f0148e3d1dull, Kind::Component},
    {8, "Rigidbody", "Rigidbody", 0x361a9693e379739full, Kind::Component},
    {9, "SpringJoint", "SpringJoint", 0xb5d0ad1edc1fb0deull, Kind::Component},
    {10, "AIWaypoints", "AIWaypoints", 0x246b5443a08f0c76ull, Kind::Component},
    {11, "AIGrid", "AIGrid", 0x2670159725045badull, Kind::Component},
    {12, "AIAgent", "AIAgent", 0xdfe8eba919a8b102ull, Kind::Component},
    {13, "AIBTree", "AIBTree", 0xfb21ab156f446f3dull, Kind::Component},
    {14, "Script", "Scripts", 0xd0db3379af142f84ull, Kind::Component},
    {15, "AudioSource", "AudioSource", 0x463daf0fdb2decebull, Kind::Component},
    {16, "AudioListener", "AudioListener", 0x98653bccf0f15549ull, Kind::Component},
    {17, "Light", "Light", 0x75635a0236093782ull, Kind::Component},
    {18, "UIElement", "UIElement", 0xb9f082c6870e52f5ull, Kind::Component},
    {19, "UIText", "UIText", 0x069b41b71c44431eull, Kind::Component},
    {20, "Line", "Line", 0xf7ff652c21087f41ull, Kind::Component},
    {21, "ParticleEmitter", "ParticleEmitter", 0xedf03643302fa0d1ull, Kind::Component},
    {22, "CatmullRomSpline3D", "CatmullRomSpline", 0xc75ecdcd5fd8e3b4ull, Kind::Component},
    {23, "UIButton", "UIButton", 0x10716fa8838dc8e3ull, Kind::Component},
    {24, "UICheckbox", "UICheckbox", 0xa28252c486bafbaeull, Kind::Component},
    {25, "UISlider", "UISlider", 0x6b1be9a7be45ac85ull, Kind::Component},
    {26, "Zolt::Disabled", "Disabled", 0x4475da440779da87ull, Kind::Tag},
    {27, "Zolt::SceneDisabled", "SceneDisabled", 0x4d4da0720a1cb3e6ull, Kind::Tag},
    {28, "Zolt::MasterPrefab", "MasterPrefab", 0x424f5501553e4af6ull, Kind::Tag},
    {29, "Zolt::MasterPrefabChild", "PrefabChild", 0x3768bf43f6f46674ull, Kind::Tag},
    {30, "Tag_Selected", "Tag_Selected", 0xb38dc21846f0c5e9ull, Kind::Tag},
    {31, "Zolt::Static", "Static", 0x4f7504665256424full, Kind::Tag},
};
// Adding or removing a type without editing this copy stops the build, so no type can go untested.
static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == Zolt::kTypeCount);

// Each type's own descriptor, in row order.
const Zolt::ComponentTypeDescriptor* DescriptorOfRow(u32 row) {
  // The position in this list is the type id, so the order must follow kExpected. Too many entries
  // fail to compile, but too few would leave null pointers at the end, so add the new line here
  // together with its row above.
  static const Zolt::ComponentTypeDescriptor* const byRow[Zolt::kTypeCount] = {
      &DescriptorOf<Zolt::Entity>(),
      &DescriptorOf<Quor::Parent>(),
      &DescriptorOf<Quor::Children>(),
      &DescriptorOf<Zolt::PrefabInstance>(),
      &DescriptorOf<Quor::Transform>(),
      &DescriptorOf<Quor::MeshRenderer>(),
      &DescriptorOf<Quor::Camera>(),
      &DescriptorOf<Quor::Animator>(),
      &DescriptorOf<Quor::Rigidbody>(),
      &DescriptorOf<Quor::SpringJoint>(),
      &DescriptorOf<Quor::AIWaypoints>(),
      &DescriptorOf<Quor::AIGrid>(),
      &DescriptorOf<Quor::AIAgent>(),
      &DescriptorOf<Quor::AIBTree>(),
      &DescriptorOf<Quor::Script>(),
      &DescriptorOf<Quor::AudioSource>(),
      &DescriptorOf<Quor::AudioListener>(),
      &DescriptorOf<Quor::Light>(),
      &DescriptorOf<Quor::UIElement>(),
      &DescriptorOf<Quor::UIText>(),
      &DescriptorOf<Quor::Line>(),
      &DescriptorOf<Quor::ParticleEmitter>(),
      &DescriptorOf<Quor::CatmullRomSpline3D>(),
      &DescriptorOf<Quor::UIButton>(),
      &DescriptorOf<Quor::UICheckbox>(),
      &DescriptorOf<Quor::UISlider>(),
      &DescriptorOf<Zolt::Disabled>(),
      &DescriptorOf<Zolt::SceneDisabled>(),
      &DescriptorOf<Zolt::MasterPrefab>(),
      &DescriptorOf<Zolt::MasterPrefabChild>(),
      &DescriptorOf<Tag_Selected>(),
      &DescriptorOf<Zolt::Static>(),
  };
  // No range check: `row` must be below Zolt::kTypeCount, which holds for the ids 0 to 31 in
  // kExpected.
  return byRow[row];
}

// gtest builds a new fixture for each test, so every test starts with its own context, registered
// once, and the repeated registration in one test can't affect another.
class ComponentTypes : public ::testing::Test {
protected:
  void SetUp() override {
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
  }
  std::unique_ptr<Zolt::EcsContext> context;
};

// Checks each type in three places that must agree: the static type table, the descriptor reached
// through the C++ type, and the registry filled by RegisterComponentTypes. A mismatch in just one
// of them shows which side has drifted.
TEST_F(ComponentTypes, EveryRowMatchesTheFileFormat) {
  Zolt::ComponentRegistry& registry = context->registry;
  // ASSERT rather than EXPECT, because the loop indexes the list by row id and a shorter list
  // would be read past its end.
  ASSERT_EQ(registry.Descriptors().size(), Zolt::kTypeCount);
  for (const Row& row : kExpected) {
    // Adds the C++ type name to every failure in this pass; without it a message would show only
    // the differing values.
    SCOPED_TRACE(row.type);
    // Indexed by id, so the id check that follows proves that the table's rows stand at their own
    // index.
    const Zolt::TypeTableRow& table = Zolt::kTypeTable[row.id];
    EXPECT_EQ(table.id, row.id);
    EXPECT_STREQ(table.name, row.name);
    EXPECT_EQ(table.hash, row.hash);
    EXPECT_EQ(table.kind, row.kind);

    const Zolt::ComponentTypeDescriptor* d = DescriptorOfRow(row.id);
    // Compares addresses, not contents: the registry must hold the very descriptor that
    // DescriptorOf returns for the type, at the index equal to its id.
    EXPECT_EQ(registry.Descriptors()[row.id], d) << "registered in row order";
    EXPECT_EQ(d->id, row.id);
    EXPECT_STREQ(d->name, row.name);
    EXPECT_EQ(d->typeHash, row.hash);
    EXPECT_EQ(d->IsTag(), row.kind == Kind::Tag);
    // The lookup by hash must lead back to the same descriptor; two types sharing a hash could not
    // both pass.
    EXPECT_EQ(registry.Find(row.hash), d);
    if (row.kind == Kind::Component) {
      EXPECT_GT(d->size, 0u);
      // A component that grows past this limit fails here, so check the size after adding fields
      // to one.
      EXPECT_LE(d->size, Zolt::kMaxComponentSize);
      EXPECT_NE(d->Construct, nullptr);
      EXPECT_NE(d->Destruct, nullptr);
      EXPECT_NE(d->CopyAssign, nullptr);
      EXPECT_NE(d->MoveAssign, nullptr);
      EXPECT_NE(d->Serialize, nullptr);
      EXPECT_NE(d->Deserialize, nullptr);
      EXPECT_NE(d->Relocate, nullptr);
    } else {
      // A tag has no data, so it takes no storage and has nothing to construct or write. Its
      // presence on an entity can be told by its signature bit alone.
      EXPECT_EQ(d->size, 0u);
      EXPECT_EQ(d->Construct, nullptr);
      EXPECT_EQ(d->Serialize, nullptr);
    }
  }
}

// Covers the numbering itself: ids run without gaps from Entity at 0 to Static at 31, and a second
// registration changes nothing.
TEST_F(ComponentTypes, RegistrationNumbersEntityFirstAndStaticLastOnce) {
  Zolt::ComponentRegistry& registry = context->registry;
  const auto& list = registry.Descriptors();
  for (u32 i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->id, i);
  EXPECT_EQ(list.front(), &DescriptorOf<Zolt::Entity>());
  EXPECT_EQ(list.back(), &DescriptorOf<Zolt::Static>());
  // The next free id is one past the last: 32 types use 0 to 31.
  EXPECT_EQ(registry.NextId(), 32u);
  EXPECT_EQ(registry.Find(0x6e471fc981c76b8bull), &DescriptorOf<Zolt::Entity>());
  // This hash belongs to no row, so the lookup must give null rather than some other descriptor.
  EXPECT_EQ(registry.Find(0x0123456789abcdefull), nullptr);

  registry.RegisterComponentTypes();  // refused: the table is registered once
  // Both counters are checked again: had the second call appended the types, the list would hold
  // 64 entries and the next id would be 64.
  EXPECT_EQ(registry.Descriptors().size(), Zolt::kTypeCount);
  EXPECT_EQ(registry.NextId(), 32u);
}

TEST_F(ComponentTypes, ASignatureHoldsTheBitsOfItsTypes) {
  const Zolt::Signature s =
      Zolt::MakeSignature({&DescriptorOf<Zolt::Entity>(), &DescriptorOf<Quor::Transform>(),
                           &DescriptorOf<Zolt::Disabled>()});
  // Each type sets the bit numbered by its id. Entity (0), Transform (4) and Disabled (26) give 1
  // + 16 + 67108864, or 0x4000011. Renumbering a type therefore changes every signature that
  // includes it.
  EXPECT_EQ(s, Zolt::Signature((1ull << 0) | (1ull << 4) | (1ull << 26)));
}

// These are the three rows whose serialized name differs from the class name without its
// namespace. The difference is intended: making the names match the classes would change the file
// format's table.
TEST_F(ComponentTypes, SomeTypesAreWrittenUnderNamesOtherThanTheirOwn) {
  EXPECT_STREQ(DescriptorOf<Quor::Script>().name, "Scripts");
  EXPECT_STREQ(DescriptorOf<Quor::CatmullRomSpline3D>().name, "CatmullRomSpline");
  EXPECT_STREQ(DescriptorOf<Zolt::MasterPrefabChild>().name, "PrefabChild");
}

}  // namespace
