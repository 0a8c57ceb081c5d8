// The drag-and-drop payloads.
#include "editor/Payloads.h"

#include <algorithm>
#include <cstring>

#include <imgui.h>

namespace Quor::Editor {

namespace {

// Packs a type text and a GUID into fixed-size structs that ImGui can carry as raw bytes, and
// reads them back on the drop side. A sender builds a struct with Make and hands it to a Set
// function. An Accept function first peeks at the running drag and checks its name, size and text
// before it accepts, so ImGui draws no highlight for a mismatch. The caller's output is written
// only on delivery.
void CopyText(std::string_view text, char (&to)[kPayloadTextBytes + 1]) {
  const std::size_t n = std::min<std::size_t>(text.size(), kPayloadTextBytes);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

std::string_view TextOf(const char (&text)[kPayloadTextBytes + 1]) {
  // The view points into the array, so it must not outlive the payload struct. The scan stops
  // after 31 bytes even if it meets no zero.
  return std::string_view(text, strnlen(text, kPayloadTextBytes));
}

}  // namespace

AssetPayloadData AssetPayloadData::Make(std::string_view type, u64 guid) {
  AssetPayloadData data;
  CopyText(type, data.type);
  data.guid = guid;
  return data;
}

std::string_view AssetPayloadData::Type() const { return TextOf(type); }

ResourcePayloadData ResourcePayloadData::Make(std::string_view extension, u64 guid) {
  ResourcePayloadData data;
  CopyText(extension, data.extension);
  data.guid = guid;
  return data;
}

std::string_view ResourcePayloadData::Extension() const { return TextOf(extension); }

void SetAssetPayload(const AssetPayloadData& data) { ImGui::SetDragDropPayload(kAssetPayload, &data, sizeof data); }

void SetResourcePayload(const ResourcePayloadData& data) {
  ImGui::SetDragDropPayload(kResourcePayload, &data, sizeof data);
}

bool AcceptAssetPayload(std::string_view type, AssetPayloadData* out) {
  const ImGuiPayload* peek = ImGui::GetDragDropPayload();
  // Both structs have the same layout and size, so the payload name tells them apart; the size
  // check guards the fixed-size copy below.
  if (peek == nullptr || !peek->IsDataType(kAssetPayload) || peek->DataSize != static_cast<int>(sizeof(AssetPayloadData))) {
    return false;
  }
  AssetPayloadData data;
  std::memcpy(&data, peek->Data, sizeof data);
  if (data.Type() != type) return false;
  const ImGuiPayload* delivered = ImGui::AcceptDragDropPayload(kAssetPayload);
  if (delivered == nullptr || !delivered->IsDelivery()) return false;
  if (out != nullptr) *out = data;
  return true;
}

bool AcceptResourcePayload(std::string_view extension, ResourcePayloadData* out) {
  const ImGuiPayload* peek = ImGui::GetDragDropPayload();
  if (peek == nullptr || !peek->IsDataType(kResourcePayload) ||
      peek->DataSize != static_cast<int>(sizeof(ResourcePayloadData))) {
    return false;
  }
  ResourcePayloadData data;
  std::memcpy(&data, peek->Data, sizeof data);
  // An exact match, dot included: a ".prefab" payload fails a ".scene" target here.
  if (data.Extension() != extension) return false;
  const ImGuiPayload* delivered = ImGui::AcceptDragDropPayload(kResourcePayload);
  if (delivered == nullptr || !delivered->IsDelivery()) return false;
  if (out != nullptr) *out = data;
  return true;
}

}  // namespace Quor::Editor
