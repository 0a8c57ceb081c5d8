// Script values: the type codes of every field kind, the table across a second build of a class,
// one-element arrays and changed classes never written in the wrong shape, damaged saved values,
// pins that survive reloads and collections, aliases, component fields and the resolver behind
// the wrappers.
#include "scripting/MonoInstance.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/mono-gc.h>
#include <rapidjson/document.h>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/Transform.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "support/ScriptRuntime.h"

namespace {

using Quor::MonoWrapper::MonoInstance;
using Quor::MonoWrapper::ScriptValue;
using Quor::MonoWrapper::ScriptVar;
using Vec2 = Core::Math::Vec2;
using Vec3 = Core::Math::Vec3;

// A failed Create is only recorded, because a function with a return value cannot use ASSERT, so
// the caller gets the instance either way. The local is moved out or built in place, so ownership
// of the handle reaches the caller; a copy would be a mere alias.
MonoInstance Make(const std::string& className) {
  MonoInstance instance;
  instance.className = className;
  EXPECT_TRUE(instance.Create()) << className;
  return instance;
}

// A name missing from the table gives one shared default entry, so checks need no null test. The
// reference points into the instance's table and is good only while that entry stays there.
const ScriptVar& Entry(const MonoInstance& instance, const std::string& name) {
  static const ScriptVar kNone;
  auto it = instance.fields.find(name);
  return it != instance.fields.end() ? it->second : kNone;
}

// The kept entry as the live object has it now.
ScriptVar Live(MonoInstance& instance, const std::string& name) {
  // The read must come first, since the table may still hold what a test or a file put there. The
  // entry goes out as a copy, so a later read leaves the caller's value alone.
  instance.ReadFieldValues();
  return Entry(instance, name);
}

// Values held as another alternative are dropped, not converted. Two i32 values read as u64 give
// an empty vector, so one comparison catches a wrong type as well as a wrong number.
template <typename T>
std::vector<T> Values(const ScriptVar& v) {
  std::vector<T> out;
  for (const ScriptValue& value : v.values) {
    if (const T* x = std::get_if<T>(&value)) out.push_back(*x);
  }
  return out;
}

// Nothing checks that the code, the flag and the held alternatives agree; the tests on wrong
// shapes use this to build entries that contradict themselves.
ScriptVar Var(ScriptVar::TYPE type, std::vector<ScriptValue> values, bool isArray = false) {
  ScriptVar v;
  v.Type = type;
  v.values = std::move(values);
  v.isArray = isArray;
  return v;
}

// Asking for the highest generation collects the younger ones as well, so an object whose pin was
// lost does not get by just because it is old.
void FullCollection() { mono_gc_collect(mono_gc_max_generation()); }

class MonoInstanceTest : public TestSupport::ScriptWorldTest {};

// ---- Type codes ------------------------------------------------------------------------------

TEST_F(MonoInstanceTest, EveryFieldKindGetsItsCodeAndOnlyPublicInstanceFieldsAreKept) {
  // No ReadFieldValues call follows, so the entries checked below are the ones Create itself left
  // in the table.
  MonoInstance instance = Make("AllKinds");
  struct Row {
    const char* field;
    ScriptVar::TYPE code;
    bool isArray;
    std::size_t values;
  };
  // Vectors, colours and GameObj references share the code CLASS and differ only in the
  // alternative held, which is why later checks read the values too. Unsupported kinds carry no
  // values, and the array without elements keeps its array flag but gets no element code.
  const Row rows[] = {
      {"i", ScriptVar::INT, false, 1},        {"u", ScriptVar::UINT, false, 1},
      {"ul", ScriptVar::ULONG, false, 1},     {"f", ScriptVar::FLOAT, false, 1},
      {"d", ScriptVar::DOUBLE, false, 1},     {"b", ScriptVar::BOOL, false, 1},
      {"s", ScriptVar::STRING, false, 1},     {"v", ScriptVar::CLASS, false, 1},
      {"g", ScriptVar::CLASS, false, 1},      {"arr", ScriptVar::INT, true, 2},
      {"l", ScriptVar::UNSUPPORTED, false, 0}, {"by", ScriptVar::UNSUPPORTED, false, 0},
      {"c", ScriptVar::UNSUPPORTED, false, 0}, {"empty", ScriptVar::UNSUPPORTED, true, 0},
      {"col", ScriptVar::CLASS, false, 1},    {"v2", ScriptVar::CLASS, false, 1},
      {"objs", ScriptVar::CLASS, true, 2},    {"points", ScriptVar::CLASS, true, 2},
      {"words", ScriptVar::STRING, true, 2},
  };
  for (const Row& row : rows) {
    const ScriptVar& v = Entry(instance, row.field);
    EXPECT_EQ(v.Type, row.code) << row.field;
    EXPECT_EQ(v.isArray, row.isArray) << row.field;
    EXPECT_EQ(v.values.size(), row.values) << row.field;
    EXPECT_FALSE(v.seen) << row.field;
  }
  for (const char* absent : {"hidden", "shared", "fixedValue", "Constant", "_gameObj"}) {
    // The count is asked directly, because Entry would answer with its default for a missing name
    // and hide the difference.
    EXPECT_EQ(instance.fields.count(absent), 0u) << absent;
  }
  EXPECT_EQ(Values<i32>(Entry(instance, "i")), std::vector<i32>{-7});
  EXPECT_EQ(Values<u32>(Entry(instance, "u")), std::vector<u32>{8});
  EXPECT_EQ(Values<u64>(Entry(instance, "g")), std::vector<u64>{42});
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // further macro arguments; lists of one element do without them.
  EXPECT_EQ(Values<i32>(Entry(instance, "arr")), (std::vector<i32>{1, 2}));
  EXPECT_EQ(Values<std::string>(Entry(instance, "words")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Values<u64>(Entry(instance, "objs")), (std::vector<u64>{5, 6}));
  const std::vector<Color4> col = Values<Color4>(Entry(instance, "col"));
  // The size is asserted first because indexing an empty vector is undefined.
  ASSERT_EQ(col.size(), 1u);
  EXPECT_EQ(col[0].g, 0.5f);
  const std::vector<Vec3> points = Values<Vec3>(Entry(instance, "points"));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1.0f);
  EXPECT_EQ(points[1].x, 0.0f);  // a null element reads as the zero vector
}

TEST_F(MonoInstanceTest, NullReferencesReadAsEmptyValuesAndComeBackAsObjects) {
  MonoInstance instance = Make("AllKinds");
  // A null GameObj and a null wrapper both read as id 0, so the table alone cannot tell them
  // apart. The difference shows only when the values are written into a new object below.
  EXPECT_EQ(Values<u64>(Entry(instance, "nullObj")), std::vector<u64>{0});
  EXPECT_EQ(Values<u64>(Entry(instance, "t")), std::vector<u64>{0});
  EXPECT_EQ(Values<std::string>(Entry(instance, "nullText")), std::vector<std::string>{""});
  const std::vector<Vec3> zero = Values<Vec3>(Entry(instance, "nullVec"));
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].z, 0.0f);
  // Written back into a new object: a GameObj (id 0) and a Vector3 object, not null.
  ASSERT_TRUE(instance.Recreate());
  EXPECT_NE(Quor::MonoWrapper::GetObjectField(instance.object, "nullObj"), nullptr);
  EXPECT_NE(Quor::MonoWrapper::GetObjectField(instance.object, "nullVec"), nullptr);
  // A wrapper kept with id 0 stays as constructed.
  EXPECT_EQ(Quor::MonoWrapper::GetObjectField(instance.object, "t"), nullptr);
}

TEST_F(MonoInstanceTest, AClassNamedInAnotherLetterCaseIsFoundButMakesNoObject) {
  MonoInstance instance;
  // The fixture class is "AllKinds", so this name differs from it in letter case alone.
  instance.className = "allkinds";
  EXPECT_FALSE(instance.Create());
  EXPECT_EQ(instance.object, nullptr);
  EXPECT_FALSE(instance.IsValid());
  EXPECT_FALSE(instance.createPending);
  // The same instance is tried again under a name that no class has; the failed attempt before
  // must not change the answer.
  instance.className = "NoSuchClass";
  EXPECT_FALSE(instance.Create());
}

// ---- A second build --------------------------------------------------------------------------

TEST_F(MonoInstanceTest, ASecondBuildKeepsWhatStillFitsAndTakesTheNewObjectsValuesElsewhere) {
  MonoInstance instance = Make("Versioned");
  // Make has already filled the table, so insert_or_assign replaces those entries. The values
  // differ from the ones the second build constructs, which shows later whether each was kept or
  // taken from the new object.
  instance.fields.insert_or_assign("count", Var(ScriptVar::INT, {i32(10)}));
  instance.fields.insert_or_assign("oldName", Var(ScriptVar::INT, {i32(20)}));
  instance.fields.insert_or_assign("grow", Var(ScriptVar::INT, {i32(7), i32(8), i32(9)}, true));
  instance.fields.insert_or_assign("shrink", Var(ScriptVar::INT, {i32(11), i32(12), i32(13), i32(14), i32(15)}, true));
  instance.fields.insert_or_assign("same", Var(ScriptVar::STRING, {std::string("kept")}));
  instance.fields.insert_or_assign("changes", Var(ScriptVar::CLASS, {u64(77)}));
  // The refresh has to put the kept values into the object before they are read back; otherwise
  // the read would replace them with the constructor's values. The snapshot then holds what the
  // object really contains.
  instance.RefreshFields();
  instance.ReadFieldValues();
  const Quor::MonoWrapper::ScriptFieldTable before = instance.fields;

  // The same build again: nothing changes.
  project->Reload(TestSupport::FixtureAssemblyPath());
  // The reload replaces the script domain, so the instance counts as invalid until Recreate makes
  // an object in the new one.
  EXPECT_FALSE(instance.IsValid());
  ASSERT_TRUE(instance.Recreate());
  instance.ReadFieldValues();
  EXPECT_TRUE(instance.fields == before);

  // The second version.
  project->Reload(TestSupport::FixtureV2AssemblyPath());
  ASSERT_TRUE(instance.Recreate());
  instance.ReadFieldValues();
  // The field turned from int to float. The kept 10 is not converted; the entry takes the new code
  // and the new object's 1.5.
  EXPECT_EQ(Entry(instance, "count").Type, ScriptVar::FLOAT);
  EXPECT_EQ(Values<f32>(Entry(instance, "count")), std::vector<f32>{1.5f});
  // A renamed field is not followed: the kept 20 goes with the old name, and the new name starts
  // at the constructor's 3.
  EXPECT_EQ(instance.fields.count("oldName"), 0u);
  EXPECT_EQ(Values<i32>(Entry(instance, "newName")), std::vector<i32>{3});
  // The array length comes from the new object, and kept elements fill it from the front. Three
  // kept values in an array of five give 7, 8, 9, 0, 0; five kept values in an array of three lose
  // 14 and 15.
  EXPECT_EQ(Values<i32>(Entry(instance, "grow")), (std::vector<i32>{7, 8, 9, 0, 0}));
  EXPECT_EQ(Values<i32>(Entry(instance, "shrink")), (std::vector<i32>{11, 12, 13}));
  EXPECT_EQ(Values<std::string>(Entry(instance, "same")), std::vector<std::string>{"kept"});
  // GameObj became Vector3: the new object's value, no id written into a vector.
  const std::vector<Vec3> changes = Values<Vec3>(Entry(instance, "changes"));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].x, 9.0f);
}

// ---- Shapes that must not be written -----------------------------------------------------------

TEST_F(MonoInstanceTest, AOneElementArrayFromAFileStaysAnArrayWithItsValue) {
  // The saved form has no array flag, so a single value could be a scalar or an array of one. Only
  // the class can settle it, and it may be loaded before or after the file is read.
  const char* json = R"({"monoinstance": {"classname": "Wide", "savedVariables": [
      {"varname": "one", "type": 3, "values": [5]}, {"varname": "three", "type": 3, "values": [7]}]}})";
  rapidjson::Document doc;
  doc.Parse(json);
  for (bool loadedWhenRead : {true, false}) {
    SCOPED_TRACE(loadedWhenRead ? "class loaded when read" : "class loaded after reading");
    // The loaded round runs first, on the domain the fixture provides. This round takes the domain
    // away so that the class is unknown during ReadJson.
    if (!loadedWhenRead) Quor::MonoWrapper::UnloadScriptDomain();
    MonoInstance instance;
    instance.ReadJson(doc);
    // With the class unknown the entry is first taken for a scalar; Create has to correct the flag
    // before it writes anything.
    EXPECT_EQ(Entry(instance, "one").isArray, loadedWhenRead);
    // This loads the assembly on disk again without running a compiler, so the class is there when
    // Create looks for it.
    if (!loadedWhenRead) project->Compile(false);
    ASSERT_TRUE(instance.Create());
    // A scalar written over an array reference would leave a bad pointer in the object. A full
    // collection follows such references, so the damage would show here and not in some later
    // test.
    FullCollection();
    const ScriptVar one = Live(instance, "one");
    EXPECT_TRUE(one.isArray);
    EXPECT_EQ(Values<i32>(one), std::vector<i32>{5});
    // One saved value goes into an array of three; the remaining elements stay 0.
    EXPECT_EQ(Values<i32>(Live(instance, "three")), (std::vector<i32>{7, 0, 0}));
  }
}

// Each entry contradicts the class in one respect, either the array flag or the held alternative.
// The object must keep its constructed values, which then come back into the table.
TEST_F(MonoInstanceTest, KeptValuesOfAnotherShapeOrAlternativeAreReplacedNotWritten) {
  MonoInstance instance = Make("AllKinds");
  instance.fields.insert_or_assign("arr", Var(ScriptVar::INT, {i32(1), i32(2), i32(3)}, false));  // array kept as scalar
  instance.fields.insert_or_assign("i", Var(ScriptVar::INT, {i32(1), i32(2)}, true));            // scalar kept as array
  instance.fields.insert_or_assign("v", Var(ScriptVar::CLASS, {u64(5)}));                         // an id for a Vector3
  instance.fields.insert_or_assign("g", Var(ScriptVar::CLASS, {Vec3(1, 2, 3)}));                  // a vector for a GameObj
  // The code fits the field here and only the alternative is wrong, so a check of Type alone would
  // let this entry through.
  instance.fields.insert_or_assign("u", Var(ScriptVar::UINT, {i32(4)}));                          // signed for code 2
  instance.RefreshFields();
  FullCollection();
  EXPECT_EQ(Values<i32>(Live(instance, "arr")), (std::vector<i32>{1, 2}));
  EXPECT_EQ(Values<i32>(Live(instance, "i")), std::vector<i32>{-7});
  // at() throws on an empty vector, which the test framework reports as a failure, where plain
  // indexing would be undefined.
  EXPECT_EQ(Values<Vec3>(Live(instance, "v")).at(0).y, 2.0f);
  EXPECT_EQ(Values<u64>(Live(instance, "g")), std::vector<u64>{42});
  EXPECT_EQ(Values<u32>(Live(instance, "u")), std::vector<u32>{8});
}

TEST_F(MonoInstanceTest, DamagedSavedValuesAreSkippedWithWarningsAndTheRestIsRead) {
  // The text is well-formed JSON, so parsing succeeds and the faults are left for ReadJson to
  // handle entry by entry.
  const char* json = R"({"monoinstance": {"classname": "Versioned", "savedVariables": [
      5, {"varname": 3}, {"varname": "count", "type": "x", "values": [1]},
      {"varname": "oldName", "type": 3, "values": "x"}, {"varname": "grow", "type": 12, "values": [1]},
      {"varname": "shrink", "type": 3, "values": [1, "two", 3]},
      {"varname": "changes", "type": 8, "values": [[1, 2]]},
      {"varname": "same", "type": 7, "values": ["fine"]}]}})";
  rapidjson::Document doc;
  doc.Parse(json);
  Support::LogCapture log("%l %n: %v");
  MonoInstance instance;
  instance.ReadJson(doc);
  EXPECT_EQ(instance.className, "Versioned");
  EXPECT_EQ(Entry(instance, "count").Type, ScriptVar::UNSUPPORTED);
  EXPECT_TRUE(Entry(instance, "oldName").values.empty());
  EXPECT_EQ(Entry(instance, "grow").Type, ScriptVar::UNSUPPORTED);
  // Only the bad element is dropped and the rest closes up: from 1, "two", 3 the value 3 moves
  // from index 2 to index 1.
  EXPECT_EQ(Values<i32>(Entry(instance, "shrink")), (std::vector<i32>{1, 3}));
  EXPECT_TRUE(Entry(instance, "changes").values.empty());  // [1, 2] is no GameObj id
  EXPECT_EQ(Values<std::string>(Entry(instance, "same")), std::vector<std::string>{"fine"});
  // A lower bound leaves the wording and exact number of warnings free to change.
  EXPECT_GE(log.Lines().size(), 6u);
  ASSERT_TRUE(instance.Create());
  // The undamaged entry must also reach the object in spite of its damaged neighbours.
  EXPECT_EQ(Values<std::string>(Live(instance, "same")), std::vector<std::string>{"fine"});

  // Here the damage is one level up: a number in place of the whole object, then a class name that
  // is no string with a variable list that is no array.
  for (const char* bad : {R"({"monoinstance": 3})", R"({"monoinstance": {"classname": 1, "savedVariables": {}}})"}) {
    doc.Parse(bad);
    MonoInstance other;
    other.ReadJson(doc);
    EXPECT_TRUE(other.fields.empty()) << bad;
    EXPECT_EQ(other.className, "") << bad;
  }
}

// ---- Pins and aliases --------------------------------------------------------------------------

TEST_F(MonoInstanceTest, PinsHeldAcrossAReloadAndAFullCollectionKeepEveryLiveObject) {
  MonoInstance a = Make("Counter");
  MonoInstance b = Make("Door");
  {
    // The runtime can hand out a freed handle number again. If this alias released its old number
    // at the end of the block, it could free the pin that a or b has just received.
    MonoInstance oldAlias = a;  // an alias of the old object, let go of after the reload
    project->Reload(TestSupport::FixtureAssemblyPath());
    ASSERT_TRUE(a.Recreate());
    ASSERT_TRUE(b.Recreate());
  }
  // This object is made after the alias is gone. Had a pin been freed by mistake, its number could
  // be reused here, and the target check below would find the wrong object.
  MonoInstance c = Make("Counter");
  FullCollection();
  // The list holds pointers, since listing the instances themselves would copy them into aliases.
  for (const MonoInstance* i : {&a, &b, &c}) {
    EXPECT_TRUE(i->IsValid());
    EXPECT_EQ(mono_gchandle_get_target(i->gcHandle), i->object);
  }
}

TEST_F(MonoInstanceTest, ACopyAliasesTheObjectAndKeepsItPinnedUntilItGoes) {
  MonoInstance original = Make("Door");
  MonoInstance copy = original;
  EXPECT_EQ(copy.object, original.object);
  EXPECT_TRUE(original.ownsHandle);
  EXPECT_FALSE(copy.ownsHandle);
  // Handle and object are noted now, because Recreate gives the original new ones.
  const u32 handle = original.gcHandle;
  MonoObject* object = original.object;
  ASSERT_TRUE(original.Recreate());  // the original lets go; the copy still pins the object
  FullCollection();
  // Had the original freed the handle on its own, the target would be null or some other object by
  // now.
  EXPECT_EQ(mono_gchandle_get_target(handle), object);
  EXPECT_TRUE(copy.IsValid());

  // A move hands over the ownership itself, unlike a copy. The source must end up without it, or
  // its destructor would release the pin that the new owner relies on.
  MonoInstance moved = std::move(original);
  EXPECT_TRUE(moved.ownsHandle);
  EXPECT_FALSE(original.ownsHandle);  // NOLINT(bugprone-use-after-move): the empty source
  EXPECT_EQ(original.object, nullptr);
}

// ---- Component fields and the resolver -----------------------------------------------------------

TEST_F(MonoInstanceTest, AKeptWrapperIdBecomesAWrapperWhateverTheEntityHasAndZeroLeavesTheField) {
  // No entity has this id while the test runs. The wrapper must still be made from the id alone,
  // or references to entities loaded later would be lost.
  const u64 later = 123456789;  // an entity loaded later in the same scene
  const u64 bare = CreateBare("NoBody");
  MonoInstance instance;
  instance.className = "Holder";
  instance.fields.insert_or_assign("t", Var(ScriptVar::CLASS, {later}));
  instance.fields.insert_or_assign("body", Var(ScriptVar::CLASS, {bare}));
  instance.fields.insert_or_assign("many", Var(ScriptVar::CLASS, {u64(0), later}, true));
  ASSERT_TRUE(instance.Create());
  // Create is complete at once and does not wait for the entity or its component to appear.
  EXPECT_FALSE(instance.createPending);
  MonoObject* t = Quor::MonoWrapper::GetObjectField(instance.object, "t");
  MonoObject* body = Quor::MonoWrapper::GetObjectField(instance.object, "body");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Quor::MonoWrapper::GetIdField(t), later);
  EXPECT_EQ(Quor::MonoWrapper::GetIdField(body), bare);
  // The element kept as 0 reads back as 0 and does not shift its neighbour, so positions in the
  // array hold.
  EXPECT_EQ(Values<u64>(Live(instance, "many")), (std::vector<u64>{0, later}));

  instance.fields.insert_or_assign("t", Var(ScriptVar::CLASS, {u64(0)}));
  ASSERT_TRUE(instance.Recreate());
  EXPECT_EQ(Quor::MonoWrapper::GetObjectField(instance.object, "t"), nullptr);
}

// X takes one argument, a reference, so the object pointer itself goes into the argument array,
// not its address. The result is a boxed float, copied out before returning. A missing result
// gives -1, which stays distinct from the 0 expected for an entity that is gone.
f32 ResolverX(MonoObject* wrapper) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Resolver");
  MonoMethod* x = klass != nullptr ? mono_class_get_method_from_name(klass, "X", 1) : nullptr;
  void* args[1] = {wrapper};
  MonoObject* result = Quor::MonoWrapper::Invoke(x, nullptr, args);
  return result != nullptr ? *static_cast<f32*>(mono_object_unbox(result)) : -1.0f;
}

TEST_F(MonoInstanceTest, AWrapperFollowsItsEntityAcrossArchetypesAndGivesZeroOnceItIsGone) {
  const u64 id = Create("Mover");
  Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition({4.0f, 0.0f, 0.0f});
  MonoObject* wrapper = Quor::MonoWrapper::MakeWrapper("Transform", id);
  EXPECT_EQ(ResolverX(wrapper), 4.0f);
  // The added component moves the entity's data to another place, so a component pointer kept by
  // the wrapper would be stale. For the same reason the test fetches the Transform again before it
  // sets 6.
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Static>(world, id));  // the row moves
  Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition({6.0f, 0.0f, 0.0f});
  EXPECT_EQ(ResolverX(wrapper), 6.0f);

  world->entityManager.DestroyEntityNow(id);
  Support::LogCapture log("%l %n: %v");
  // The call is made twice to show that the warning is not repeated: both give 0, yet the log
  // holds a single line.
  EXPECT_EQ(ResolverX(wrapper), 0.0f);
  EXPECT_EQ(ResolverX(wrapper), 0.0f);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"warning APP: TransformX: the entity " + std::to_string(id) +
                                                  " has no Transform (or is gone)"});
  EXPECT_EQ(ResolverX(Quor::MonoWrapper::MakeWrapper("Transform", 0)), 0.0f);  // the null wrapper: silent
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(MonoInstanceTest, AQuaternionFromTheEngineMovesEachComponentToItsLetter) {
  Core::Math::Quaternion q;
  q.w = 1.0f;
  MonoObject* object = Quor::MonoWrapper::MakeQuaternion(q);
  // The managed fields are read directly here, because a round trip alone would also pass if both
  // directions mixed up the letters in matching ways.
  EXPECT_EQ(Quor::MonoWrapper::GetFloatField(object, "_w"), 1.0f);
  EXPECT_EQ(Quor::MonoWrapper::GetFloatField(object, "_x"), 0.0f);
  // Four different values make any swap of two components visible, and all of them are exact in
  // binary, so plain equality is enough.
  q.w = 0.5f;
  q.x = 0.25f;
  q.y = 0.125f;
  q.z = 2.0f;
  Core::Math::Quaternion back;
  ASSERT_TRUE(Quor::MonoWrapper::ReadQuaternion(Quor::MonoWrapper::MakeQuaternion(q), back));
  EXPECT_EQ(back.w, 0.5f);
  EXPECT_EQ(back.x, 0.25f);
  EXPECT_EQ(back.y, 0.125f);
  EXPECT_EQ(back.z, 2.0f);
}

}  // namespace
