// The C# calls of the five UI classes (scripting/cs/UI.cs): UIText, UIElement, UIButton,
// UICheckbox and UISlider, 50 in all. UI lies above scripting, so it installs them itself
// (InstallUIScriptCalls, called by the engine's InstallScriptCalls).
//
// Each call reads or writes one field of the wrapper's component, found by the entity id at
// every call. Writers set the component's IsDirty byte (so the UI system carries the change into
// its render records), except SetIsPressed_Internal and SetValue_Internal, whose fields the UI
// system writes itself from the mouse. GetColor_Internal gives a live view of the colour whose
// writes set IsDirty too. SetFont_Internal and SetDiffuseMap_Internal fill a handle of the
// slot's kind from the GUID and copy it in, so the component holds one count on the new
// resource. The null wrapper, a gone entity or component give the zero value (a fresh object for
// an object result) and change nothing.
#pragma once

namespace Quor {

// Installs the five registration functions below with the scripting host.
void InstallUIScriptCalls();
// Register each class's calls in their order.
void RegisterUITextScriptCalls();
void RegisterUIElementScriptCalls();
void RegisterUIButtonScriptCalls();
void RegisterUICheckboxScriptCalls();
void RegisterUISliderScriptCalls();

}  // namespace Quor
