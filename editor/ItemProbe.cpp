// The item probe's rectangles.
#include "editor/ItemProbe.h"

#include <string>
#include <unordered_map>

namespace Quor::Editor::ItemProbe {

namespace {

struct Probe {
  bool on = false;
  std::unordered_map<std::string, std::pair<ImVec2, ImVec2>> rects;
};

Probe& State() {
  static Probe probe;
  return probe;
}

}  // namespace

void Enable(bool on) {
  State().on = on;
  if (!on) State().rects.clear();
}

bool Enabled() { return State().on; }

void Record(std::string_view label) {
  if (!State().on || ImGui::GetCurrentContext() == nullptr) return;
  RecordRect(label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void RecordRect(std::string_view label, ImVec2 min, ImVec2 max) {
  if (!State().on) return;
  State().rects[std::string(label)] = {min, max};
}

bool Find(std::string_view label, ImVec2* min, ImVec2* max) {
  const auto found = State().rects.find(std::string(label));
  if (found == State().rects.end()) return false;
  if (min != nullptr) *min = found->second.first;
  if (max != nullptr) *max = found->second.second;
  return true;
}

ImVec2 Centre(std::string_view label) {
  ImVec2 min;
  ImVec2 max;
  if (!Find(label, &min, &max)) return ImVec2(-1.0f, -1.0f);
  return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

void Clear() { State().rects.clear(); }

}  // namespace Quor::Editor::ItemProbe
