// The UI classes' C# calls. The calls shared by the five classes (IsActive, Color) and by the
// three pointer classes (IsHovered) are templates over the component type.
#include "ui/UIScriptCalls.h"

#include <cstdint>
#include <limits>
#include <string>

#include <mono/metadata/object.h>

#include "ecs/TypeTable.h"
#include "graphics/RenderEnums.h"
#include "resources/ResourceHandle.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"
#include "scripting/api/LiveViews.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor {

namespace {

// Lets C# scripts read and write the UI components through plain functions bound as Mono internal
// calls. A script passes a pointer-sized handle whose bits are the entity id, not an address to
// follow. Each call resolves it afresh to a component pointer, uses that pointer only within the
// call, and falls back to a zero value or does nothing when it is null. Lasting settings go
// through the component's setters, while runtime flags are written directly. The registration
// functions at the end tie each function to a C# class and method name, and InstallUIScriptCalls
// hands them to the scripting host.
u64 EntityOf(void* handle) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(handle)); }

// Byte offset of `field` inside `component`.
template <typename C, typename F>
std::size_t OffsetOf(const C& component, const F& field) {
  // The difference is taken in bytes, so `field` must lie inside `component` itself, not in
  // storage it points to. For UISlider, IsDirty gives 1.
  return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&field) -
                                  reinterpret_cast<const unsigned char*>(&component));
}

// A handle of the slot `extension` filled from `guid` (0: empty, without a look-up; a GUID of
// another kind of resource is refused by the slot and kept without a reference).
ResourceHandle SlotHandle(const char* extension, u64 guid) {
  // The extension comes first because the slot checks the GUID against it. Callers pass the result
  // straight to a setter that copies it; the temporary then dies at the end of the statement and
  // drops its own reference.
  ResourceHandle handle{std::string(extension)};
  handle.SetGUID(guid);
  return handle;
}

// ---- Shared by the five classes -----------------------------------------------------------

template <typename T>
bool GetIsActive(void* handle) {
  // The null test comes first, so a missing component reads as inactive, the same answer as a
  // component that is switched off.
  const T* c = ResolveHandle<T>(handle, "GetIsActive_Internal");
  return c != nullptr && c->IsActive;
}

template <typename T>
void SetIsActive(void* handle, bool value) {
  // Goes through the setter rather than the field so that IsDirty is set with it.
  if (T* c = ResolveHandle<T>(handle, "SetIsActive_Internal")) c->SetIsActive(value);
}

template <typename T>
MonoObject* GetColor(void* handle) {
  const T* c = ResolveHandle<T>(handle, "GetColor_Internal");
  // Without a component there is nothing to view, so the script gets a fresh Color with no live
  // view attached.
  if (c == nullptr) return MonoWrapper::MakeObject("Color");
  // The view is described by entity, type hash and offsets instead of an address, since a
  // component's row can be relocated while the script still holds the colour. The 4 is the number
  // of colour components. The last argument locates IsDirty, because writes through the view do
  // not pass through SetColor.
  const std::uintptr_t view = MakeLiveView(EntityOf(handle), Zolt::kTypeTable[Zolt::TypeRow<T>::value].hash,
                                           OffsetOf(*c, c->Color), 4, static_cast<i32>(OffsetOf(*c, c->IsDirty)));
  // The object receives both the present colour and the view, so later writes to it reach the
  // component.
  return MonoWrapper::MakeColor(c->Color, view);
}

template <typename T>
void SetColor(void* handle, MonoObject* color) {
  T* c = ResolveHandle<T>(handle, "SetColor_Internal");
  Color4 value{};
  // The order matters: the object is read only for an existing component, and SetColor runs only
  // if the read succeeded. Otherwise the zeroed `value` would overwrite the colour.
  if (c != nullptr && MonoWrapper::ReadColor(color, value)) c->SetColor(value);
}

// ---- UIButton, UICheckbox, UISlider -------------------------------------------------------

template <typename T>
bool GetIsHovered(void* handle) {
  const T* c = ResolveHandle<T>(handle, "GetIsHovered_Internal");
  return c != nullptr && c->IsHovered;
}

template <typename T>
void SetIsHovered(void* handle, bool value) {
  if (T* c = ResolveHandle<T>(handle, "SetIsHovered_Internal")) {
    // The flag is written directly, so IsDirty has to be set by hand here.
    c->IsDirty = true;
    c->IsHovered = value;
  }
}

// ---- UIText --------------------------------------------------------------------------------

void SetText(void* handle, MonoString* text) {
  // The managed string is converted only once the component has been found.
  if (UIText* c = ResolveHandle<UIText>(handle, "SetText_Internal")) c->SetText(MonoWrapper::ToStdString(text));
}

MonoString* GetText(void* handle) {
  const UIText* c = ResolveHandle<UIText>(handle, "GetText_Internal");
  // A missing component gives an empty string, so scripts cannot tell it from a text that is
  // empty.
  return MonoWrapper::NewString(c != nullptr ? c->Text : std::string());
}

void SetFont(void* handle, u64 guid) {
  // A GUID of 0 passes an empty handle on and so clears the font.
  if (UIText* c = ResolveHandle<UIText>(handle, "SetFont_Internal")) c->SetFont(SlotHandle(".ttf", guid));
}

MonoObject* GetFont(void* handle) {
  const UIText* c = ResolveHandle<UIText>(handle, "GetFont_Internal");
  // Only the GUID crosses to the script, not the handle, so the component's reference is not
  // shared.
  return MonoWrapper::MakeGameObj(c != nullptr ? c->Font.GetGUID() : 0);
}

// The size is unsigned: a negative one is stored as 0, and one beyond the int range reads as
// the largest int.
void SetFontSize(void* handle, i32 size) {
  // The test must precede the cast: -5 is stored as 0, whereas casting it directly would give
  // 4294967291.
  if (UIText* c = ResolveHandle<UIText>(handle, "SetFontSize_Internal")) c->SetFontSize(size < 0 ? 0u : static_cast<u32>(size));
}

i32 GetFontSize(void* handle) {
  const UIText* c = ResolveHandle<UIText>(handle, "GetFontSize_Internal");
  if (c == nullptr) return 0;
  // A FontSize of 3000000000 reads as 2147483647; a plain cast would turn it negative. The limit
  // is cast to u32 so that both sides compare as unsigned.
  return c->FontSize > static_cast<u32>(std::numeric_limits<i32>::max()) ? std::numeric_limits<i32>::max()
                                                                         : static_cast<i32>(c->FontSize);
}

// ---- UIElement -----------------------------------------------------------------------------

void SetDiffuseMap(void* handle, u64 guid) {
  // Differs from SetFont only in the slot's kind, ".tex"; 0 likewise clears the image.
  if (UIElement* c = ResolveHandle<UIElement>(handle, "SetDiffuseMap_Internal")) c->SetDiffuse(SlotHandle(".tex", guid));
}

MonoObject* GetDiffuseMap(void* handle) {
  const UIElement* c = ResolveHandle<UIElement>(handle, "GetDiffuseMap_Internal");
  return MonoWrapper::MakeGameObj(c != nullptr ? c->Diffuse.GetGUID() : 0);
}

// Any value is stored; the renderer draws modes it does not know as COLOR.
void SetRenderMode(void* handle, i32 mode) {
  if (UIElement* c = ResolveHandle<UIElement>(handle, "SetRenderMode_Internal")) {
    // The cast does no range check, so the script's number is passed on unchanged.
    c->SetRenderMode(static_cast<Vantor::RenderMode>(mode));
  }
}

i32 GetRenderMode(void* handle) {
  const UIElement* c = ResolveHandle<UIElement>(handle, "GetRenderMode_Internal");
  // 0 stands for a missing component as well as for the mode numbered 0.
  return c != nullptr ? static_cast<i32>(c->RenderMode) : 0;
}

// ---- UIButton ------------------------------------------------------------------------------

bool GetIsPressed(void* handle) {
  const UIButton* c = ResolveHandle<UIButton>(handle, "GetIsPressed_Internal");
  return c != nullptr && c->IsPressed;
}

// A runtime flag the UI system writes each frame: IsDirty is left as it is.
void SetIsPressed(void* handle, bool value) {
  // Written without a setter, unlike IsChecked below, which is a saved setting.
  if (UIButton* c = ResolveHandle<UIButton>(handle, "SetIsPressed_Internal")) c->IsPressed = value;
}

// ---- UICheckbox ----------------------------------------------------------------------------

bool GetIsChecked(void* handle) {
  const UICheckbox* c = ResolveHandle<UICheckbox>(handle, "GetIsChecked_Internal");
  return c != nullptr && c->IsChecked;
}

void SetIsChecked(void* handle, bool value) {
  // The setter marks the component dirty, so a change made by a script reaches the render records
  // like one made in the inspector.
  if (UICheckbox* c = ResolveHandle<UICheckbox>(handle, "SetIsChecked_Internal")) c->SetIsChecked(value);
}

// ---- UISlider ------------------------------------------------------------------------------

bool GetIsHandle(void* handle) {
  const UISlider* c = ResolveHandle<UISlider>(handle, "GetIsHandle_Internal");
  return c != nullptr && c->isHandle;
}

void SetIsHandle(void* handle, bool value) {
  // Switches the part between bar and handle; a bar does not answer the mouse.
  if (UISlider* c = ResolveHandle<UISlider>(handle, "SetIsHandle_Internal")) c->SetIsHandle(value);
}

bool GetIsUsing(void* handle) {
  const UISlider* c = ResolveHandle<UISlider>(handle, "GetIsUsing_Internal");
  return c != nullptr && c->IsUsing;
}

void SetIsUsing(void* handle, bool value) {
  if (UISlider* c = ResolveHandle<UISlider>(handle, "SetIsUsing_Internal")) {
    // UISlider has no setter for IsUsing, hence the explicit IsDirty. The drag-start positions are
    // not touched here.
    c->IsDirty = true;
    c->IsUsing = value;
  }
}

f32 GetMinValue(void* handle) {
  const UISlider* c = ResolveHandle<UISlider>(handle, "GetMinValue_Internal");
  return c != nullptr ? c->Min : 0.0f;
}

void SetMinValue(void* handle, f32 value) {
  // Stores the bound alone: with Value at 0.2, raising Min to 0.5 leaves Value at 0.2.
  if (UISlider* c = ResolveHandle<UISlider>(handle, "SetMinValue_Internal")) c->SetMin(value);
}

f32 GetMaxValue(void* handle) {
  const UISlider* c = ResolveHandle<UISlider>(handle, "GetMaxValue_Internal");
  // A missing slider gives 0 here, not the default of 1, so its Min and Max are equal and a script
  // dividing by the range must allow for that.
  return c != nullptr ? c->Max : 0.0f;
}

void SetMaxValue(void* handle, f32 value) {
  if (UISlider* c = ResolveHandle<UISlider>(handle, "SetMaxValue_Internal")) c->SetMax(value);
}

f32 GetValue(void* handle) {
  const UISlider* c = ResolveHandle<UISlider>(handle, "GetValue_Internal");
  return c != nullptr ? c->Value : 0.0f;
}

// Written by the UI system while the handle is dragged: IsDirty is left as it is.
void SetValue(void* handle, f32 value) {
  // The number is stored as given, without comparing it with Min and Max.
  if (UISlider* c = ResolveHandle<UISlider>(handle, "SetValue_Internal")) c->Value = value;
}

}  // namespace

// The name strings must match the C# declarations exactly, and each function's parameters must
// match too, as Mono does not check an internal call's signature. The class name keeps equal
// method names such as "SetColor_Internal" apart.
void RegisterUITextScriptCalls() {
  constexpr const char* kClass = "UIText";
  AddInternalCall<&SetIsActive<UIText>>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetIsActive<UIText>>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetText>("SetText_Internal", kClass);
  AddInternalCall<&GetText>("GetText_Internal", kClass);
  AddInternalCall<&SetColor<UIText>>("SetColor_Internal", kClass);
  AddInternalCall<&GetColor<UIText>>("GetColor_Internal", kClass);
  AddInternalCall<&SetFont>("SetFont_Internal", kClass);
  AddInternalCall<&GetFont>("GetFont_Internal", kClass);
  AddInternalCall<&SetFontSize>("SetFontSize_Internal", kClass);
  AddInternalCall<&GetFontSize>("GetFontSize_Internal", kClass);
}

// The shared templates are instantiated for UIElement here; naming another component type would
// still compile but would resolve the handle to the wrong component.
void RegisterUIElementScriptCalls() {
  constexpr const char* kClass = "UIElement";
  AddInternalCall<&SetIsActive<UIElement>>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetIsActive<UIElement>>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetDiffuseMap>("SetDiffuseMap_Internal", kClass);
  AddInternalCall<&GetDiffuseMap>("GetDiffuseMap_Internal", kClass);
  AddInternalCall<&SetRenderMode>("SetRenderMode_Internal", kClass);
  AddInternalCall<&GetRenderMode>("GetRenderMode_Internal", kClass);
  AddInternalCall<&SetColor<UIElement>>("SetColor_Internal", kClass);
  AddInternalCall<&GetColor<UIElement>>("GetColor_Internal", kClass);
}

void RegisterUIButtonScriptCalls() {
  constexpr const char* kClass = "UIButton";
  AddInternalCall<&GetIsActive<UIButton>>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetIsActive<UIButton>>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetIsPressed>("GetIsPressed_Internal", kClass);
  AddInternalCall<&SetIsPressed>("SetIsPressed_Internal", kClass);
  AddInternalCall<&GetColor<UIButton>>("GetColor_Internal", kClass);
  AddInternalCall<&SetColor<UIButton>>("SetColor_Internal", kClass);
  AddInternalCall<&GetIsHovered<UIButton>>("GetIsHovered_Internal", kClass);
  AddInternalCall<&SetIsHovered<UIButton>>("SetIsHovered_Internal", kClass);
}

void RegisterUICheckboxScriptCalls() {
  constexpr const char* kClass = "UICheckbox";
  AddInternalCall<&GetIsActive<UICheckbox>>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetIsActive<UICheckbox>>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetIsChecked>("GetIsChecked_Internal", kClass);
  AddInternalCall<&SetIsChecked>("SetIsChecked_Internal", kClass);
  AddInternalCall<&GetColor<UICheckbox>>("GetColor_Internal", kClass);
  AddInternalCall<&SetColor<UICheckbox>>("SetColor_Internal", kClass);
  AddInternalCall<&GetIsHovered<UICheckbox>>("GetIsHovered_Internal", kClass);
  AddInternalCall<&SetIsHovered<UICheckbox>>("SetIsHovered_Internal", kClass);
}

// The longest list, 16 calls, since range, value, role and drag state each have a getter and a
// setter.
void RegisterUISliderScriptCalls() {
  constexpr const char* kClass = "UISlider";
  AddInternalCall<&GetIsActive<UISlider>>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetIsActive<UISlider>>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetColor<UISlider>>("GetColor_Internal", kClass);
  AddInternalCall<&SetColor<UISlider>>("SetColor_Internal", kClass);
  AddInternalCall<&GetIsHandle>("GetIsHandle_Internal", kClass);
  AddInternalCall<&SetIsHandle>("SetIsHandle_Internal", kClass);
  AddInternalCall<&GetIsUsing>("GetIsUsing_Internal", kClass);
  AddInternalCall<&SetIsUsing>("SetIsUsing_Internal", kClass);
  AddInternalCall<&GetIsHovered<UISlider>>("GetIsHovered_Internal", kClass);
  AddInternalCall<&SetIsHovered<UISlider>>("SetIsHovered_Internal", kClass);
  AddInternalCall<&GetMinValue>("GetMinValue_Internal", kClass);
  AddInternalCall<&SetMinValue>("SetMinValue_Internal", kClass);
  AddInternalCall<&GetMaxValue>("GetMaxValue_Internal", kClass);
  AddInternalCall<&SetMaxValue>("SetMaxValue_Internal", kClass);
  AddInternalCall<&GetValue>("GetValue_Internal", kClass);
  AddInternalCall<&SetValue>("SetValue_Internal", kClass);
}

// Passes function pointers and calls none of them itself. All five have the same signature, so the
// compiler would accept a function paired with the wrong class; each pair has to be kept matched
// by hand.
void InstallUIScriptCalls() {
  InstallClassRegistration(ScriptClassRegistration::UIText, &RegisterUITextScriptCalls);
  InstallClassRegistration(ScriptClassRegistration::UIElement, &RegisterUIElementScriptCalls);
  InstallClassRegistration(ScriptClassRegistration::UIButton, &RegisterUIButtonScriptCalls);
  InstallClassRegistration(ScriptClassRegistration::UICheckbox, &RegisterUICheckboxScriptCalls);
  InstallClassRegistration(ScriptClassRegistration::UISlider, &RegisterUISliderScriptCalls);
}

}  // namespace Quor
