// Reflection of MeshRenderer and the renderer's three enumerations. The registration order of
// the properties is the key order of written files and the order of reading ("Mesh" before
// "Model", see MeshRenderer.h). No property carries metadata: all are written and shown.
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"
#include "graphics/MeshRenderer.h"

namespace Quor {

// Registers the mesh renderer component and its enumerations with rttr, so that generic code can
// create one and read or write its settings by name. The enumerations go in first, then the class
// with its display name, a constructor and the properties. Each property pairs a getter with a
// setter, so a value written through reflection takes the same path as a direct call to that
// setter. The work is done once per process, and it has to run before anything looks these types
// up by name.
void RegisterMeshRendererReflection() {
  static std::once_flag once;
  // A thread that arrives during the first registration waits here until it has finished, so no
  // caller returns to a half-registered class.
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    using M = MeshRenderer;
    // The strings are what a lookup by name matches, independent of the C++ identifiers: renaming
    // an enumerator is harmless, changing its string is not.
    registration::enumeration<VT::MeshID>("VT_MeshID")(
        value("NONE", VT::MeshID::NONE), value("PLANE", VT::MeshID::PLANE), value("CUBE", VT::MeshID::CUBE),
        value("SPHERE", VT::MeshID::SPHERE), value("CYLINDER", VT::MeshID::CYLINDER),
        value("CONE", VT::MeshID::CONE), value("TORUS", VT::MeshID::TORUS),
        value("CUSTOM_MODEL", VT::MeshID::CUSTOM_MODEL));
    registration::enumeration<Vantor::RenderMode>("VT_RenderMode")(
        value("COLOR", Vantor::RenderMode::COLOR), value("NORMAL", Vantor::RenderMode::NORMAL),
        value("WIREFRAME", Vantor::RenderMode::WIREFRAME));
    registration::enumeration<Vantor::TextureParam>("VT_TextureParam")(
        value("REPEAT", Vantor::TextureParam::REPEAT),
        value("CLAMP_TO_BORDER", Vantor::TextureParam::CLAMP_TO_BORDER));

    // Instances created through reflection arrive in a std::shared_ptr, so the caller shares
    // ownership and deletes nothing itself.
    registration::class_<M>("MeshRenderer")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x97\xAE Mesh Renderer")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &M::GetIsActive, &M::SetIsActive)
        .property("Mesh", &M::GetMesh, &M::SetMesh)
        .property("Render Mode", &M::GetRenderMode, &M::SetRenderMode)
        .property("Color", &M::GetColor, &M::SetColor)
        .property("Model", &M::GetModel, &M::SetModel)
        .property("DiffuseMap", &M::GetDiffuseMap, &M::SetDiffuseMap)
        .property("NormalMap", &M::GetNormalMap, &M::SetNormalMap)
        .property("MetallicMap", &M::GetMetallicMap, &M::SetMetallicMap)
        .property("RoughnessMap", &M::GetRoughnessMap, &M::SetRoughnessMap)
        .property("AoMap", &M::GetAoMap, &M::SetAoMap)
        .property("Roughness", &M::GetRoughness, &M::SetRoughness)
        .property("Metallic", &M::GetMetallic, &M::SetMetallic)
        .property("Ao", &M::GetAo, &M::SetAo)
        .property("HasShadow", &M::GetHasShadow, &M::SetHasShadow)
        .property("ignoreLight", &M::GetIgnoreLight, &M::SetIgnoreLight)
        .property("ReverseNormals", &M::GetReverseNormals, &M::SetReverseNormals)
        .property("EmissiveIntensity", &M::GetEmissiveIntensity, &M::SetEmissiveIntensity)
        .property("FlipX", &M::GetFlipX, &M::SetFlipX)
        .property("FlipY", &M::GetFlipY, &M::SetFlipY)
        .property("EditUV", &M::GetEditUV, &M::SetEditUV)
        .property("minUV", &M::GetMinUV, &M::SetMinUV)
        .property("maxUV", &M::GetMaxUV, &M::SetMaxUV)
        .property("TexParam", &M::GetTexParam, &M::SetTexParam);
  });
}

}  // namespace Quor
