// Registration of the fixed component and tag type table with the entity world. It lives with
// the engine because it must see the component types of every subsystem; the entity world's
// library itself knows them only by name (ecs/TypeTable.h).
#include "ai/AIBTree.h"
#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "animation/Animator.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "ecs/ComponentRegistry.h"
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

namespace Zolt {

void ComponentRegistry::RegisterComponentTypes() {
  // Ids 1 to 31, in the table's row order (Zolt::Entity, id 0, is registered by the constructor).
  static ComponentTypeDescriptor* const table[kTypeCount - 1] = {
      &DescriptorOf<Quor::Parent>(),
      &DescriptorOf<Quor::Children>(),
      &DescriptorOf<PrefabInstance>(),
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
      &DescriptorOf<Disabled>(),
      &DescriptorOf<SceneDisabled>(),
      &DescriptorOf<MasterPrefab>(),
      &DescriptorOf<MasterPrefabChild>(),
      &DescriptorOf<Tag_Selected>(),
      &DescriptorOf<Static>(),
  };
  RegisterTable(table);
}

}  // namespace Zolt
