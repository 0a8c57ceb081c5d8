// The renderer's enumerations, shared by the geometry instances, the light records and the
// MeshRenderer and Light components: which mesh is drawn, how it is shaded, how its texture maps
// wrap, and what kind a light is. They are signed 32-bit values; a value read from a file may lie
// outside the enumerators, and every user treats such a value as naming nothing.
//
// Reflected (with the MeshRenderer component) as "VT_MeshID", "VT_RenderMode" and
// "VT_TextureParam", and (with the Light component) as "LightType"; their enumerator names are
// what scene files hold ("CUBE", "WIREFRAME", "SPOT").
#pragma once
#include "core/Types.h"

namespace VT {

// A built-in mesh, or a converted model. The built-in meshes sit in the packet slots of their
// value (Vantor::CreateBuiltInMeshes), NONE in slot 0, an empty packet that is never drawn.
enum class MeshID : i32 {
  NONE = 0,
  PLANE = 1,
  CUBE = 2,
  SPHERE = 3,
  CYLINDER = 4,
  CONE = 5,
  TORUS = 6,
  CUSTOM_MODEL = 7,  // the meshes of the renderer's Model
};

}  // namespace VT

namespace Vantor {

// How an instance is shaded.
enum class RenderMode : i32 {
  COLOR = 0,      // material colour (and textures)
  NORMAL = 1,     // the normals as colours
  WIREFRAME = 2,  // the triangles' edges, as lines 2 pixels wide
};

// Wrap mode of an instance's texture maps when it is drawn.
enum class TextureParam : i32 {
  REPEAT = 0,           // GL_REPEAT
  CLAMP_TO_BORDER = 1,  // GL_CLAMP_TO_BORDER
};

// What kind a light is.
enum class LightType : i32 {
  AMBIENT = 0,      // lights everything evenly
  DIRECTIONAL = 1,  // parallel rays along its direction (the sun); may cast the shadow
  POINT = 2,        // from its position in every direction, within its radius
  SPOT = 3,         // from its position within a cone about its direction
};

}  // namespace Vantor

// The names the enumerations are registered under.
using VT_MeshID = VT::MeshID;
using VT_RenderMode = Vantor::RenderMode;
using VT_TextureParam = Vantor::TextureParam;
