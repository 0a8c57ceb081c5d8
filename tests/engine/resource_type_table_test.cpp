// The resource type table composed from the subsystems' rows: the twelve rows in their order,
// the classes their factories make and the reflected names, the rows a manager is given, and the
// resources that load without reading anything.
#include "engine/ResourceTypeTable.h"

#include <string>

#include <gtest/gtest.h>
#include <rttr/type>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "audio/Audio.h"
#include "engine/Engine.h"
#include "resources/Font.h"
#include "resources/Model.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"
#include "scripting/CSharpScript.h"

namespace {

// One expected table row. `isClass` is a plain function pointer, so rows for unrelated classes fit
// in one array.
struct Row {
  const char* extension;
  const char* typeName;
  bool onDemand;
  bool (*isClass)(const Resource&);
};

// The pointer form of dynamic_cast gives null for another class instead of throwing. It also
// accepts classes derived from T, so the test compares the reflected name as well.
template <typename T>
bool Is(const Resource& resource) {
  return dynamic_cast<const T*>(&resource) != nullptr;
}

TEST(ResourceTypeTableTest, TwelveRowsInEntryOrderMakeTheirClasses) {
  // Has to run before the rttr lookups below, which find a class's name and bases only once they
  // are registered.
  RegisterEngineReflection();
  // The order is part of the check, since rows are compared by index. Type names are not always
  // the class names: CSharpScript is listed as "CSharpScripts" and Animation as "ModelAnim".
  const Row expected[] = {
      {".subscene", "Subscene", true, &Is<Subscene>},
      {".scene", "Scene", true, &Is<Scene>},
      {".prefab", "Prefab", true, &Is<Prefab>},
      {".model", "Model", false, &Is<Model>},
      {".tex", "Texture", false, &Is<Texture>},
      {".cs", "CSharpScripts", false, &Is<CSharpScript>},
      {".ogg", "Audio", false, &Is<Quor::Audio>},
      {".ttf", "Font", false, &Is<Font>},
      {".modelanim", "ModelAnim", false, &Is<Animation>},
      {".animcon", "AnimationController", false, &Is<AnimationController>},
      {".bt", "AIBehaviorTree", true, &Is<AIBTreeJson>},
      {".bb", "AIBlackboard", true, &Is<AIBboardJson>},
  };
  const auto& table = ResourceTypeTable();
  // An ASSERT, because the loop indexes `expected` by the table's size.
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(expected[i].extension);
    // Stops here on a null row, which the next line would dereference.
    ASSERT_NE(table[i], nullptr);
    const ResourceTypeEntry& row = *table[i];
    EXPECT_STREQ(row.extension, expected[i].extension);
    EXPECT_STREQ(row.typeName, expected[i].typeName);
    EXPECT_EQ(row.onDemand, expected[i].onDemand);
    EXPECT_EQ(row.metaVersion, 1u);
    ASSERT_NE(row.factory, nullptr);
    const std::shared_ptr<Resource> made = row.factory();
    ASSERT_TRUE(made);
    EXPECT_TRUE(expected[i].isClass(*made));
    // The reflected name of the object's dynamic class is the row's type name.
    EXPECT_EQ(rttr::type::get(*made).get_name().to_string(), row.typeName);
    // The base class must be known to the reflection too, not just to the compiler.
    EXPECT_TRUE(rttr::type::get(*made).is_derived_from(rttr::type::get<Resource>()));
    // Base fields at their construction values.
    EXPECT_EQ(made->guid, 0u);
    EXPECT_TRUE(made->path.empty());
    EXPECT_FALSE(made->loaded);
    EXPECT_EQ(made->priority, 2);
    EXPECT_EQ(made->dependents, 0);
    EXPECT_TRUE(made->dependencies.empty());
    // Each call makes a new object.
    EXPECT_NE(row.factory(), made);
  }
}

TEST(ResourceTypeTableTest, AManagerIsGivenEveryRowByItsExtension) {
  Core::Scheduler scheduler{1};
  ResourceManager manager(scheduler);
  RegisterResourceTypes(manager);
  // Together with the lookups below this shows that no row is missing and none was added beyond
  // the table.
  ASSERT_EQ(manager.types.size(), kResourceTypeCount);
  for (const ResourceTypeEntry* row : ResourceTypeTable()) {
    SCOPED_TRACE(row->extension);
    // Compares pointers: the manager must hand out the table's own row, not an equal copy.
    EXPECT_EQ(manager.TypeOfPath(std::string("Assets/x") + row->extension), row);
  }
  // An unknown extension gives null, so callers have to check the result.
  EXPECT_EQ(manager.TypeOfPath("Assets/Level.SCENE"), nullptr) << "extensions match exactly";
}

TEST(ResourceTypeTableTest, DataLessResourcesLoadWithoutAFile) {
  Font font;
  // The test creates no file for this path or the script's, so success must not depend on reading
  // one.
  font.path = "Assets/Fonts/None.ttf";
  EXPECT_TRUE(font.Load());
  EXPECT_TRUE(font.Unload());
  CSharpScript script;
  script.path = "Assets/Scripts/None.cs";
  EXPECT_TRUE(script.Load());
  EXPECT_TRUE(script.Unload());
}

}  // namespace
