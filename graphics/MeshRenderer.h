// Quor::MeshRenderer: the component that makes an entity visible (type id 5, serialized and
// reflected as "MeshRenderer"). It names what is drawn (a built-in mesh or a converted model),
// how it is shaded (render mode, colour, five texture maps, three material factors, emissive
// intensity, lighting and shadow options) and how its texture coordinates are treated.
//
// It is plain data: the render system turns it into the entity's geometry instance and copies
// the fields over whenever `dirty` is set. Every setter of a reflected property raises `dirty`,
// and so does every copy, so edits from the inspector, undo and redo, scene loading and scripts
// all reach the picture on the next frame. The render system clears it once everything it names
// is on the GPU.
//
// The six handles keep the resources' required counts: copies and releases move the counts
// (ResourceHandle). Each handle keeps its slot's extension (".model", ".tex") until it is filled.
//
// Files are read property by property in registration order: "Mesh" (which drops the model)
// comes before "Model" (which sets CUSTOM_MODEL again when its GUID is registered), so a stored
// custom model reads back with its model.
#pragma once
#include <new>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "graphics/RenderEnums.h"
#include "resources/ResourceHandle.h"

namespace Quor {

struct MeshRenderer {
  using Vec2 = Core::Math::Vec2;

  bool IsActive = true;                                          // drawn at all
  bool ignoreLight = false;                                      // exempt from lighting
  bool IsUI = false;                                             // screen-space UI; not reflected, nothing sets it
  VT::MeshID Mesh = VT::MeshID::NONE;                            // built-in mesh; CUSTOM_MODEL draws Model
  Vantor::RenderMode RenderMode = Vantor::RenderMode::COLOR;     // reflected "Render Mode"
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};                       // base colour; alpha below 1 is transparent
  ResourceHandle Model{".model"};                                // the model drawn as CUSTOM_MODEL
  ResourceHandle DiffuseMap{".tex"};                             // base colour texture
  ResourceHandle NormalMap{".tex"};                              // normal map
  ResourceHandle MetallicMap{".tex"};                            // metallic map
  ResourceHandle RoughnessMap{".tex"};                           // roughness map
  ResourceHandle AoMap{".tex"};                                  // ambient-occlusion map
  f32 Roughness = 0.5f;                                          // roughness factor, 0 .. 1
  f32 Metallic = 0.5f;                                           // metallic factor, 0 .. 1
  f32 Ao = 0.5f;                                                 // ambient-occlusion factor, 0 .. 1
  bool FlipX = false;                                            // mirror the texture coordinates in x
  bool FlipY = false;                                            // mirror the texture coordinates in y
  Vec2 minUV = {0.0f, 0.0f};                                     // lower corner of the used texture rectangle
  Vec2 maxUV = {1.0f, 1.0f};                                     // upper corner of the used texture rectangle
  bool EditUV = false;                                           // use minUV .. maxUV instead of the whole texture
  Vantor::TextureParam TexParam = Vantor::TextureParam::REPEAT;  // wrap mode of the maps
  bool HasShadow = true;                                         // drawn into the shadow map
  bool ReverseNormals = false;                                   // invert the normals
  f32 EmissiveIntensity = 1.0f;                                  // emissive strength, not clamped
  bool dirty = false;                                            // the render system must copy the fields again

  // The defaults above; `dirty` clear.
  MeshRenderer() = default;
  // Copies every field (the handles move the required counts) and sets `dirty`.
  MeshRenderer(const MeshRenderer& other);
  // Copies every field (the handles move the required counts) and sets `dirty`.
  MeshRenderer& operator=(const MeshRenderer& other);
  // Releases the six handles, in reverse declaration order (the members' own destruction).
  ~MeshRenderer() = default;

  // --- Getters (the reflected properties read through these) ---

  bool GetIsActive() const { return IsActive; }
  VT::MeshID GetMesh() const { return Mesh; }
  Vantor::RenderMode GetRenderMode() const { return RenderMode; }
  const Color4& GetColor() const { return Color; }
  const ResourceHandle& GetModel() const { return Model; }
  const ResourceHandle& GetDiffuseMap() const { return DiffuseMap; }
  const ResourceHandle& GetNormalMap() const { return NormalMap; }
  const ResourceHandle& GetMetallicMap() const { return MetallicMap; }
  const ResourceHandle& GetRoughnessMap() const { return RoughnessMap; }
  const ResourceHandle& GetAoMap() const { return AoMap; }
  f32 GetRoughness() const { return Roughness; }
  f32 GetMetallic() const { return Metallic; }
  f32 GetAo() const { return Ao; }
  bool GetHasShadow() const { return HasShadow; }
  bool GetIgnoreLight() const { return ignoreLight; }
  bool GetReverseNormals() const { return ReverseNormals; }
  f32 GetEmissiveIntensity() const { return EmissiveIntensity; }
  bool GetFlipX() const { return FlipX; }
  bool GetFlipY() const { return FlipY; }
  bool GetEditUV() const { return EditUV; }
  const Vec2& GetMinUV() const { return minUV; }
  const Vec2& GetMaxUV() const { return maxUV; }
  Vantor::TextureParam GetTexParam() const { return TexParam; }

  // --- Setters: each stores the value and sets `dirty` ---

  void SetIsActive(bool value);
  // Stores the kind, then releases Model (GUID 0), whatever the kind, CUSTOM_MODEL included.
  void SetMesh(VT::MeshID value);
  void SetRenderMode(Vantor::RenderMode value);
  void SetColor(const Color4& value);
  // Copy-assigns Model; when the given handle refers to a registered resource, Mesh becomes
  // CUSTOM_MODEL (a GUID that names nothing leaves Mesh as it is).
  void SetModel(const ResourceHandle& value);
  void SetDiffuseMap(const ResourceHandle& value);
  void SetNormalMap(const ResourceHandle& value);
  void SetMetallicMap(const ResourceHandle& value);
  void SetRoughnessMap(const ResourceHandle& value);
  void SetAoMap(const ResourceHandle& value);
  // Roughness, Metallic and Ao are clamped to 0 .. 1.
  void SetRoughness(f32 value);
  void SetMetallic(f32 value);
  void SetAo(f32 value);
  void SetHasShadow(bool value);
  void SetIgnoreLight(bool value);
  void SetReverseNormals(bool value);
  void SetEmissiveIntensity(f32 value);
  void SetFlipX(bool value);
  void SetFlipY(bool value);
  void SetEditUV(bool value);
  void SetMinUV(const Vec2& value);
  void SetMaxUV(const Vec2& value);
  void SetTexParam(Vantor::TextureParam value);

private:
  // Copies every field but `dirty` from `other`.
  void CopyFields(const MeshRenderer& other);
};

// Registers MeshRenderer with the reflection ("MeshRenderer", 23 properties) and its three
// enumerations ("VT_MeshID", "VT_RenderMode", "VT_TextureParam"); later calls do nothing.
void RegisterMeshRendererReflection();

}  // namespace Quor

namespace Zolt {

// Copy and move of a MeshRenderer are both its copy assignment (so every archetype move marks
// it dirty); a row moved within its archetype by compaction keeps `dirty` as it was.
template <>
struct ComponentOps<Quor::MeshRenderer> : DefaultComponentOps<Quor::MeshRenderer> {
  static constexpr bool kMoveIsCopy = true;
  static void Relocate(void* source, void* storage) {
    auto* from = static_cast<Quor::MeshRenderer*>(source);
    auto* to = ::new (storage) Quor::MeshRenderer(*from);
    to->dirty = from->dirty;
    from->~MeshRenderer();
  }
};

}  // namespace Zolt
