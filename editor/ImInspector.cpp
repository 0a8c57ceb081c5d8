// The "Inspector" window (see ImInspector.h).
#include "editor/ImInspector.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <rttr/type>

#include "ai/AIBTree.h"
#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "animation/Animator.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "core/Reflection.h"
#include "ecs/Archetype.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/ComponentCommands.h"
#include "editor/EditorSystem.h"
#include "editor/EntityCommands.h"
#include "editor/ICommand.h"
#include "editor/Icons.h"
#include "editor/ImSettings.h"
#include "editor/ItemProbe.h"
#include "editor/PopUp.h"
#include "editor/PropertyDrawer.h"
#include "editor/Selection.h"
#include "editor/Widgets.h"
#include "engine/Engine.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Prefab.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/Script.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor::Editor {

namespace {

// Draws one entity and turns edits of its components into commands. Each frame first closes edits
// left open on an entity no longer shown, then draws the entity header, a section for each listed
// type the entity has, and a list of types still to add. A section edits a copy: changes flow from
// it into the live component while a widget is held, and the value kept at activation becomes the
// command's old value at commit. The kept values are statics, one per type, so they outlast a
// frame. Name, tag and layer are instead written in place and mark the scene modified.
template <typename... T>
struct TypeList {};

// The 22 component types the inspector draws, in type-id order.
using InspectorComponents =
    TypeList<Transform, MeshRenderer, Camera, Animator, Rigidbody, SpringJoint, AIWaypoints, AIGrid, AIAgent, AIBTree,
             Script, AudioSource, AudioListener, Light, UIElement, UIText, Line, ParticleEmitter, CatmullRomSpline3D,
             UIButton, UICheckbox, UISlider>;

// The null pointers only carry a type to the callback, which must not dereference them. The comma
// fold runs in list order, so that is also the order of the sections and of the add list. A return
// in the callback skips one type, not the rest.
template <typename... T, typename F>
void ForEachType(TypeList<T...>, F&& f) {
  (f(static_cast<T*>(nullptr)), ...);
}

// The open edit of component type T: the entity it began on and the value before it.
template <typename T>
struct EditSnapshot {
  u64 entity = 0;
  std::optional<T> before;  // set from activation to commit
};

// The function-local static gives each T one snapshot for the whole program, shared by all
// inspector windows. At most one edit per component type can therefore be open at a time.
template <typename T>
EditSnapshot<T>& SnapshotOf() {
  static EditSnapshot<T> snapshot;
  return snapshot;
}

// The slots' kept values read from their C# objects (a Script's values of this moment).
void ReadScriptFields(Script& script) {
  // Changes the given Script in place, so it is called on the live component before a snapshot is
  // taken and on the copy that goes into a command.
  for (ScriptBase& slot : script.Scripts) slot.Instance.ReadFieldValues();
}

// Writes the drawn value into the live component. A Script slot whose C# object is the live one
// keeps the live instance (the object's owner), taking the drawn slot's other values.
template <typename T>
void WriteLive(T& live, const T& value) {
  live = value;
}
template <>
void WriteLive<Script>(Script& live, const Script& value) {
  // The drawn value is const, so its slots are copied first and live instances are moved into the
  // copy. Slots are matched by index up to the shorter list: with 3 live and 2 drawn slots,
  // indices 0 and 1 are compared and the third live slot goes when the list is replaced.
  std::vector<ScriptBase> slots = value.Scripts;
  for (std::size_t i = 0; i < slots.size() && i < live.Scripts.size(); ++i) {
    // The null test keeps two slots without an object from counting as the same object.
    if (slots[i].Instance.object != nullptr && live.Scripts[i].Instance.object == slots[i].Instance.object) {
      // This empties the live slot's instance, which is harmless only because the whole live list
      // is replaced after the loop.
      MonoWrapper::MonoInstance keep = std::move(live.Scripts[i].Instance);
      keep.fields = slots[i].Instance.fields;
      slots[i].Instance = std::move(keep);
    }
  }
  live.isActive = value.isActive;
  live.Scripts = std::move(slots);
}

// The header label of T: its display name, else its serialized name.
template <typename T>
std::string HeaderLabel(const Zolt::ComponentTypeDescriptor& descriptor) {
  // A type without this metadata yields an invalid variant; that case and an empty display name
  // both fall back to the descriptor's name.
  const rttr::variant display = rttr::type::get<T>().get_metadata(Core::METADATA_TYPE::DISPLAY_NAME);
  std::string label = display.is_valid() ? display.to_string() : std::string();
  return label.empty() ? std::string(descriptor.name) : label;
}

// Records the close button of the collapsing header just drawn (ImGui puts it at the header's
// right end, one font size square plus frame padding).
void RecordCloseButton(const std::string& name) {
  if (!ItemProbe::Enabled()) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  // The item rectangle is that of the last ImGui item, so no other widget may be drawn between the
  // header and this call.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const float size = ImGui::GetFontSize();
  // With a right edge of 300, a padding of 4 and a font size of 13, the button starts at 300 - 8 -
  // 13 = 279 and is 21 wide, ending at 300 again. The max keeps it from starting left of a very
  // narrow header.
  const ImVec2 at(std::max(min.x, max.x - style.FramePadding.x * 2.0f - size), min.y);
  ItemProbe::RecordRect(name + " close", at, ImVec2(at.x + size + style.FramePadding.x * 2.0f,
                                                    at.y + size + style.FramePadding.y * 2.0f));
}

// The active world is asked for at every call and may be null, so callers that run later, such as
// the add list's actions, don't hold on to an old one.
Zolt::World* World() { return SceneManager::ActiveWorld(); }

}  // namespace

ImInspector::ImInspector(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Inspector");
  open = true;
  closable = false;
  flags = kFlagsB;
  m_Subscription = Core::Event::SubscribeToken<SelectEntityEvent>(&ImInspector::OnSelectEntity, this);
}

// The subscription goes first so that no event reaches a window being destroyed. The snapshots are
// statics and would otherwise keep their component copies after the window is gone; unlike in
// FinishOpenEdits, no command is posted for them.
ImInspector::~ImInspector() {
  m_Subscription.Reset();
  ForEachType(InspectorComponents{}, [](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    SnapshotOf<T>().before.reset();
  });
}

void ImInspector::Draw() { DrawInspector(); }

// Only stores the id. Open edits are closed at the next draw, when DrawInspector sees that the
// shown entity changed.
bool ImInspector::OnSelectEntity(void* context, SelectEntityEvent event) {
  static_cast<ImInspector*>(context)->selectedEntity = event.entity;
  return false;
}

// Returns a reference to the engine's settings, or to the window's own when there is no owner or
// engine. Changes made through it are therefore kept, and the header's pop-ups hold its address.
GeneralSettings& ImInspector::General() {
  QuorEngine* engine = owner != nullptr ? owner->Link().engine : nullptr;
  return engine != nullptr ? engine->generalSettings : m_OwnGeneral;
}

// Writes the lowest byte first, always as 16 digits: 0x1234 gives "3412000000000000".
std::string ImInspector::HexBytes(u64 id) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 8; ++i) {
    const unsigned byte = static_cast<unsigned>((id >> (8 * i)) & 0xFFu);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xFu];
  }
  return text;
}

// Ends the edits begun on an entity that is no longer shown, whose widgets will not be drawn again
// to report a commit. The new value can be read from the live component because DrawComponent
// writes changes there as they happen.
void ImInspector::FinishOpenEdits(u64 entity) {
  // Only an edit whose widget is still active is open; a snapshot left by hovering a combo box
  // or a drop target is not.
  const bool editing = ImGui::GetActiveID() != 0;
  ForEachType(InspectorComponents{}, [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    EditSnapshot<T>& snapshot = SnapshotOf<T>();
    // Skips only this type; a snapshot taken on another entity stays as it is.
    if (!snapshot.before || snapshot.entity != entity) return;
    if (editing && EntityAlive(entity)) {
      if (T* live = Zolt::World::GetComponent<T>(World(), entity)) {
        T after = *live;
        if constexpr (std::is_same_v<T, Script>) ReadScriptFields(after);
        PostCommand(std::make_shared<ModifyComponentCmd<T>>(*snapshot.before, after, entity));
      }
    }
    // Cleared whether or not a command was posted, so that a later commit can't pair with this old
    // value.
    snapshot.before.reset();
  });
}

void ImInspector::DrawInspector() {
  const u64 shown = ShownEntity();
  if (shown != m_LastShown) {
    // Must come before any widget of the new entity is drawn, since an activation there would
    // overwrite the snapshot of the same type.
    FinishOpenEdits(m_LastShown);
    m_LastShown = shown;
  }
  Zolt::World* world = World();
  if (world == nullptr || shown == 0 || !EntityAlive(shown)) {
    locked = false;
    return;
  }

  // The checkbox reports ticking and unticking alike, so the current selection is stored in both
  // cases.
  if (ImGui::Checkbox("Lock", &locked)) lockedEntity = selectedEntity;
  ItemProbe::Record("Lock");

  const bool debugOpen = ImGui::CollapsingHeader((std::string(Icons::Bug) + " Debug").c_str());
  ItemProbe::Record("Debug");
  if (debugOpen) {
    ImGui::PushID("Debug");
    ImGui::Button(("Hex: " + HexBytes(shown)).c_str());
    ItemProbe::Record("Hex");
    ImGui::Button(("Num: " + std::to_string(shown)).c_str());
    ItemProbe::Record("Num");
    ImGui::Separator();
    const Zolt::EntityLocation* location = world->entityManager.entityTable.Find(shown);
    // The entity may have no location or archetype; the two columns then show only their titles.
    const Zolt::ArchetypeEntry* entry =
        location != nullptr && location->archetype != nullptr ? location->archetype->entry : nullptr;
    ImGui::Columns(2, "DebugColumns", true);
    ImGui::TextUnformatted("Components");
    if (entry != nullptr) {
      for (const Zolt::ComponentTypeDescriptor* d : entry->components) ImGui::Button(d->name);
    }
    ImGui::NextColumn();
    ImGui::TextUnformatted("Tags");
    if (entry != nullptr) {
      for (const Zolt::ComponentTypeDescriptor* d : entry->tags) ImGui::Button(d->name);
    }
    ImGui::Columns(1);
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    ImGui::PopID();
  }

  DrawEntityHeader(shown);
  // A prefab action may have removed the entity.
  if (!EntityAlive(shown)) return;

  ForEachType(InspectorComponents{}, [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    DrawComponent<T>(shown);
  });

  ImGui::Dummy(ImVec2(5.0f, 5.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(5.0f, 5.0f));
  // Built anew every frame from the components the entity has now, so a type that was just added
  // drops out.
  PopupList list("Add Component List");
  DrawAddComponentList(shown, list);
  ImGui::Button("Add Component");
  ItemProbe::Record("Add Component");
  list.DrawItemContext(0);
}

void ImInspector::DrawEntityHeader(u64 entity) {
  const std::string title = std::string(Icons::Info) + " Information";
  const bool open = ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  ItemProbe::Record("Information");
  if (!open) return;
  Zolt::World* world = World();
  ImGui::PushID(title.c_str());
  {
    const PropertyRow row("Disable", true, 100);
    bool disabled = Zolt::World::HasComponent<Zolt::Disabled>(world, entity);
    // The local only carries the new state to the command; the tag's presence is read again in the
    // next frame.
    if (ImGui::Checkbox("##checkbox", &disabled)) PostCommand(std::make_shared<DisableEntityCmd>(entity, disabled));
    ItemProbe::Record("Disable");
  }
  {
    const PropertyRow row("Static", true, 100);
    bool isStatic = Zolt::World::HasComponent<Zolt::Static>(world, entity);
    if (ImGui::Checkbox("##checkbox", &isStatic)) PostCommand(std::make_shared<StaticEntityCmd>(entity, isStatic));
    ItemProbe::Record("Static");
  }
  Zolt::Entity* data = Zolt::World::GetComponent<Zolt::Entity>(world, entity);
  if (data != nullptr) {
    GeneralSettings& general = General();
    {
      const PropertyRow row("Name", true, 100);
      // Edits the component's string directly, so the modified flag has to be set here.
      if (ImGui::InputText("##mystring", &data->Name)) owner->MarkModified();
      ItemProbe::Record("Name");
    }
    {
      const PropertyRow row("Tag", true, 100);
      const std::vector<std::string> tags(general.Tags.begin(), general.Tags.end());
      const bool comboOpen = ImGui::BeginCombo("##Tags", data->Tag.c_str());
      ItemProbe::Record("Tag");
      if (comboOpen) {
        for (const std::string& tag : tags) {
          if (ImGui::Selectable(tag.c_str(), false)) {
            data->Tag = tag;
            owner->MarkModified();
          }
          ItemProbe::Record("Tag/" + tag);
        }
        ImGui::Separator();
        const bool full = general.Tags.size() >= ImSettings::kMaxTags;
        if (ImGui::Selectable("Add new tag", false, full ? ImGuiSelectableFlags_Disabled : 0)) {
          GeneralSettings* settings = &general;
          EditorSystem* editor = owner;
          PostPopUp(PopUpData::StringInput(std::string(Icons::Tag) + " Add new tag", "Enter new name for the tag:",
                                           [settings, editor](std::string name) {
                                             // Checked again because the pop-up is answered later,
                                             // when the list may have filled up. The callback
                                             // holds plain pointers, so the settings and the
                                             // editor must outlive the pop-up.
                                             if (settings->Tags.size() >= ImSettings::kMaxTags) return;
                                             settings->Tags.insert(std::move(name));
                                             editor->MarkModified();
                                           }));
        }
        ItemProbe::Record("Tag/Add new tag");
        ImGui::EndCombo();
      }
    }
    {
      const PropertyRow row("Layer", true, 100);
      // A copy, because the next line may add an entry that must not reach the settings. An entity
      // on layer 7 with no such layer defined gets a temporary entry 7 with an empty name, which
      // is both the preview and a blank row in the list.
      std::map<u8, std::string> layers = general.Layers;
      if (layers.find(data->Layer) == layers.end()) layers[data->Layer] = "";  // an unnamed index
      const std::string preview = layers[data->Layer];
      const bool comboOpen = ImGui::BeginCombo("##Layer", preview.c_str());
      ItemProbe::Record("Layer");
      if (comboOpen) {
        for (const auto& [index, name] : layers) {
          // Layers may share a name or have none, so the index keeps their widget ids apart.
          ImGui::PushID(index);
          if (ImGui::Selectable(name.c_str(), false) && index != data->Layer) {
            data->Layer = index;
            owner->MarkModified();
          }
          ItemProbe::Record("Layer/" + name);
          ImGui::PopID();
        }
        ImGui::Separator();
        // Counts the settings' own layers, not the copy, which may hold the temporary entry.
        const bool full = general.Layers.size() >= ImSettings::kMaxLayers;
        if (ImGui::Selectable("Add new layer", false, full ? ImGuiSelectableFlags_Disabled : 0)) {
          GeneralSettings* settings = &general;
          EditorSystem* editor = owner;
          PostPopUp(PopUpData::StringInput(std::string(Icons::Layers) + " Add new layer",
                                           "Enter new name for the layer:", [settings, editor](std::string name) {
                                             if (settings->Layers.size() >= ImSettings::kMaxLayers) return;
                                             settings->AddLayer(name);
                                             editor->MarkModified();
                                           }));
        }
        ItemProbe::Record("Layer/Add new layer");
        ImGui::EndCombo();
      }
    }
  }
  if (const Zolt::PrefabInstance* instance = Zolt::World::GetComponent<Zolt::PrefabInstance>(world, entity)) {
    // Copied out because the actions below may change or remove the component it is read from.
    const Core::GUID master = instance->Entity;
    const bool select = ImGui::Button("Select");
    ItemProbe::Record("Select");
    ImGui::SameLine();
    const bool revert = ImGui::Button("Revert");
    ItemProbe::Record("Revert");
    ImGui::SameLine();
    const bool apply = ImGui::Button("Apply");
    ItemProbe::Record("Apply");
    ImGui::SameLine();
    const bool detach = ImGui::Button("Detach");
    ItemProbe::Record("Detach");
    // The actions change the world at once; nothing read before them is used after.
    if (select) {
      // Selecting changes no scene data, so this is the one action that doesn't mark the scene
      // modified.
      SelectEntity(master);
    } else if (revert) {
      RevertPrefabInstance(entity);
      owner->MarkModified();
    } else if (apply) {
      ApplyPrefabInstance(entity);
      owner->MarkModified();
    } else if (detach) {
      Zolt::World::RemoveComponent<Zolt::PrefabInstance>(world, entity);
      owner->MarkModified();
    }
  }
  ImGui::PopID();
  ImGui::TextUnformatted("");
}

void ImInspector::DrawAddComponentList(u64 entity, PopupList& list) {
  Zolt::World* world = World();
  ForEachType(InspectorComponents{}, [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    const Zolt::ComponentTypeDescriptor& descriptor = Zolt::DescriptorOf<T>();
    if (descriptor.id == Zolt::kUnregisteredId || Zolt::World::HasComponent<T>(world, entity)) return;
    EditorSystem* editor = owner;
    // Runs when the item is picked, so it captures the id rather than a component pointer and
    // checks again that the entity lives. The scene is marked modified only if the component was
    // really added.
    list.AddSelectable(descriptor.name, [entity, editor] {
      if (!EntityAlive(entity)) return;
      if (Zolt::World::AddComponent<T>(World(), entity)) editor->MarkModified();
    });
  });
}

template <typename T>
void ImInspector::DrawComponent(u64 entity) {
  Zolt::World* world = World();
  const Zolt::ComponentTypeDescriptor& descriptor = Zolt::DescriptorOf<T>();
  if (world == nullptr || descriptor.id == Zolt::kUnregisteredId || !Zolt::World::HasComponent<T>(world, entity)) {
    return;
  }
  T* live = Zolt::World::GetComponent<T>(world, entity);
  if (live == nullptr) return;
  // The widgets work on this copy, so the live component still holds the previous value until
  // WriteLive below.
  rttr::variant working = *live;
  const std::string label = HeaderLabel<T>(descriptor);
  // Widget ids are the entity's own: an edit begun on one entity never ends on another.
  ImGui::PushID(static_cast<const void*>(&descriptor));
  // The pointer overload keeps all 64 bits of the id in a 64-bit build, where the int overload
  // would cut it to 32.
  ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entity)));
  bool keep = true;
  const bool expanded = ImGui::CollapsingHeader(label.c_str(), &keep, ImGuiTreeNodeFlags_DefaultOpen);
  ItemProbe::Record(descriptor.name);
  RecordCloseButton(descriptor.name);
  if (expanded) {
    ImGui::PushID(descriptor.name);
    const PropertyProbeScope scope(descriptor.name);
    bool activated = false;
    bool editCommitted = false;
    // The three results drive the edit: activation takes the snapshot, a change goes to the live
    // component and a commit posts the command. Dragging a number from 1 to 5 stores 1, writes the
    // values between as they come, and ends in a single command from 1 to 5.
    const bool changed = DrawProperty(working, activated, editCommitted, true, false, NoMetadata());
    EditSnapshot<T>& snapshot = SnapshotOf<T>();
    // Has to come before the commit and the write below: a widget that activates and commits in
    // one frame still finds its old value in the live component.
    if (activated) {
      if constexpr (std::is_same_v<T, Script>) ReadScriptFields(*live);
      snapshot.entity = entity;
      snapshot.before = *live;
    }
    if (editCommitted) {
      // A commit on another entity than the one the edit began on posts nothing.
      if (snapshot.before && snapshot.entity == entity) {
        // Taken from the copy, not the live component, which doesn't yet have a change made in
        // this same frame.
        T after = working.get_value<T>();
        if constexpr (std::is_same_v<T, Script>) ReadScriptFields(after);
        PostCommand(std::make_shared<ModifyComponentCmd<T>>(*snapshot.before, after, entity));
      }
      snapshot.before.reset();
    } else if (changed) {
      WriteLive(*live, working.get_value<T>());
    }
    ImGui::PopID();
    ImGui::TextUnformatted("");
  }
  ImGui::PopID();
  ImGui::PopID();
  // Comes last because the command may remove the component, after which the live pointer must not
  // be used.
  if (!keep) PostCommand(std::make_shared<DeleteComponentCmd<T>>(entity));
}

}  // namespace Quor::Editor
