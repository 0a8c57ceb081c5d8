// The fixed table of component and tag types: id, serialized name and 64-bit type hash of every
// type the world can store. The hashes are written into scene, sub-scene and prefab files, so
// they are part of the file format and never change; the ids are the bits of a signature and
// follow the row order, which is also the registration order.
//
// The types of later subsystems are only named here (forward declarations); each has its
// descriptor instantiated where its full type is visible.
#pragma once
#include <type_traits>

#include "core/Types.h"

namespace Zolt {
struct Entity;
struct PrefabInstance;
struct Disabled;
struct SceneDisabled;
struct MasterPrefab;
struct MasterPrefabChild;
struct Static;
}  // namespace Zolt

namespace Quor {
struct Parent;
struct Children;
struct Transform;
struct MeshRenderer;
struct Camera;
struct Animator;
struct Rigidbody;
struct SpringJoint;
struct AIWaypoints;
struct AIGrid;
struct AIAgent;
struct AIBTree;
struct Script;
struct AudioSource;
struct AudioListener;
struct Light;
struct UIElement;
struct UIText;
struct Line;
struct ParticleEmitter;
struct CatmullRomSpline3D;
struct UIButton;
struct UICheckbox;
struct UISlider;
}  // namespace Quor

struct Tag_Selected;

namespace Zolt {

// Whether a type has values (a column in its archetypes) or is only a bit of the signature.
enum class TypeKind : u8 {
  Component,  // stored in a column
  Tag,        // no data, no column
};

// One row of the type table.
struct TypeTableRow {
  u32 id = 0;                           // registry id: the row number and the type's signature bit
  const char* name = "";                // serialized name
  u64 hash = 0;                         // type hash written into files
  TypeKind kind = TypeKind::Component;  // component or tag
};

// Number of types in the table (ids 0 to 31).
inline constexpr u32 kTypeCount = 32;

// The type table, in registration order.
inline constexpr TypeTableRow kTypeTable[kTypeCount] = {
    {0, "Entity", 0x6e471fc981c76b8bull, TypeKind::Component},
    {1, "Parent", 0x6bc2c19340020f8aull, TypeKind::Component},
    {2, "Children", 0x88b95abf2fc45b70ull, TypeKind::Component},
    {3, "PrefabInstance", 0x2011c13d9eada61aull, TypeKind::Component},
    {4, "Transform", 0x6a4f753ad89965afull, TypeKind::Component},
    {5, "MeshRenderer", 0x33689089cd617128ull, TypeKind::Component},
    {6, "Camera", 0xc2d2c5f5c2f0cd36ull, TypeKind::Component},
    {7, "Animator", 0xe29af3f0148e3d1dull, TypeKind::Component},
    {8, "Rigidbody", 0x361a9693e379739full, TypeKind::Component},
    {9, "SpringJoint", 0xb5d0ad1edc1fb0deull, TypeKind::Component},
    {10, "AIWaypoints", 0x246b5443a08f0c76ull, TypeKind::Component},
    {11, "AIGrid", 0x2670159725045badull, TypeKind::Component},
    {12, "AIAgent", 0xdfe8eba919a8b102ull, TypeKind::Component},
    {13, "AIBTree", 0xfb21ab156f446f3dull, TypeKind::Component},
    {14, "Scripts", 0xd0db3379af142f84ull, TypeKind::Component},
    {15, "AudioSource", 0x463daf0fdb2decebull, TypeKind::Component},
    {16, "AudioListener", 0x98653bccf0f15549ull, TypeKind::Component},
    {17, "Light", 0x75635a0236093782ull, TypeKind::Component},
    {18, "UIElement", 0xb9f082c6870e52f5ull, TypeKind::Component},
    {19, "UIText", 0x069b41b71c44431eull, TypeKind::Component},
    {20, "Line", 0xf7ff652c21087f41ull, TypeKind::Component},
    {21, "ParticleEmitter", 0xedf03643302fa0d1ull, TypeKind::Component},
    {22, "CatmullRomSpline", 0xc75ecdcd5fd8e3b4ull, TypeKind::Component},
    {23, "UIButton", 0x10716fa8838dc8e3ull, TypeKind::Component},
    {24, "UICheckbox", 0xa28252c486bafbaeull, TypeKind::Component},
    {25, "UISlider", 0x6b1be9a7be45ac85ull, TypeKind::Component},
    {26, "Disabled", 0x4475da440779da87ull, TypeKind::Tag},
    {27, "SceneDisabled", 0x4d4da0720a1cb3e6ull, TypeKind::Tag},
    {28, "MasterPrefab", 0x424f5501553e4af6ull, TypeKind::Tag},
    {29, "PrefabChild", 0x3768bf43f6f46674ull, TypeKind::Tag},
    {30, "Tag_Selected", 0xb38dc21846f0c5e9ull, TypeKind::Tag},
    {31, "Static", 0x4f7504665256424full, TypeKind::Tag},
};

// Row of type T in the table (specialised below for every stored type; other types have none).
template <typename T>
struct TypeRow;

#define ZOLT_TYPE_ROW(Type, Row) \
  template <>                    \
  struct TypeRow<Type> : std::integral_constant<u32, Row> {}

ZOLT_TYPE_ROW(Zolt::Entity, 0);
ZOLT_TYPE_ROW(Quor::Parent, 1);
ZOLT_TYPE_ROW(Quor::Children, 2);
ZOLT_TYPE_ROW(Zolt::PrefabInstance, 3);
ZOLT_TYPE_ROW(Quor::Transform, 4);
ZOLT_TYPE_ROW(Quor::MeshRenderer, 5);
ZOLT_TYPE_ROW(Quor::Camera, 6);
ZOLT_TYPE_ROW(Quor::Animator, 7);
ZOLT_TYPE_ROW(Quor::Rigidbody, 8);
ZOLT_TYPE_ROW(Quor::SpringJoint, 9);
ZOLT_TYPE_ROW(Quor::AIWaypoints, 10);
ZOLT_TYPE_ROW(Quor::AIGrid, 11);
ZOLT_TYPE_ROW(Quor::AIAgent, 12);
ZOLT_TYPE_ROW(Quor::AIBTree, 13);
ZOLT_TYPE_ROW(Quor::Script, 14);
ZOLT_TYPE_ROW(Quor::AudioSource, 15);
ZOLT_TYPE_ROW(Quor::AudioListener, 16);
ZOLT_TYPE_ROW(Quor::Light, 17);
ZOLT_TYPE_ROW(Quor::UIElement, 18);
ZOLT_TYPE_ROW(Quor::UIText, 19);
ZOLT_TYPE_ROW(Quor::Line, 20);
ZOLT_TYPE_ROW(Quor::ParticleEmitter, 21);
ZOLT_TYPE_ROW(Quor::CatmullRomSpline3D, 22);
ZOLT_TYPE_ROW(Quor::UIButton, 23);
ZOLT_TYPE_ROW(Quor::UICheckbox, 24);
ZOLT_TYPE_ROW(Quor::UISlider, 25);
ZOLT_TYPE_ROW(Zolt::Disabled, 26);
ZOLT_TYPE_ROW(Zolt::SceneDisabled, 27);
ZOLT_TYPE_ROW(Zolt::MasterPrefab, 28);
ZOLT_TYPE_ROW(Zolt::MasterPrefabChild, 29);
ZOLT_TYPE_ROW(::Tag_Selected, 30);
ZOLT_TYPE_ROW(Zolt::Static, 31);

#undef ZOLT_TYPE_ROW

}  // namespace Zolt
