// The MeshRenderer component's copies and setters.
#include "graphics/MeshRenderer.h"

#include <algorithm>

namespace Quor {
namespace {

// Holds the copying and editing rules of the mesh component's data. Setters write their field and
// raise `dirty` without comparing old and new values, so storing an equal value still requests an
// update. Mesh and Model are tied together: SetMesh releases the model, while SetModel can switch
// the mesh kind, so the order of these two calls matters. Roughness, Metallic and Ao pass through
// this clamp, which turns 1.7 into 1 and -0.2 into 0.
f32 Clamp01(f32 value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

// The members first take their defaults, then CopyFields assigns over them.
MeshRenderer::MeshRenderer(const MeshRenderer& other) {
  CopyFields(other);
  dirty = true;
}

MeshRenderer& MeshRenderer::operator=(const MeshRenderer& other) {
  // Self-assignment skips the copying, handles included, but still raises `dirty`.
  if (this != &other) CopyFields(other);
  dirty = true;
  return *this;
}

// The list is kept by hand: a field added to the struct must be added here too, or copies will
// silently keep its default or old value. `dirty` is left to the callers.
void MeshRenderer::CopyFields(const MeshRenderer& other) {
  IsActive = other.IsActive;
  ignoreLight = other.ignoreLight;
  IsUI = other.IsUI;
  Mesh = other.Mesh;
  RenderMode = other.RenderMode;
  Color = other.Color;
  Model = other.Model;
  DiffuseMap = other.DiffuseMap;
  NormalMap = other.NormalMap;
  MetallicMap = other.MetallicMap;
  RoughnessMap = other.RoughnessMap;
  AoMap = other.AoMap;
  Roughness = other.Roughness;
  Metallic = other.Metallic;
  Ao = other.Ao;
  FlipX = other.FlipX;
  FlipY = other.FlipY;
  minUV = other.minUV;
  maxUV = other.maxUV;
  EditUV = other.EditUV;
  TexParam = other.TexParam;
  HasShadow = other.HasShadow;
  ReverseNormals = other.ReverseNormals;
  EmissiveIntensity = other.EmissiveIntensity;
}

void MeshRenderer::SetIsActive(bool value) {
  IsActive = value;
  dirty = true;
}

void MeshRenderer::SetMesh(VT::MeshID value) {
  Mesh = value;
  // To end up with a custom model, call SetModel after SetMesh; the reverse order loses the model
  // here.
  Model.Release();
  dirty = true;
}

void MeshRenderer::SetRenderMode(Vantor::RenderMode value) {
  RenderMode = value;
  dirty = true;
}

void MeshRenderer::SetColor(const Color4& value) {
  Color = value;
  dirty = true;
}

void MeshRenderer::SetModel(const ResourceHandle& value) {
  Model = value;
  // The kind changes only when the handle resolves to a resource. Setting an empty handle does not
  // switch Mesh back, so CUSTOM_MODEL can remain without a model.
  if (value.Get<Resource>() != nullptr) Mesh = VT::MeshID::CUSTOM_MODEL;
  dirty = true;
}

void MeshRenderer::SetDiffuseMap(const ResourceHandle& value) {
  DiffuseMap = value;
  dirty = true;
}

void MeshRenderer::SetNormalMap(const ResourceHandle& value) {
  NormalMap = value;
  dirty = true;
}

void MeshRenderer::SetMetallicMap(const ResourceHandle& value) {
  MetallicMap = value;
  dirty = true;
}

void MeshRenderer::SetRoughnessMap(const ResourceHandle& value) {
  RoughnessMap = value;
  dirty = true;
}

void MeshRenderer::SetAoMap(const ResourceHandle& value) {
  AoMap = value;
  dirty = true;
}

void MeshRenderer::SetRoughness(f32 value) {
  Roughness = Clamp01(value);
  dirty = true;
}

void MeshRenderer::SetMetallic(f32 value) {
  Metallic = Clamp01(value);
  dirty = true;
}

void MeshRenderer::SetAo(f32 value) {
  Ao = Clamp01(value);
  dirty = true;
}

void MeshRenderer::SetHasShadow(bool value) {
  HasShadow = value;
  dirty = true;
}

void MeshRenderer::SetIgnoreLight(bool value) {
  ignoreLight = value;
  dirty = true;
}

void MeshRenderer::SetReverseNormals(bool value) {
  ReverseNormals = value;
  dirty = true;
}

void MeshRenderer::SetEmissiveIntensity(f32 value) {
  EmissiveIntensity = value;
  dirty = true;
}

void MeshRenderer::SetFlipX(bool value) {
  FlipX = value;
  dirty = true;
}

void MeshRenderer::SetFlipY(bool value) {
  FlipY = value;
  dirty = true;
}

void MeshRenderer::SetEditUV(bool value) {
  EditUV = value;
  dirty = true;
}

// Stored as given, with no check against maxUV, so the two corners can be set in either order.
void MeshRenderer::SetMinUV(const Vec2& value) {
  minUV = value;
  dirty = true;
}

void MeshRenderer::SetMaxUV(const Vec2& value) {
  maxUV = value;
  dirty = true;
}

void MeshRenderer::SetTexParam(Vantor::TextureParam value) {
  TexParam = value;
  dirty = true;
}

}  // namespace Quor
