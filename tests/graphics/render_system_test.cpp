// The render system: instances of mesh-renderer entities (made, placed, filled while dirty,
// removed), built-in meshes and shared model packets, a model or texture that arrives after the
// first frame, the packets of an unloaded model given back, hiding and showing by the three
// hiding tags, and the play-control handlers.
#include "graphics/RenderSystem.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "support/GLTestContext.h"
#include "support/RenderWorld.h"
#include "support/TestResources.h"

namespace {

using Quor::MeshRenderer;
using Quor::RenderSystem;
using Quor::Transform;
using VantorTest::HandleOf;

// These numbers serve only as keys: AddModel and AddTexture register a resource under one,
// HandleOf builds a handle from it, and system.modelPackets is looked up by it. They have to
// differ from each other and from 12345, which a test below uses as a GUID that names nothing.
constexpr u64 kShip = 801;
constexpr u64 kRock = 802;
constexpr u64 kWood = 803;

// Number of packet slots in use.
int SlotsInUse() {
  // A slot that is given back stays in the vector with inUse false, so the vector's size would
  // count too many. The null test has to come before the inUse test.
  return static_cast<int>(std::count_if(Vantor::geometryPackets.begin(), Vantor::geometryPackets.end(),
                                        [](const auto& packet) { return packet && packet->inUse; }));
}

class RenderSystemTest : public ::testing::Test {
protected:
  // Init has to run before a test makes entities: instances are made by handlers that react to an
  // added MeshRenderer, and an entity made without those handlers gets none.
  void SetUp() override { system.Init(); }
  // The play-control test has already called Shutdown itself when this runs, so the call has to be
  // repeatable.
  void TearDown() override { system.Shutdown(); }

  // Gives nullptr when the entity has no instance, which several tests expect. The pointer does
  // not own the instance and dangles once the component, the entity or the whole map's content is
  // removed.
  Vantor::GeometryInstance* InstanceOf(u64 id) {
    const auto found = Vantor::geometryInstances.find(id);
    return found == Vantor::geometryInstances.end() ? nullptr : found->second.get();
  }
  // A new entity with a Transform and a MeshRenderer showing `mesh`.
  u64 MeshEntity(VT::MeshID mesh) {
    const u64 id = scene.Create<Transform, MeshRenderer>();
    // This leaves the renderer dirty and the instance without the mesh; the next Update fills in
    // the packets.
    scene.Get<MeshRenderer>(id)->SetMesh(mesh);
    return id;
  }
  // A new entity with a Transform and a MeshRenderer showing the model `guid`.
  u64 ModelEntity(u64 guid) {
    const u64 id = scene.Create<Transform, MeshRenderer>();
    // Call AddModel first: SetModel switches Mesh to CUSTOM_MODEL for a registered model, but a
    // handle that names nothing leaves Mesh as it was.
    scene.Get<MeshRenderer>(id)->SetModel(HandleOf(".model", guid));
    return id;
  }

  VantorTest::TestResources resources;
  VantorTest::RenderWorld scene;
  // Built from scene.link, so it is declared after scene; being destroyed in reverse order, it
  // also goes before the world it refers to.
  RenderSystem system{scene.link};
};

TEST_F(RenderSystemTest, StartUpBuildsTheBuiltInMeshesInTheirSlots) {
  // Seven is the empty NONE packet in slot 0 plus the six meshes in slots 1 to 6, so the first
  // model with one mesh lands in slot 7.
  EXPECT_EQ(SlotsInUse(), 7);
  for (u32 slot = 1; slot <= 6; ++slot) EXPECT_FALSE(Vantor::geometryPackets[slot]->vertices.empty()) << slot;
  EXPECT_TRUE(Vantor::geometryPackets[0]->vertices.empty()) << "NONE is an empty packet";
}

TEST_F(RenderSystemTest, ANewSphereDrawsSlotThreeFromTheFirstFrameAndIsCleanAfterIt) {
  const u64 id = MeshEntity(VT::MeshID::SPHERE);
  scene.Get<Transform>(id)->SetPosition({1, 2, 3});
  Vantor::GeometryInstance* instance = InstanceOf(id);
  ASSERT_NE(instance, nullptr) << "made when the component was added";
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty);

  system.Update();
  ASSERT_EQ(instance->packets.size(), 1u);
  // Compared as pointers: the instance shares the slot's packet and holds no copy of its vertices.
  EXPECT_EQ(instance->packets[0], Vantor::geometryPackets[3]);
  EXPECT_FALSE(scene.Get<MeshRenderer>(id)->dirty);
  const Core::Math::Mat4x4& model = instance->renderInfo.modelMatrix;
  // The matrix is stored column by column, so elements 12, 13 and 14 are the x, y and z of the
  // translation.
  EXPECT_FLOAT_EQ(model.m[12], 1.0f);
  EXPECT_FLOAT_EQ(model.m[13], 2.0f);
  EXPECT_FLOAT_EQ(model.m[14], 3.0f);

  // The model matrix follows the transform every frame, dirty or not.
  scene.Get<Transform>(id)->SetPosition({4, 5, 6});
  system.Update();
  EXPECT_FLOAT_EQ(instance->renderInfo.modelMatrix.m[12], 4.0f);
  EXPECT_FALSE(scene.Get<MeshRenderer>(id)->dirty);
}

TEST_F(RenderSystemTest, DirtySettingsAreCopiedIntoTheInstance) {
  const u64 id = MeshEntity(VT::MeshID::CUBE);
  // Clears the dirty flag left from creation. The second Update then copies the settings only
  // because the setters below raise the flag again.
  system.Update();
  MeshRenderer& r = *scene.Get<MeshRenderer>(id);
  r.SetColor({1, 0, 0, 0.5f});
  r.SetRoughness(0.25f);
  r.SetRenderMode(Vantor::RenderMode::WIREFRAME);
  r.SetHasShadow(false);
  r.SetEditUV(true);
  r.SetMaxUV({0.5f, 0.5f});
  r.SetTexParam(Vantor::TextureParam::CLAMP_TO_BORDER);
  r.SetMesh(VT::MeshID::TORUS);
  // Settles the batch first, so that a raised flag after the next Update can come only from that
  // Update.
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  ASSERT_FALSE(Vantor::dynamicBatch.dirty);
  system.Update();

  const Vantor::RenderInfo& info = InstanceOf(id)->renderInfo;
  EXPECT_EQ(info.color, Color4(1, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(info.roughness, 0.25f);
  EXPECT_EQ(info.renderMode, Vantor::RenderMode::WIREFRAME);
  EXPECT_FALSE(info.hasShadow);
  EXPECT_TRUE(info.editUV);
  EXPECT_EQ(info.maxUV, Core::Math::Vec2(0.5f, 0.5f));
  EXPECT_EQ(info.texParam, Vantor::TextureParam::CLAMP_TO_BORDER);
  EXPECT_EQ(InstanceOf(id)->packets[0], Vantor::geometryPackets[6]);
  EXPECT_TRUE(Vantor::dynamicBatch.dirty) << "a colour copy files the instance again";
  // The raised flag only asks for a new sorting; Refresh does it, so Find is asked afterwards.
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  EXPECT_EQ(Vantor::dynamicBatch.Find(id), 2) << "now transparent";
}

TEST_F(RenderSystemTest, EntitiesShowingOneModelShareItsSlots) {
  resources.AddModel(kShip, "Ship", true);
  const u64 a = ModelEntity(kShip);
  const u64 b = ModelEntity(kShip);
  system.Update();
  // Seven built-in slots plus one, although two entities show the model: slots are taken per
  // model, not per renderer.
  EXPECT_EQ(SlotsInUse(), 8) << "the model's one mesh takes one slot";
  ASSERT_EQ(InstanceOf(a)->packets.size(), 1u);
  EXPECT_EQ(InstanceOf(a)->packets, InstanceOf(b)->packets);
  ASSERT_EQ(system.modelPackets.count(kShip), 1u);
  // The entry lists one slot per mesh of the model. Slots 0 to 6 are taken at start-up, so the
  // first free one is 7.
  EXPECT_EQ(system.modelPackets[kShip], std::vector<u32>{7});
  EXPECT_FALSE(scene.Get<MeshRenderer>(a)->dirty);
  EXPECT_FALSE(scene.Get<MeshRenderer>(b)->dirty);

  // A third entity later gets the same slot without a new registration.
  const u64 c = ModelEntity(kShip);
  system.Update();
  EXPECT_EQ(InstanceOf(c)->packets, InstanceOf(a)->packets);
  EXPECT_EQ(SlotsInUse(), 8);
}

// A model that is still loading when its entity is first submitted used to leave the renderer
// clean without packets: it stayed invisible. It now appears once the load finishes.
TEST_F(RenderSystemTest, AModelThatLoadsAfterTheFirstFrameAppears) {
  const std::shared_ptr<Model> ship = resources.AddModel(kShip, "Ship", false);
  const u64 id = ModelEntity(kShip);
  system.Update();
  EXPECT_TRUE(InstanceOf(id)->packets.empty());
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty) << "retried while the model loads";
  // No entry is made while there are no meshes to list, so a later Update still registers the
  // model.
  EXPECT_EQ(system.modelPackets.count(kShip), 0u);
  system.Update();
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty);

  VantorTest::TestResources::Load(*ship);
  // The state between the two ends of a load: the data is there, but the task could still be
  // writing to it. Update has to look at pending and not just at the data.
  ship->pending = true;  // the load task has not finished yet
  system.Update();
  EXPECT_TRUE(InstanceOf(id)->packets.empty()) << "the data is read only once the task is done";
  ship->pending = false;
  system.Update();
  ASSERT_EQ(InstanceOf(id)->packets.size(), 1u);
  EXPECT_EQ(InstanceOf(id)->packets[0]->vertexCount, 3u);
  EXPECT_FALSE(scene.Get<MeshRenderer>(id)->dirty);
}

TEST_F(RenderSystemTest, AnUnloadedModelGivesItsSlotsBackAndReturnsWhenLoadedAgain) {
  const std::shared_ptr<Model> ship = resources.AddModel(kShip, "Ship", true);
  resources.AddModel(kRock, "Rock", true);
  const u64 id = ModelEntity(kShip);
  const u64 rock = ModelEntity(kRock);
  system.Update();
  // Copied out by value, because the map entry is gone after the unload while the slot number is
  // still needed to look at the packet.
  const u32 shipSlot = system.modelPackets.at(kShip).front();
  ASSERT_TRUE(Vantor::geometryPackets[shipSlot]->inUse);

  ship->Unload();
  ship->loaded = false;
  system.Update();
  EXPECT_EQ(system.modelPackets.count(kShip), 0u);
  EXPECT_EQ(system.modelPackets.count(kRock), 1u) << "other models keep their slots";
  EXPECT_FALSE(Vantor::geometryPackets[shipSlot]->inUse) << "the slot is free for other meshes";
  // The renderer was clean before, so Update itself has to mark it again. Otherwise nothing would
  // fill its packets when the model returns.
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty) << "waits for the model to come back";
  EXPECT_FALSE(scene.Get<MeshRenderer>(rock)->dirty);

  VantorTest::TestResources::Load(*ship);
  system.Update();
  ASSERT_EQ(InstanceOf(id)->packets.size(), 1u);
  EXPECT_TRUE(InstanceOf(id)->packets[0]->inUse);
  // The slot is looked up anew and not compared with shipSlot, since a reloaded model may be given
  // another slot than before.
  EXPECT_EQ(InstanceOf(id)->packets[0], Vantor::geometryPackets[system.modelPackets.at(kShip).front()]);
  EXPECT_FALSE(scene.Get<MeshRenderer>(id)->dirty);

  // A model that is no longer registered at all also gives its slots back.
  resources.manager.resources.erase(kRock);
  // The resource was erased straight from the manager's map, with no message to the render system,
  // so Update has to find the loss by checking its own entries against the registered models.
  system.Update();
  EXPECT_EQ(system.modelPackets.count(kRock), 0u);
}

TEST_F(RenderSystemTest, MeshesOutsideTheEnumerationAndDeadModelsDrawNothing) {
  const u64 id = MeshEntity(VT::MeshID::CUBE);
  system.Update();
  ASSERT_EQ(InstanceOf(id)->packets.size(), 1u);
  MeshRenderer& r = *scene.Get<MeshRenderer>(id);
  r.Mesh = static_cast<VT::MeshID>(42);
  // The field was written past its setter, so the flag is raised by hand; without it Update would
  // leave the cube's packet in place.
  r.dirty = true;
  system.Update();
  EXPECT_TRUE(InstanceOf(id)->packets.empty());
  EXPECT_FALSE(r.dirty);

  r.SetModel(HandleOf(".model", 12345));  // names nothing: Mesh stays 42
  // Set by hand because SetModel did not switch it for an unknown handle. This makes the pair of a
  // custom model and no model behind it.
  r.Mesh = VT::MeshID::CUSTOM_MODEL;
  system.Update();
  EXPECT_TRUE(InstanceOf(id)->packets.empty());
  // A registered model that is still loading keeps its renderer dirty; for one that is not
  // registered the retry would go on every frame without end.
  EXPECT_FALSE(r.dirty) << "a model that is not there is not waited for";
}

TEST_F(RenderSystemTest, AnAssignedTextureKeepsTheRendererDirtyUntilItIsRegistered) {
  const std::shared_ptr<Texture> wood = resources.AddTexture(kWood, "Wood", false);
  const u64 id = MeshEntity(VT::MeshID::PLANE);
  scene.Get<MeshRenderer>(id)->SetMetallicMap(HandleOf(".tex", kWood));
  system.Update();
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty);
  EXPECT_EQ(InstanceOf(id)->renderInfo.textures, Vantor::TextureSet()) << "drawn untextured meanwhile";
  // A second frame shows that the flag survives a failed retry and is not dropped after the first
  // one.
  system.Update();
  EXPECT_TRUE(scene.Get<MeshRenderer>(id)->dirty);
}

TEST_F(RenderSystemTest, HidingTagsDeactivateAndOnlyTheLastOneShows) {
  const u64 id = MeshEntity(VT::MeshID::CUBE);
  system.Update();
  // The reference stays good through the whole test because the tags switch the existing instance
  // on and off and do not remake it.
  Vantor::RenderInfo& info = InstanceOf(id)->renderInfo;
  ASSERT_TRUE(info.active);

  scene.Add<Zolt::MasterPrefab>(id);
  // No Update lies between the tag and this check: tags act at once, through the world-change
  // handlers.
  EXPECT_FALSE(info.active);
  scene.Add<Zolt::Disabled>(id);
  scene.Remove<Zolt::Disabled>(id);
  EXPECT_FALSE(info.active) << "a prefab master never becomes visible";
  // Update copies IsActive for the entities it visits, so visiting a prefab master would show it
  // again.
  system.Update();
  EXPECT_FALSE(info.active) << "and it is outside the query";
  scene.Remove<Zolt::MasterPrefab>(id);
  EXPECT_TRUE(info.active);

  scene.Get<MeshRenderer>(id)->SetIsActive(false);
  // Unlike a tag, SetIsActive reaches the instance only through the copy made in Update.
  system.Update();
  EXPECT_FALSE(info.active);
  scene.Add<Zolt::MasterPrefabChild>(id);
  scene.Remove<Zolt::MasterPrefabChild>(id);
  EXPECT_FALSE(info.active) << "shown as the renderer's IsActive says";
}

TEST_F(RenderSystemTest, AnEntityMadeHiddenStartsInactive) {
  const u64 master = scene.Create<Transform, MeshRenderer, Zolt::MasterPrefab>();
  ASSERT_NE(InstanceOf(master), nullptr);
  // Checked before any Update, and it has to be right from the start: the query skips hidden
  // entities, so no later frame would correct it.
  EXPECT_FALSE(InstanceOf(master)->renderInfo.active);
  const u64 child = scene.Create<Transform, MeshRenderer, Zolt::MasterPrefabChild>();
  EXPECT_FALSE(InstanceOf(child)->renderInfo.active);
  system.Update();
  EXPECT_FALSE(InstanceOf(master)->renderInfo.active);
}

TEST_F(RenderSystemTest, ShowingAnEntityWithoutMeshRendererChangesNothing) {
  const u64 id = scene.Create<Transform, Zolt::MasterPrefabChild>();
  // UI instances live in the same map under their entity's id. Removing the last hiding tag must
  // not switch on an instance that has no MeshRenderer to say whether it is shown.
  Vantor::GeometryInstance ui;
  ui.renderInfo.isUI = true;
  ui.renderInfo.active = false;
  Vantor::CreateGeometryInstance(ui, id);
  scene.Remove<Zolt::MasterPrefabChild>(id);
  EXPECT_FALSE(InstanceOf(id)->renderInfo.active);
}

TEST_F(RenderSystemTest, InstancesGoWithTheComponentOrTheEntity) {
  const u64 a = MeshEntity(VT::MeshID::CUBE);
  const u64 b = MeshEntity(VT::MeshID::CONE);
  ASSERT_NE(InstanceOf(a), nullptr);
  scene.Remove<MeshRenderer>(a);
  EXPECT_EQ(InstanceOf(a), nullptr);
  // The batch has to forget the id together with the instance, or it would list something that no
  // longer exists.
  EXPECT_FALSE(Vantor::dynamicBatch.Contains(a));
  scene.world->entityManager.DestroyEntityNow(b);
  EXPECT_EQ(InstanceOf(b), nullptr);

  // Adding the component again makes a fresh instance.
  scene.Add<MeshRenderer>(a);
  EXPECT_NE(InstanceOf(a), nullptr);
}

TEST_F(RenderSystemTest, PlayControlClearsTheInstancesAndTheShadowTargets) {
  const u64 id = MeshEntity(VT::MeshID::CUBE);
  ASSERT_NE(InstanceOf(id), nullptr);
  // Only the key matters here; a null target is enough to see the map emptied and needs no GL
  // context.
  Vantor::pointShadowTargets.targets[id] = nullptr;
  Core::Event::Publish(PlayInit{});
  EXPECT_TRUE(Vantor::pointShadowTargets.targets.empty());

  system.Shutdown();  // the play-control handlers stay
  Core::Event::Publish(StopInit{});
  EXPECT_TRUE(Vantor::geometryInstances.empty());
  EXPECT_TRUE(Vantor::dynamicBatch.opaque.empty() && Vantor::dynamicBatch.transparent.empty());
  EXPECT_TRUE(Vantor::uiBatch.transparent.empty());
  EXPECT_TRUE(Vantor::staticBatch.opaque.empty());

  // The world-change handlers are gone.
  MeshEntity(VT::MeshID::CUBE);
  // The entity does have a MeshRenderer, but after Shutdown nothing reacts to its being added.
  EXPECT_TRUE(Vantor::geometryInstances.empty());
}

// A renderer stored in a sub-scene comes back through its entity record: the entity is made
// with its types first (its instance from the defaults), then its values are read, and it is
// drawn as stored.
TEST_F(RenderSystemTest, ARendererReadFromARecordIsDrawnAsStored) {
  resources.AddModel(kShip, "Ship", true);
  const u64 id = ModelEntity(kShip);
  MeshRenderer& r = *scene.Get<MeshRenderer>(id);
  r.SetColor({0, 1, 0, 1});
  r.SetEmissiveIntensity(2.5f);
  r.SetFlipX(true);
  r.SetRenderMode(Vantor::RenderMode::NORMAL);
  scene.Get<Transform>(id)->SetLocalPosition({0, 3, 0});
  const std::string text = scene.WriteRecord(id);
  // Frees the id, so that the record can bring the entity back under the same one.
  scene.world->entityManager.DestroyEntityNow(id);
  ASSERT_EQ(InstanceOf(id), nullptr);

  ASSERT_EQ(scene.ReadRecord(text), id);
  ASSERT_NE(InstanceOf(id), nullptr);
  // The first Update of this test, so the model is registered only here. The renderer has to be
  // dirty after the read, or the instance would keep the defaults it was made with.
  system.Update();
  const MeshRenderer& back = *scene.Get<MeshRenderer>(id);
  EXPECT_EQ(back.Mesh, VT::MeshID::CUSTOM_MODEL);
  EXPECT_EQ(back.Model.GetGUID(), kShip);
  EXPECT_FALSE(back.dirty);
  const Vantor::GeometryInstance& instance = *InstanceOf(id);
  ASSERT_EQ(instance.packets.size(), 1u);
  EXPECT_EQ(instance.packets[0], Vantor::geometryPackets[system.modelPackets.at(kShip).front()]);
  EXPECT_EQ(instance.renderInfo.color, Color4(0, 1, 0, 1));
  EXPECT_FLOAT_EQ(instance.renderInfo.emissiveIntensity, 2.5f);
  EXPECT_TRUE(instance.renderInfo.flipX);
  EXPECT_EQ(instance.renderInfo.renderMode, Vantor::RenderMode::NORMAL);
  EXPECT_FLOAT_EQ(instance.renderInfo.modelMatrix.m[13], 3.0f);
}

// With a GL context the texture is uploaded and the renderer becomes clean.
class RenderSystemGLTest : public VantorTest::GLTest {
protected:
  // The system goes first, while the base fixture's GL context is still there for any GL objects
  // it deletes.
  void TearDown() override {
    system.Shutdown();
    VantorTest::GLTest::TearDown();
  }

  VantorTest::TestResources resources;
  VantorTest::RenderWorld scene;
  RenderSystem system{scene.link};
};

TEST_F(RenderSystemGLTest, ATextureThatLoadsLaterIsRegisteredAndTheRendererTurnsClean) {
  // Called in the test body, since this fixture has no SetUp of its own; by now the base fixture's
  // SetUp has run, and the entity is not made yet.
  system.Init();
  const std::shared_ptr<Texture> wood = resources.AddTexture(kWood, "Wood", false);
  const u64 id = scene.Create<Transform, MeshRenderer>();
  MeshRenderer& r = *scene.Get<MeshRenderer>(id);
  r.SetMesh(VT::MeshID::PLANE);
  r.SetDiffuseMap(HandleOf(".tex", kWood));
  system.Update();
  EXPECT_TRUE(r.dirty);
  // -1 stands for no texture, which is why the id is kept in a signed field.
  EXPECT_EQ(Vantor::geometryInstances.at(id)->renderInfo.textures.diffuse, -1);

  VantorTest::TestResources::Load(*wood);
  system.Update();
  EXPECT_FALSE(r.dirty);
  const i32 diffuse = Vantor::geometryInstances.at(id)->renderInfo.textures.diffuse;
  EXPECT_NE(diffuse, -1);
  // The name and the GL id have to lead to the same key, which shows that the id in the instance
  // belongs to this very texture.
  EXPECT_EQ(Vantor::FindTextureKeyByName("Assets/Wood.tex"), Vantor::FindTextureKeyByGLId(static_cast<u32>(diffuse)));
  EXPECT_TRUE(Vantor::geometryPackets[1]->IsDrawable()) << "the built-in meshes are uploaded";
}

}  // namespace
