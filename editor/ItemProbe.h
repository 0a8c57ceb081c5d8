// Quor::Editor::ItemProbe: where the editor's own widgets were drawn, for tests that click them.
// Debian's ImGui has no test-engine hooks, so the menu items, menus, dock tabs and tree nodes of
// the editor record their rectangles here, under a label, while the probe is on. Off (the
// program's case) each record is one test of a flag. Main thread only.
#pragma once
#include <string_view>

#include <imgui.h>

namespace Quor::Editor::ItemProbe {

// Turns recording on or off (off also forgets every rectangle).
void Enable(bool on);
// Whether it records.
bool Enabled();
// Records the last drawn item's rectangle under `label` (a later record of the label wins).
void Record(std::string_view label);
// Records a rectangle under `label`.
void RecordRect(std::string_view label, ImVec2 min, ImVec2 max);
// The rectangle last recorded under `label`; false when there is none.
bool Find(std::string_view label, ImVec2* min, ImVec2* max);
// The centre of that rectangle, or (-1, -1) when there is none.
ImVec2 Centre(std::string_view label);
// Forgets every rectangle.
void Clear();

}  // namespace Quor::Editor::ItemProbe
