// The MeshRenderer component: defaults, the setters' side effects (model release, the switch
// to CUSTOM_MODEL, clamping, the dirty flag), copies and their handle counts, and the JSON form
// the entity records write and read (key order, enumerator names, the custom model read back).
#include "graphics/MeshRenderer.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Reflection.h"
#include "graphics/GraphicsReflection.h"
#include "support/TestResources.h"

namespace {

using Quor::MeshRenderer;
using VantorTest::HandleOf;

// SetUp registers the first three GUIDs. The last one is left out on purpose, for a handle that
// finds no resource.
constexpr u64 kModel = 501;
constexpr u64 kOtherModel = 502;
constexpr u64 kTexture = 503;
constexpr u64 kUnregistered = 999;

class MeshRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp runs before each test, so registration is repeated within one process and has to stand
    // that.
    Quor::RegisterGraphicsReflection();
    resources.AddModel(kModel, "Ship", true);
    resources.AddModel(kOtherModel, "Rock", true);
    resources.AddTexture(kTexture, "Wood", true);
  }

  // A new set of resources per test, so the counts start from zero and can be compared with exact
  // numbers.
  VantorTest::TestResources resources;
};

// An empty handle already has its extension but GUID 0. Construction does not raise dirty, which
// the setter test further down relies on.
TEST_F(MeshRendererTest, DefaultsAreACleanActiveWhiteRendererWithoutMesh) {
  const MeshRenderer r;
  EXPECT_TRUE(r.IsActive);
  EXPECT_FALSE(r.ignoreLight);
  EXPECT_FALSE(r.IsUI);
  EXPECT_EQ(r.Mesh, VT::MeshID::NONE);
  EXPECT_EQ(r.RenderMode, Vantor::RenderMode::COLOR);
  EXPECT_EQ(r.Color, Color4(1, 1, 1, 1));
  EXPECT_EQ(r.Model.Extension, ".model");
  EXPECT_EQ(r.AoMap.Extension, ".tex");
  EXPECT_EQ(r.Model.GetGUID(), 0u);
  EXPECT_FLOAT_EQ(r.Roughness, 0.5f);
  EXPECT_FLOAT_EQ(r.Metallic, 0.5f);
  EXPECT_FLOAT_EQ(r.Ao, 0.5f);
  EXPECT_EQ(r.minUV, Core::Math::Vec2(0, 0));
  EXPECT_EQ(r.maxUV, Core::Math::Vec2(1, 1));
  EXPECT_EQ(r.TexParam, Vantor::TextureParam::REPEAT);
  EXPECT_TRUE(r.HasShadow);
  EXPECT_FLOAT_EQ(r.EmissiveIntensity, 1.0f);
  EXPECT_FALSE(r.dirty);
}

TEST_F(MeshRendererTest, SettingAMeshReleasesTheModel) {
  MeshRenderer r;
  // Setting a registered model does two things that SetMesh must undo: it switches Mesh to
  // CUSTOM_MODEL and takes one reference.
  r.SetModel(HandleOf(".model", kModel));
  ASSERT_EQ(r.Mesh, VT::MeshID::CUSTOM_MODEL);
  ASSERT_EQ(resources.Count(kModel), 1);

  r.SetMesh(VT::MeshID::CUBE);
  EXPECT_EQ(r.Mesh, VT::MeshID::CUBE);
  EXPECT_EQ(r.Model.GetGUID(), 0u);
  EXPECT_EQ(r.Model.Get<Resource>(), nullptr);
  EXPECT_EQ(resources.Count(kModel), 0) << "the model's required count is lowered";

  // CUSTOM_MODEL itself also drops the model: reading a file sets the model again after it.
  r.SetModel(HandleOf(".model", kModel));
  // After this call Mesh says CUSTOM_MODEL with no model behind it, so code that sets both has to
  // call SetMesh first and SetModel second.
  r.SetMesh(VT::MeshID::CUSTOM_MODEL);
  EXPECT_EQ(r.Model.GetGUID(), 0u);
  EXPECT_EQ(resources.Count(kModel), 0);
}

TEST_F(MeshRendererTest, OnlyARegisteredModelSwitchesTheMeshToCustomModel) {
  MeshRenderer r;
  // SPHERE is neither the default nor CUSTOM_MODEL, so an unwanted change of Mesh would show.
  r.SetMesh(VT::MeshID::SPHERE);
  r.SetModel(HandleOf(".model", kUnregistered));
  EXPECT_EQ(r.Mesh, VT::MeshID::SPHERE);
  EXPECT_EQ(r.Model.GetGUID(), kUnregistered) << "the GUID is kept without a reference";

  r.SetModel(HandleOf(".model", kModel));
  EXPECT_EQ(r.Mesh, VT::MeshID::CUSTOM_MODEL);
  // Replacing a model gives the old reference back: kModel goes from 1 to 0 while kOtherModel goes
  // from 0 to 1.
  r.SetModel(HandleOf(".model", kOtherModel));
  EXPECT_EQ(resources.Count(kModel), 0);
  EXPECT_EQ(resources.Count(kOtherModel), 1);
}

TEST_F(MeshRendererTest, MaterialFactorsAreClampedAndEmissiveIsNot) {
  struct Case {
    f32 given;
    f32 stored;
  };
  // One value beyond each end of the 0 to 1 range, one inside it and one exactly on the upper
  // bound.
  for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}, Case{1.0f, 1.0f}}) {
    SCOPED_TRACE(c.given);
    MeshRenderer r;
    r.SetRoughness(c.given);
    r.SetMetallic(c.given);
    r.SetAo(c.given);
    EXPECT_FLOAT_EQ(r.Roughness, c.stored);
    EXPECT_FLOAT_EQ(r.Metallic, c.stored);
    EXPECT_FLOAT_EQ(r.Ao, c.stored);
  }
  MeshRenderer r;
  // Values on both sides of the 0 to 1 range come back unchanged, negative ones included.
  r.SetEmissiveIntensity(7.5f);
  EXPECT_FLOAT_EQ(r.EmissiveIntensity, 7.5f);
  r.SetEmissiveIntensity(-2.0f);
  EXPECT_FLOAT_EQ(r.EmissiveIntensity, -2.0f);
}

// Every reflected setter, reached as the inspector and the file reader reach it, raises dirty.
TEST_F(MeshRendererTest, EveryReflectedSetterRaisesDirty) {
  const rttr::type t = rttr::type::get<MeshRenderer>();
  // A new reflected property changes this number and also the key list in the record test below.
  ASSERT_EQ(t.get_properties().size(), 23u);
  for (const rttr::property& p : t.get_properties()) {
    SCOPED_TRACE(p.get_name().to_string());
    // A new renderer per property, because one raised flag would hide a later setter that does not
    // raise it.
    MeshRenderer r;
    ASSERT_FALSE(r.dirty);
    // The value written is the one just read, so a setter has to raise dirty even when nothing
    // changes.
    ASSERT_TRUE(p.set_value(r, p.get_value(r)));
    EXPECT_TRUE(r.dirty);
  }
}

TEST_F(MeshRendererTest, CopiesAreDirtyAndCountTheirHandles) {
  MeshRenderer source;
  source.SetModel(HandleOf(".model", kModel));
  source.SetDiffuseMap(HandleOf(".tex", kTexture));
  source.SetColor({0.1f, 0.2f, 0.3f, 0.4f});
  // The setters above left the source dirty. With the flag lowered, the copies can only be dirty
  // through the copying itself.
  source.dirty = false;

  MeshRenderer copy(source);
  EXPECT_TRUE(copy.dirty);
  EXPECT_EQ(copy.Color, source.Color);
  EXPECT_EQ(copy.Model.GetGUID(), kModel);
  // The source and the copy hold one reference each; the assignment below adds the third.
  EXPECT_EQ(resources.Count(kModel), 2);
  EXPECT_EQ(resources.Count(kTexture), 2);

  MeshRenderer assigned;
  assigned = source;
  EXPECT_TRUE(assigned.dirty);
  EXPECT_EQ(resources.Count(kModel), 3);
  assigned = assigned;  // self-assignment keeps the counts
  EXPECT_EQ(resources.Count(kModel), 3);
  {
    // The temporary raises the count to 4 for the length of this block, and its destructor brings
    // it back to 3.
    MeshRenderer temporary(source);
  }
  EXPECT_EQ(resources.Count(kModel), 3) << "destruction gives the counts back";

  // The world moves values with the descriptor: an archetype move is the copy (dirty);
  // compaction relocates, keeping the dirty flag and the counts.
  const Zolt::ComponentTypeDescriptor& d = Zolt::DescriptorOf<MeshRenderer>();
  EXPECT_EQ(d.MoveAssign, d.CopyAssign);
  // Lowered so that relocation can be told from copying, which would raise the flag again.
  copy.dirty = false;
  // Raw, aligned bytes, since Relocate constructs the object in memory that holds none yet.
  alignas(MeshRenderer) unsigned char storage[sizeof(MeshRenderer)];
  d.Relocate(&copy, storage);
  // The object was created inside a byte array, so std::launder is needed to get a valid pointer
  // to it from the array's address.
  auto* moved = std::launder(reinterpret_cast<MeshRenderer*>(storage));
  EXPECT_FALSE(moved->dirty);
  EXPECT_EQ(moved->Model.GetGUID(), kModel);
  // Still three holders: source, assigned and moved. The reference of copy went along with the
  // value and was not counted a second time.
  EXPECT_EQ(resources.Count(kModel), 3);
  ::new (&copy) MeshRenderer();  // the relocated source is destroyed at the end of the scope
  // Nothing destroys an object in raw storage by itself, so this call is what gives its references
  // back, leaving source and assigned.
  d.Destruct(moved);
  EXPECT_EQ(resources.Count(kModel), 2);
}

TEST_F(MeshRendererTest, TheRecordFormHoldsEveryPropertyInOrderWithEnumeratorNames) {
  MeshRenderer r;
  r.SetMesh(VT::MeshID::CUBE);
  r.SetRenderMode(Vantor::RenderMode::WIREFRAME);
  r.SetTexParam(Vantor::TextureParam::CLAMP_TO_BORDER);
  r.SetColor({0.25f, 0.5f, 0.75f, 0.5f});
  r.SetDiffuseMap(HandleOf(".tex", kTexture));
  r.SetRoughness(0.25f);
  r.SetIgnoreLight(true);
  r.SetFlipY(true);
  r.SetEditUV(true);
  r.SetMinUV({0.25f, 0.5f});
  r.SetEmissiveIntensity(3.0f);
  // Assigned directly, past reflection, so that the read at the end can show the value is not
  // carried through the record.
  r.IsUI = true;

  const std::string text = VantorTest::RecordText(r);
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  ASSERT_TRUE(doc.IsObject() && doc.HasMember("MeshRenderer")) << text;
  const rapidjson::Value& object = doc["MeshRenderer"];
  std::vector<std::string> keys;
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) keys.push_back(m->name.GetString());
  // The comparison includes the order. Mesh has to stand before Model, because setting the mesh
  // drops the model; the other way round, a stored custom model would be lost on reading.
  EXPECT_EQ(keys, (std::vector<std::string>{"IsActive", "Mesh", "Render Mode", "Color", "Model", "DiffuseMap",
                                            "NormalMap", "MetallicMap", "RoughnessMap", "AoMap", "Roughness",
                                            "Metallic", "Ao", "HasShadow", "ignoreLight", "ReverseNormals",
                                            "EmissiveIntensity", "FlipX", "FlipY", "EditUV", "minUV", "maxUV",
                                            "TexParam"}));
  // Enumerators are stored by name, so renaming one changes the file form.
  EXPECT_STREQ(object["Mesh"].GetString(), "CUBE");
  EXPECT_STREQ(object["Render Mode"].GetString(), "WIREFRAME");
  EXPECT_STREQ(object["TexParam"].GetString(), "CLAMP_TO_BORDER");
  EXPECT_EQ(object["DiffuseMap"]["GUID"].GetUint64(), kTexture);

  MeshRenderer read;
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.Mesh, VT::MeshID::CUBE);
  EXPECT_EQ(read.RenderMode, Vantor::RenderMode::WIREFRAME);
  EXPECT_EQ(read.TexParam, Vantor::TextureParam::CLAMP_TO_BORDER);
  EXPECT_EQ(read.Color, r.Color);
  EXPECT_EQ(read.DiffuseMap.GetGUID(), kTexture);
  EXPECT_NE(read.DiffuseMap.Get<Texture>(), nullptr) << "a read handle is filled";
  EXPECT_FLOAT_EQ(read.Roughness, 0.25f);
  EXPECT_TRUE(read.ignoreLight);
  EXPECT_TRUE(read.FlipY);
  EXPECT_TRUE(read.EditUV);
  EXPECT_EQ(read.minUV, Core::Math::Vec2(0.25f, 0.5f));
  EXPECT_FLOAT_EQ(read.EmissiveIntensity, 3.0f);
  EXPECT_FALSE(read.IsUI) << "IsUI is not reflected";
  // Reading goes through the setters, so a component just read counts as changed.
  EXPECT_TRUE(read.dirty);
}

TEST_F(MeshRendererTest, AStoredCustomModelReadsBackWithItsModel) {
  MeshRenderer r;
  r.SetModel(HandleOf(".model", kModel));
  const std::string text = VantorTest::RecordText(r);

  MeshRenderer read;
  // Starting from another mesh shows that CUSTOM_MODEL comes from the record.
  read.SetMesh(VT::MeshID::TORUS);
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.Mesh, VT::MeshID::CUSTOM_MODEL);
  EXPECT_EQ(read.Model.GetGUID(), kModel);
  // One reference belongs to r and one to read.
  EXPECT_EQ(resources.Count(kModel), 2);
}

TEST_F(MeshRendererTest, MissingKeysAndUnknownEnumeratorsLeaveTheDefaults) {
  MeshRenderer read;
  // An unknown enumerator name and a number in place of a name are both passed over without
  // failing the read, and the valid Roughness beside them is still applied.
  ASSERT_TRUE(VantorTest::ReadRecordText(
      R"({"MeshRenderer": {"Mesh": "HEXAGON", "Roughness": 0.75, "Render Mode": 7}})", read));
  EXPECT_EQ(read.Mesh, VT::MeshID::NONE);
  EXPECT_EQ(read.RenderMode, Vantor::RenderMode::COLOR);
  EXPECT_FLOAT_EQ(read.Roughness, 0.75f);
  EXPECT_FLOAT_EQ(read.Metallic, 0.5f);
  EXPECT_TRUE(read.HasShadow);
}

TEST_F(MeshRendererTest, TheTypeCarriesItsDisplayNameAndNoPropertyMetadata) {
  const rttr::type t = rttr::type::get_by_name("MeshRenderer");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(t.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x97\xAE Mesh Renderer");
  // In line with the record test, where all 23 properties are written.
  for (const rttr::property& p : t.get_properties()) {
    EXPECT_FALSE(p.get_metadata(Core::METADATA_TYPE::NO_SERIALIZE).is_valid()) << p.get_name();
  }
  for (const char* name : {"VT_MeshID", "VT_RenderMode", "VT_TextureParam"}) {
    EXPECT_TRUE(rttr::type::get_by_name(name).is_enumeration()) << name;
  }
  // Creation by reflection needs a registered default constructor.
  EXPECT_TRUE(t.create().is_valid());
}

}  // namespace
