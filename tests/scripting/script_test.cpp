// The Script component and its record: the exact JSON of a slot and its saved values, reading it
// back, slots keeping their order and flags, the record member through the component descriptor,
// damaged records, SetScript and SetActive, and the reflection the inspector reads.
#include "scripting/Script.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "ecs/ComponentTypeDescriptor.h"
#include "resources/ResourceManager.h"
#include "scene/SceneManager.h"
#include "scripting/CSharpScript.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "scripting/ScriptingResourceTypes.h"
#include "support/ScriptRuntime.h"

namespace {

using Quor::MonoWrapper::ScriptVar;

// The descriptor writes a named member and not a whole document, so the object around it is opened
// and closed here. Without that the text would not be valid JSON.
std::string Serialized(const Quor::Script& script) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  Zolt::DescriptorOf<Quor::Script>().Serialize(&script, out);
  out.GetWriter().EndObject();
  return out.GetString();
}

Quor::Script Deserialized(const std::string& text) {
  Core::JsonArchive in;
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
  // stand in a function that returns one.
  EXPECT_TRUE(in.LoadFromString(text));
  Quor::Script script;
  // The descriptor gets the whole document and finds its own member in it, the reverse of what
  // Serialized writes.
  Zolt::DescriptorOf<Quor::Script>().Deserialize(&script, in, in.GetDocument());
  return script;
}

Quor::ScriptBase Slot(const std::string& className, u64 guid = 0) {
  Quor::ScriptBase slot;
  // The name is held twice, in the slot and in its instance, and the record stores both, as "type"
  // and "classname". Setting only one would make the two disagree.
  slot.className = className;
  slot.Instance.className = className;
  // With guid 0 the handle keeps its default state, which is what the example record's guid of 0
  // stands for.
  if (guid != 0) slot.Script.SetGUID(guid);
  return slot;
}

class ScriptTest : public TestSupport::ScriptWorldTest {};

// ---- The record --------------------------------------------------------------------------------

const char* const kExampleRecord = R"({
    "Scripts": {
        "Active": true,
        "Scripts": [
            {
                "active": true,
                "asset_guid": {
                    "type": ".cs",
                    "guid": 0
                },
                "type": "Example",
                "monoinstance": {
                    "classname": "Example",
                    "savedVariables": [
                        {
                            "varname": "count",
                            "type": 3,
                            "values": [
                                7
                            ]
                        },
                        {
                            "varname": "speed",
                            "type": 5,
                            "values": [
                                0.5
                            ]
                        },
                        {
                            "varname": "title",
                            "type": 7,
                            "values": [
                                "hello"
                            ]
                        },
                        {
                            "varname": "place",
                            "type": 8,
                            "values": [
                                [
                                    1.0,
                                    2.0,
                                    3.0
                                ]
                            ]
                        },
                        {
                            "varname": "tint",
                            "type": 8,
                            "values": [
                                [
                                    255.0,
                                    0.0,
                                    0.0,
                                    255.0
                                ]
                            ]
                        },
                        {
                            "varname": "target",
                            "type": 8,
                            "values": [
                                42
                            ]
                        }
                    ]
                }
            }
        ]
    }
})";

TEST_F(ScriptTest, ASlotIsWrittenAsTheExampleRecordAndReadsBackIntoTheNewObject) {
  Quor::Script script;
  script.Scripts.push_back(Slot("Example"));
  // No field is set by the test, so the saved variables in the record, such as count 7 and speed
  // 0.5, come from the object made here.
  ASSERT_TRUE(script.Scripts[0].Instance.Create());
  // Compared as text, so the order of the members, the indentation and the way numbers are written
  // are all fixed by the example. A change to any of them fails here even if the record still
  // loads.
  EXPECT_EQ(Serialized(script), kExampleRecord);

  Quor::Script back = Deserialized(kExampleRecord);
  ASSERT_EQ(back.Scripts.size(), 1u);
  Quor::ScriptBase& slot = back.Scripts[0];
  EXPECT_TRUE(slot.Instance.IsValid());
  EXPECT_EQ(slot.className, "Example");
  // Written from the object that reading has made. A value lost or altered on the way in would
  // show up as a difference in the text.
  EXPECT_EQ(Serialized(back), kExampleRecord);
}

TEST_F(ScriptTest, SavedValuesOfEveryCodeReadBackEqual) {
  // ulong max, a one-letter CHAR, an unsupported entry, arrays: read back and written again.
  const std::string record = R"({"Scripts": {"Active": false, "Scripts": [{"active": false,
      "asset_guid": {"type": ".cs", "guid": 0}, "type": "Wide", "monoinstance": {"classname": "Wide",
      "savedVariables": [{"varname": "big", "type": 4, "values": [18446744073709551615]},
                         {"varname": "letter", "type": 1, "values": ["q"]},
                         {"varname": "odd", "type": 9, "values": []},
                         {"varname": "three", "type": 3, "values": [4, 5, 6]}]}}]}})";
  // Deserializing also makes the script object, so from here the instance has both the entries
  // from the file and a live object of class Wide.
  Quor::Script script = Deserialized(record);
  EXPECT_FALSE(script.isActive);
  ASSERT_EQ(script.Scripts.size(), 1u);
  EXPECT_FALSE(script.Scripts[0].Active);
  Quor::MonoWrapper::MonoInstance& instance = script.Scripts[0].Instance;
  // Before the object refreshes its table the file's entries are as read.
  Quor::MonoWrapper::MonoInstance unread;
  rapidjson::Document doc;
  doc.Parse(record.c_str());
  // This instance never gets an object, so its table shows what the parser alone made of the
  // record. ReadJson takes the slot's JSON and not the "monoinstance" inside it.
  unread.ReadJson(doc["Scripts"]["Scripts"][0]);
  EXPECT_EQ(std::get<char>(unread.fields["letter"].values.at(0)), 'q');
  EXPECT_EQ(unread.fields["odd"].Type, ScriptVar::UNSUPPORTED);
  EXPECT_TRUE(unread.fields["odd"].values.empty());

  // In the live object: the ulong exactly, the array, and the fields the class does not have gone.
  instance.ReadFieldValues();
  // The largest 64-bit value shows that the number is read as an unsigned integer. Through a
  // double it would be rounded to 2^64, and it does not fit in a signed 64-bit integer.
  EXPECT_EQ(std::get<u64>(instance.fields["big"].values.at(0)), 18446744073709551615ull);
  EXPECT_EQ(instance.fields["three"].values.size(), 3u);
  // Reading the live object drops entries that the class has no field for, so a variable left over
  // from an older script is not saved again.
  EXPECT_EQ(instance.fields.count("letter"), 0u);
  const std::string again = Serialized(script);
  EXPECT_NE(again.find("18446744073709551615"), std::string::npos);
  Quor::Script twice = Deserialized(again);
  twice.Scripts[0].Instance.ReadFieldValues();
  // Compares the whole tables after a second trip through text, once both have been read from
  // their own objects.
  EXPECT_TRUE(twice.Scripts[0].Instance.fields == instance.fields);
}

TEST_F(ScriptTest, TwoSlotsKeepTheirOrderGuidsNamesAndFlagsAndAnEmptySlotStaysEmpty) {
  Quor::Script script;
  script.Scripts.push_back(Slot("Door"));
  script.Scripts.push_back(Slot("Example"));
  script.Scripts.push_back(Quor::ScriptBase());  // no script at all
  script.Scripts[1].Active = false;
  // Set only to show that they are not saved: the slot read back below must have both flags false,
  // or its Start would be taken as already called.
  script.Scripts[0].started = script.Scripts[0].awoken = true;
  // The result is not checked, since the third slot has no class name and is not expected to get
  // an object.
  for (Quor::ScriptBase& slot : script.Scripts) slot.Instance.Create();

  Quor::Script back = Deserialized(Serialized(script));
  ASSERT_EQ(back.Scripts.size(), 3u);
  EXPECT_EQ(back.Scripts[0].className, "Door");
  EXPECT_EQ(back.Scripts[1].className, "Example");
  EXPECT_TRUE(back.Scripts[0].Active);
  EXPECT_FALSE(back.Scripts[1].Active);
  EXPECT_FALSE(back.Scripts[0].started);
  EXPECT_FALSE(back.Scripts[0].awoken);
  const Quor::ScriptBase& empty = back.Scripts[2];
  EXPECT_EQ(empty.className, "");
  EXPECT_EQ(empty.Instance.className, "");
  EXPECT_EQ(empty.Script.GetGUID(), 0u);
  EXPECT_EQ(empty.Script.Extension, ".cs");
  EXPECT_EQ(empty.Instance.object, nullptr);
  EXPECT_TRUE(back.Scripts[0].Instance.IsValid());
  // The slot read back has an object of its own. Sharing one would let a change in one slot show
  // in the other.
  EXPECT_NE(back.Scripts[0].Instance.object, script.Scripts[0].Instance.object);
}

TEST_F(ScriptTest, ADamagedRecordLoadsWhatItCanWithWarnings) {
  // Captures the warnings of four loads: the three records in the loop, then the third one again
  // for the checks.
  Support::LogCapture log("%l %n: %v");
  const char* const records[] = {
      R"({"Scripts": 5})",
      R"({"Scripts": {"Active": "yes", "Scripts": {}}})",
      R"({"Scripts": {"Active": true, "Scripts": [3, {"active": 1, "asset_guid": [], "type": 4, "monoinstance": []},
          {"active": true, "asset_guid": {"type": ".cs", "guid": -4}, "type": "Door"}]}})",
  };
  for (const char* record : records) {
    Quor::Script script = Deserialized(record);
    (void)script;
  }
  Quor::Script last = Deserialized(records[2]);
  // The component's flag is valid here and is kept, although the list beside it has damaged
  // entries.
  EXPECT_TRUE(last.isActive);
  // The list has three entries, but the bare number 3 is not an object and gives no slot. The two
  // objects remain, so Door moves from index 2 to index 1.
  ASSERT_EQ(last.Scripts.size(), 2u);
  // The 1 in "active" is a number and not a boolean, and the slot comes out inactive. In the same
  // way the 4 in "type" leaves the class name empty.
  EXPECT_FALSE(last.Scripts[0].Active);
  EXPECT_EQ(last.Scripts[0].className, "");
  EXPECT_TRUE(last.Scripts[1].Active);
  EXPECT_TRUE(last.Scripts[1].Instance.IsValid());  // the Door slot still made its object
  // A lower bound, so a further warning for one of these records does not fail the test.
  EXPECT_GE(log.Lines().size(), 8u);
}

// ---- Setters -------------------------------------------------------------------------------------

TEST_F(ScriptTest, AssigningAScriptFileNamesTheClassAfterItAndAnEmptyHandleKeepsTheTable) {
  RegisterScriptingResourceReflection();
  ResourceManager resources;
  ResourceManager::SetActive(&resources);
  resources.RegisterType(kCSharpScriptResourceType);
  // The file holds only a comment, because its content is not compiled here. The class Door comes
  // from the scripts the fixture has loaded, and the file serves for its name and guid.
  project->Write("Assets/Scripts/Door.cs", "// a script file");
  const u64 guid = resources.CreateResource("Assets/Scripts/Door.cs");
  ASSERT_NE(guid, 0u);

  Quor::ScriptBase slot;
  slot.SetScript(ResourceHandle::ConstructFromGUID(guid));
  // The class name is the file's name without folder and extension: "Assets/Scripts/Door.cs" gives
  // "Door".
  EXPECT_EQ(slot.className, "Door");
  EXPECT_EQ(slot.Instance.className, "Door");
  EXPECT_TRUE(slot.Instance.IsValid());
  EXPECT_EQ(slot.Script.GetGUID(), guid);
  slot.Instance.ReadFieldValues();
  ASSERT_EQ(slot.Instance.fields.count("open"), 1u);

  // A handle with an extension but no guid. The object goes, while the class name and the field
  // table stay, so the values set for the script are still there.
  slot.SetScript(ResourceHandle(".cs"));
  EXPECT_EQ(slot.Instance.object, nullptr);
  EXPECT_EQ(slot.className, "Door");
  EXPECT_EQ(slot.Instance.fields.count("open"), 1u);
  // The manager is a local of this test, so the active pointer is cleared before it is destroyed.
  ResourceManager::SetActive(nullptr);
}

std::string Log(Quor::ScriptBase& slot) {
  // A reference to the table, so the values read on the next line are seen through it. The text
  // keeps growing from call to call, so each expectation in the test repeats the earlier calls.
  Quor::MonoWrapper::ScriptFieldTable& f = slot.Instance.fields;
  slot.Instance.ReadFieldValues();
  return std::get<std::string>(f["log"].values.at(0));
}

TEST_F(ScriptTest, TogglingActiveCallsStartOnceAndTheEnableMethodsOnlyWhileTheSimulationRuns) {
  SceneManager scenes;
  // Starts from the link the fixture has set and changes only the scene manager, so its other
  // members stay as they are.
  Quor::ScriptingLink link = Quor::ScriptLink();
  link.sceneManager = &scenes;
  Quor::SetScriptLink(link);
  Quor::ScriptBase slot = Slot("Toggle");
  ASSERT_TRUE(slot.Instance.Create());

  slot.SetActive(false);  // edit mode: the flag only
  EXPECT_FALSE(slot.Active);
  EXPECT_EQ(Log(slot), "");

  scenes.paused = false;
  // The slot is already inactive from the edit-mode call, yet this call does its work: it runs
  // Start and then OnDisable. The next one runs OnEnable alone, since `started` is set by then.
  slot.SetActive(false);
  slot.SetActive(true);
  EXPECT_TRUE(slot.started);
  EXPECT_EQ(Log(slot), "Start OnDisable OnEnable ");

  scenes.paused = true;
  scenes.stepping = true;  // a single step counts as running
  slot.SetActive(false);
  // Only OnDisable is added to the text. Start does not come a second time, although the slot was
  // switched off and on in between.
  EXPECT_EQ(Log(slot), "Start OnDisable OnEnable OnDisable ");
}

// ---- Reflection ----------------------------------------------------------------------------------

TEST(ScriptReflection, TheInspectorSeesTheNamesPropertiesAndDisplayNameItExpects) {
  Quor::RegisterScriptReflection();
  RegisterScriptingResourceReflection();
  const rttr::type scripts = rttr::type::get_by_name("Scripts");
  ASSERT_TRUE(scripts.is_valid());
  const std::string display = scripts.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).get_value<std::string>();
  EXPECT_EQ(display, "\xEF\x84\xA1 Scripts");
  // Three bytes for the symbol, one space and the seven letters of "Scripts" make 11. The size is
  // in bytes and not in characters.
  EXPECT_EQ(display.size(), 11u);
  std::vector<std::string> names;
  for (const rttr::property& p : scripts.get_properties()) names.push_back(p.get_name().to_string());
  // An exact list, so a renamed, added or moved property fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"isActive", "Scripts"}));

  names.clear();
  for (const rttr::property& p : rttr::type::get_by_name("ScriptBase").get_properties()) {
    names.push_back(p.get_name().to_string());
  }
  // The slot's class name and its `started` and `awoken` flags are not in the list, so they do not
  // appear among the properties of the type.
  EXPECT_EQ(names, (std::vector<std::string>{"Active", "Script", "Instance"}));
  EXPECT_TRUE(rttr::type::get_by_name("ScriptVar").get_property("Type").is_valid());
  EXPECT_TRUE(rttr::type::get_by_name("MonoInstance").is_valid());
  EXPECT_TRUE(rttr::type::get_by_name("CSharpScripts").is_valid());

  CSharpScript file;
  EXPECT_TRUE(file.Load());
  EXPECT_TRUE(file.Unload());
}

}  // namespace
