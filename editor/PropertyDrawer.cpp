// The reflection property drawer (see PropertyDrawer.h).
#include "editor/PropertyDrawer.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <rttr/enumeration.h>
#include <rttr/property.h>

#include "core/Math.h"
#include "core/Reflection.h"
#include "editor/ItemProbe.h"
#include "editor/Pickers.h"
#include "editor/Widgets.h"
#include "resources/AssetObj.h"
#include "resources/ResourceHandle.h"
#include "scripting/MonoInstance.h"

namespace Quor::Editor {

namespace {

using Core::Math::Vec2;
using Core::Math::Vec3;
using MonoWrapper::MonoInstance;

// The one path shared by all probe scopes: PropertyProbeScope pushes and pops names, and
// RecordProbeItem reads them from outermost to innermost. It has no lock, so it relies on
// main-thread use.
std::vector<std::string>& ProbePath() {
  static std::vector<std::string> path;
  return path;
}

// The type a value is drawn as: the wrapped type of a wrapper, the pointee of a pointer, the
// most derived registered type of a polymorphic class.
rttr::type TypeOf(const rttr::variant& value) {
  // The order matters because unwrapping can yield a pointer: a std::shared_ptr to T unwraps to
  // T*, which the next step reduces to T. Only then can the class test look up the derived type.
  rttr::type type = value.get_type();
  if (type.is_wrapper()) type = type.get_wrapped_type();
  if (type.is_pointer()) type = type.get_raw_type();
  if (type.is_class()) {
    const rttr::type derived = rttr::instance(value).get_derived_type();
    if (derived.is_valid()) type = derived;
  }
  return type;
}

// The metadata lookup of one property.
MetadataLookup LookupOf(const rttr::property& property) {
  // The property is captured by value, so the lookup stays usable after the loop variable it was
  // made from has moved on.
  return [property](const rttr::variant& key) { return property.get_metadata(key); };
}

bool HasMetadata(const rttr::property& property, Core::METADATA_TYPE key) {
  // Only the key's presence counts, not its value: HIDDEN registered with false still hides the
  // property.
  return property.get_metadata(key).is_valid();
}

std::string LabelOf(const rttr::property& property) {
  const rttr::variant display = property.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME);
  std::string label = display.is_valid() ? display.to_string() : std::string();
  if (label.empty()) label = std::string(property.get_name());
  return label;
}

// A drag of one scalar of ImGui data type `kind` on a copy of the value of type T.
template <typename T>
bool DragValue(rttr::variant& value, ImGuiDataType kind, float speed, const T* min, const T* max, const char* format) {
  // get_value needs the variant to hold exactly T, which DrawValueWidget has established by
  // comparing types. The variant is replaced only on a change, so an idle frame leaves it
  // untouched.
  T copy = value.get_value<T>();
  const bool changed = ImGui::DragScalar("##", kind, &copy, speed, min, max, format);
  if (changed) value = copy;
  return changed;
}

}  // namespace

const MetadataLookup& NoMetadata() {
  static const MetadataLookup none = [](const rttr::variant&) { return rttr::variant(); };
  return none;
}

void TakeItemFlags(bool& activated, bool& editCommitted) {
  // Both tests look at the last drawn item, so this must run before another item is drawn.
  // IsItemDeactivated also reports a release without a change, so a plain click in and out of a
  // text field sets editCommitted.
  if (ImGui::IsItemActivated()) activated = true;
  if (ImGui::IsItemDeactivated()) editCommitted = true;
}

PropertyProbeScope::PropertyProbeScope(std::string_view name) {
  // With the probe off nothing is pushed and m_Pushed stays false, so the destructor pops only
  // what this object added, even if the probe is switched during the scope's life.
  if (!ItemProbe::Enabled()) return;
  ProbePath().emplace_back(name);
  m_Pushed = true;
}

PropertyProbeScope::~PropertyProbeScope() {
  if (m_Pushed && !ProbePath().empty()) ProbePath().pop_back();
}

void RecordProbeItem(std::string_view leaf) {
  if (!ItemProbe::Enabled()) return;
  std::string label;
  for (const std::string& part : ProbePath()) {
    if (!label.empty()) label += '/';
    label += part;
  }
  if (!leaf.empty()) {
    if (!label.empty()) label += '/';
    label += leaf;
  }
  ItemProbe::Record(label);
}

bool IsDirectWidgetType(const rttr::type& type) {
  // The table is built once and compared by exact type. A type added here also needs a branch in
  // DrawValueWidget, or DrawProperty would route it there and nothing would be drawn; MonoInstance
  // is the exception, since DrawProperty handles it first.
  static const rttr::type kTypes[] = {
      rttr::type::get<MonoInstance>(), rttr::type::get<Vec2>(),          rttr::type::get<Vec3>(),
      rttr::type::get<std::string>(),  rttr::type::get<Color3>(),        rttr::type::get<Color4>(),
      rttr::type::get<AssetObj>(),     rttr::type::get<ResourceHandle>(), rttr::type::get<u32>(),
      rttr::type::get<u64>(),          rttr::type::get<double>(),        rttr::type::get<float>(),
      rttr::type::get<bool>(),         rttr::type::get<u16>(),           rttr::type::get<i32>(),
  };
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool DrawValueWidget(rttr::variant& value, bool& activated, bool& editCommitted, const rttr::type& type) {
  if (type == rttr::type::get<AssetObj>()) {
    const AssetObj field = value.get_value<AssetObj>();
    std::string label = "None (" + field.type + ")";
    MakeAssetObjLabel(label, field);
    return DrawAssetObjPicker(value, field, label, activated, editCommitted);
  }
  if (type == rttr::type::get<ResourceHandle>()) {
    const ResourceHandle field = value.get_value<ResourceHandle>();
    return DrawResourceHandlePicker(value, field, MakeResourceHandleLabel(field), activated, editCommitted);
  }
  bool changed = false;
  if (type == rttr::type::get<Vec3>()) {
    Vec3 v = value.get_value<Vec3>();
    // The drag walks consecutive floats from x, so Vec3 must keep its three floats side by side in
    // order. Equal bounds of 0 mean no clamping in ImGui, and at speed 0.05 a drag of 20 pixels
    // adds about 1.0.
    changed = ImGui::DragFloat3("##", &v.x, 0.05f, 0.0f, 0.0f, "%.2f");
    if (changed) value = v;
  } else if (type == rttr::type::get<Vec2>()) {
    Vec2 v = value.get_value<Vec2>();
    changed = ImGui::DragFloat2("##", &v.x, 0.05f, 0.0f, 0.0f, "%.2f");
    if (changed) value = v;
  } else if (type == rttr::type::get<std::string>()) {
    std::string text = value.get_value<std::string>();
    changed = ImGui::InputText("##mystring", &text);
    if (changed) value = text;
  } else if (type == rttr::type::get<Color3>()) {
    Color3 c = value.get_value<Color3>();
    changed = ImGui::ColorEdit3("##", &c.r);
    if (changed) value = c;
  } else if (type == rttr::type::get<Color4>()) {
    Color4 c = value.get_value<Color4>();
    changed = ImGui::ColorEdit4("##", &c.r);
    if (changed) value = c;
  } else if (type == rttr::type::get<u16>()) {
    changed = DragValue<u16>(value, ImGuiDataType_U16, 1.0f, nullptr, nullptr, nullptr);
  } else if (type == rttr::type::get<u32>()) {
    // Bounds spanning the whole type turn on ImGui's clamping, so dragging down from 3 stops at 0
    // instead of wrapping to a huge value.
    static const u32 kMin = 0;
    static const u32 kMax = std::numeric_limits<u32>::max();
    changed = DragValue<u32>(value, ImGuiDataType_U32, 1.0f, &kMin, &kMax, "%u");
  } else if (type == rttr::type::get<u64>()) {
    static const u64 kMin = 0;
    static const u64 kMax = std::numeric_limits<u64>::max();
    changed = DragValue<u64>(value, ImGuiDataType_U64, 1.0f, &kMin, &kMax, "%llu");
  } else if (type == rttr::type::get<i32>()) {
    changed = DragValue<i32>(value, ImGuiDataType_S32, 1.0f, nullptr, nullptr, "%d");
  } else if (type == rttr::type::get<float>()) {
    changed = DragValue<float>(value, ImGuiDataType_Float, 0.01f, nullptr, nullptr, "%.3f");
  } else if (type == rttr::type::get<double>()) {
    changed = DragValue<double>(value, ImGuiDataType_Double, 0.01f, nullptr, nullptr, "%.3f");
  } else if (type == rttr::type::get<bool>()) {
    bool b = value.get_value<bool>();
    changed = ImGui::Checkbox("##", &b);
    if (changed) value = b;
  } else {
    // Returns before the tail, because with no widget drawn the last item would be an earlier,
    // unrelated one and its state would leak into the flags.
    return false;
  }
  RecordProbeItem();
  TakeItemFlags(activated, editCommitted);
  return changed;
}

bool DrawProperty(rttr::variant& value, bool& activated, bool& editCommitted, bool twoColumn, bool readOnly,
                  const MetadataLookup& metadataOf) {
  if (!value.is_valid()) return false;
  const rttr::type type = TypeOf(value);
  if (IsDirectWidgetType(type)) {
    if (type == rttr::type::get<MonoInstance>()) {
      if (!twoColumn) ImGui::NewLine();
      if (value.get_type() != type) return false;  // held through a wrapper: nothing to edit
      const MonoInstance& instance = value.get_value<MonoInstance>();
      if (!instance.IsValid()) return false;
      // Script edits go straight into the managed object, not into the variant. The result is true
      // whenever the class is found, so callers see a change on each frame it is drawn.
      return DrawScriptFields(instance.object, instance.className, activated, editCommitted, twoColumn);
    }
    if (value.get_type() != type) {
      // A wrapped direct value: shown, not edited (the wrapper is not written through).
      rttr::variant copy = value.extract_wrapped_value();
      const DisabledScope disabled(true);
      DrawValueWidget(copy, activated, editCommitted, type);
      return false;
    }
    // The scope object needs a name: it stays in force until the function returns, after the
    // widget is drawn.
    const DisabledScope disabled(readOnly);
    return DrawValueWidget(value, activated, editCommitted, type);
  }
  const auto properties = type.get_properties();
  if (properties.empty()) {
    if (type.is_enumeration()) return DrawEnumeration(value, activated, editCommitted, type.get_enumeration(), readOnly);
    return false;
  }
  (void)metadataOf;  // handed on only through the properties' own lookups below
  // The instance refers to the object inside the variant, so set_value further down changes the
  // caller's value and not a copy.
  rttr::instance object(value);
  bool changed = false;
  for (const rttr::property& property : properties) {
    if (HasMetadata(property, Core::METADATA_TYPE::HIDDEN)) continue;
    // Reads the property into a separate variant. The widget edits that, and set_value stores it
    // back, so a change deep in nested classes travels up one level at a time: each DrawProperty
    // returns true and its caller stores its own part.
    rttr::variant v = property.get_value(object);
    if (!v.is_valid()) continue;
    const bool noSetter = property.is_readonly();
    const bool inspectorReadOnly = HasMetadata(property, Core::METADATA_TYPE::READ_ONLY) || noSetter;
    const bool seq = v.is_sequential_container();
    const bool assoc = !seq && v.is_associative_container();
    const bool isEnum = property.is_enumeration();
    // Containers count as nested too: a std::vector of floats is no direct-widget type, so its
    // rows go under a tree node, while a single float or an enumeration is drawn without one.
    const bool nested = !(IsDirectWidgetType(TypeOf(v)) || isEnum);
    const std::string label = LabelOf(property);
    const MetadataLookup lookup = LookupOf(property);
    const PropertyRow row(label, twoColumn, 100);
    const PropertyProbeScope scope(label);
    bool c = false;
    bool open = true;
    if (nested) {
      ImGui::AlignTextToFramePadding();
      open = ImGui::TreeNode("show more");
      RecordProbeItem("show more");
    }
    if (open) {
      if (seq) {
        c = DrawSequentialContainer(v, activated, editCommitted, inspectorReadOnly, lookup);
      } else if (assoc) {
        c = DrawAssociativeContainer(v, activated, editCommitted, inspectorReadOnly, lookup);
      } else if (isEnum) {
        c = DrawEnumeration(v, activated, editCommitted, property.get_enumeration(), inspectorReadOnly);
      } else {
        c = DrawProperty(v, activated, editCommitted, twoColumn, inspectorReadOnly, lookup);
      }
      if (nested) ImGui::TreePop();
    }
    if (c && !noSetter) {
      property.set_value(object, v);
      changed = true;
    }
  }
  return changed;
}

bool DrawPropertyElement(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                         const MetadataLookup& metadataOf) {
  return DrawProperty(value, activated, editCommitted, true, readOnly, metadataOf);
}

bool DrawSequentialContainer(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                             const MetadataLookup& metadataOf) {
  rttr::variant_sequential_view view = value.create_sequential_view();
  if (!view.is_valid()) return false;
  bool changed = false;
  if (view.is_dynamic()) {
    const PropertyRow row("Size", true, 100);
    // Capped before the narrowing cast, so a very large size cannot overflow i32. A list of 12000
    // shows 10000 here but keeps its elements until the field is edited.
    const i32 size = static_cast<i32>(std::min<std::size_t>(view.get_size(), static_cast<std::size_t>(kMaxSequenceSize)));
    if (readOnly) {
      ImGui::AlignTextToFramePadding();
      ImGui::Text("%d", static_cast<int>(view.get_size()));
    } else {
      int edited = size;
      const bool typed = ImGui::InputInt("##", &edited, 1, 100);
      RecordProbeItem("Size");
      TakeItemFlags(activated, editCommitted);
      if (typed) {
        // Typed sizes are forced into range: -5 becomes 0 and 20000 becomes 10000. A result equal
        // to the current size leaves the list alone.
        const std::size_t n = static_cast<std::size_t>(std::clamp(edited, 0, kMaxSequenceSize));
        // Resizing keeps the elements below the new size; the rest are default values.
        if (n != view.get_size()) changed = view.set_size(n);
      }
    }
  }
  // Read again after the possible resize, so added elements are drawn in the same frame and
  // removed ones are not touched.
  const std::size_t n = view.get_size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string header = "Element " + std::to_string(i);
    // Widgets inside elements share labels such as ##, so the index on the ID stack keeps their
    // ImGui IDs apart.
    ImGui::PushID(static_cast<int>(i));
    const bool open = ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    const PropertyProbeScope scope(header);
    RecordProbeItem();
    if (open) {
      // The view yields a wrapped reference, which DrawProperty would show disabled. Extracting
      // gives a plain copy that can be edited, and set_value puts it back.
      rttr::variant element = view.get_value(i).extract_wrapped_value();
      if (DrawPropertyElement(element, activated, editCommitted, readOnly, metadataOf)) {
        if (view.set_value(i, element)) changed = true;
      }
    }
    ImGui::PopID();
  }
  return changed;
}

bool DrawAssociativeContainer(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                              const MetadataLookup& metadataOf) {
  rttr::variant_associative_view view = value.create_associative_view();
  if (!view.is_valid()) return false;
  std::vector<std::pair<rttr::variant, rttr::variant>> edits;
  for (const auto& item : view) {
    rttr::variant key = item.first.extract_wrapped_value();
    const std::string label = key.to_string();
    const PropertyRow row(label, true, 100);
    const PropertyProbeScope scope(label);
    if (view.is_key_only_type()) {
      ImGui::TextUnformatted(label.c_str());
      continue;
    }
    rttr::variant element = item.second.extract_wrapped_value();
    const std::string typeName(TypeOf(element).get_name());
    ImGui::TextUnformatted(typeName.c_str());
    if (DrawPropertyElement(element, activated, editCommitted, readOnly, metadataOf) && !readOnly) {
      edits.emplace_back(std::move(key), std::move(element));
    }
  }
  // Stored after the walk: the map's iterators stay valid while it is drawn.
  bool changed = false;
  for (auto& [key, element] : edits) {
    // insert does not replace the value of an existing key, so the old pair must go first. For key
    // 3 edited from 1 to 2, inserting alone would fail and leave 1.
    view.erase(key);
    if (view.insert(key, element).second) changed = true;
  }
  return changed;
}

bool DrawEnumeration(rttr::variant& value, bool& activated, bool& editCommitted, const rttr::enumeration& enumeration,
                     bool readOnly) {
  if (!enumeration.is_valid()) return false;
  std::vector<std::string> names;
  std::vector<rttr::variant> values;
  for (const rttr::string_view& name : enumeration.get_names()) {
    names.emplace_back(name);
    values.push_back(enumeration.name_to_value(name));
  }
  // The stored value's place among the registered values: never an index past the names.
  int index = -1;
  // Matches by value, not by position: with registered values 1, 2 and 4, a stored 4 gives index
  // 2. For duplicate values the first name wins.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == value) {
      index = static_cast<int>(i);
      break;
    }
  }
  bool ok = false;
  const long long number = value.convert<long long>(&ok);
  const std::string preview = index >= 0 ? names[static_cast<std::size_t>(index)] : (ok ? std::to_string(number) : "");
  if (readOnly) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(preview.c_str());
    RecordProbeItem();
    return false;
  }
  bool changed = false;
  const bool open = ImGui::BeginCombo("##", preview.c_str(), ImGuiComboFlags_HeightLargest);
  // Taken before the list is drawn, since each Selectable becomes the last item and the box's
  // hover state could no longer be asked for.
  const bool hovered = ImGui::IsItemHovered();
  RecordProbeItem();
  if (open) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const bool selected = static_cast<int>(i) == index;
      if (ImGui::Selectable(names[i].c_str(), selected) && !selected) {
        changed = !(values[i] == value);
        value = values[i];
      }
      RecordProbeItem(names[i]);
    }
    ImGui::EndCombo();
  }
  // A selection changes the value at once, so the caller needs its snapshot beforehand; the hover
  // reported while the pointer is on the box provides it.
  if (hovered) activated = true;
  if (changed) editCommitted = true;
  return changed;
}

}  // namespace Quor::Editor
