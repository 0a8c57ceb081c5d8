// Vantor::GeometryInstance: the renderer's record of one drawn entity, kept in
// Vantor::geometryInstances by entity id: the packets it draws, its render settings (RenderInfo)
// and the per-instance records sent with each draw of each packet.
//
// The render system makes and updates the instances of mesh-renderer entities, the user
// interface those of UI elements, the particle system fills an emitter's per-instance records
// (one per live particle) and the animation system writes the bone matrices; the frame's passes
// read the instances through the batches. A user that looks an instance up holds its shared
// pointer while it uses it, so a removal meanwhile does not free it under the user.
//
// Matrices here are the renderer's: 4x4 floats in column-major order (the transpose of the
// engine's row-major matrices), sent to OpenGL as they are. The instance records' matrices are
// the engine's (row-major) and apply before the model matrix, except for an instance marked
// worldInstances (a particle emitter's), whose records place each particle in the world alone.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GeometryPacket.h"
#include "graphics/RenderEnums.h"
#include "graphics/Texture.h"
#include "resources/ModelData.h"

namespace Vantor {

// The render settings of an instance.
struct RenderInfo {
  bool active = true;                    // drawn at all
  std::vector<u32> packetIndices;        // packet slots named by the creator
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};  // material colour; an alpha below 1 makes it transparent
  Core::Math::Mat4x4 rootTransform = Core::Math::Mat4x4::Identity();  // the model's root-node transform, applied first
  Core::Math::Mat4x4 modelMatrix = Core::Math::Mat4x4::Identity();    // world x offset, column-major
  TextureSet textures;                   // GL texture names of the five maps
  f32 roughness = 0.5f;                  // material factors
  f32 metallic = 0.5f;
  f32 ao = 0.5f;
  RenderMode renderMode = RenderMode::COLOR;  // WIREFRAME draws the triangles' edges
  Core::Math::Mat4x4 modelViewMatrix = Core::Math::Mat4x4::Identity();  // written by the passes per camera
  bool ignoreLight = false;              // exempt from lighting
  bool isUI = false;                     // screen-space UI: filed into the UI batch at creation
  ModelSkeleton skeleton;                // bones of a skinned model; final matrices from the animation
  bool flipX = false;                    // mirror the texture coordinates in x
  bool flipY = false;                    // mirror the texture coordinates in y
  bool billboard = false;                // faces the camera (particles)
  bool worldInstances = false;           // the records' matrices are whole world matrices (particles):
                                         // modelMatrix and rootTransform are not applied to them
  bool hasShadow = false;                // drawn into the shadow map
  f32 emissiveIntensity = 1.0f;          // emissive strength
  bool reverseNormals = false;           // invert the normals
  Core::Math::Vec2 minUV = {0.0f, 0.0f};  // texture rectangle used while editUV is set
  Core::Math::Vec2 maxUV = {0.0f, 0.0f};
  bool editUV = false;                   // draw with minUV .. maxUV instead of the whole texture
  TextureParam texParam = TextureParam::REPEAT;  // wrap mode of the maps when drawn
};

// One drawn entity.
struct GeometryInstance {
  std::vector<std::shared_ptr<GeometryPacket>> packets;  // the packets drawn (Vantor::SetInstancePackets)
  RenderInfo renderInfo;                                 // its render settings
  std::vector<InstanceData> instanceData;                // records sent with each draw of each packet
};

// Entity id -> its instance.
using GeometryInstanceMap = std::unordered_map<u64, std::shared_ptr<GeometryInstance>>;

}  // namespace Vantor
