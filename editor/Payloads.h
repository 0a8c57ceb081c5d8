// The two drag-and-drop payloads inside the editor, as plain data (ImGui copies payload bytes, so
// nothing in them may own memory): "AssetPayload" names an entity (type ".entity") or an asset
// file by its type text and GUID; "ResourcePayload" names a resource by its extension and GUID.
// A receiver reads the text and the GUID and makes what it keeps of them (an AssetObj, or a
// ResourceHandle it fills itself). The sender is the hierarchy's entity rows (AssetPayload) and
// the asset browser's file entries (both). Main thread only.
#pragma once
#include <string>
#include <string_view>

#include "core/Types.h"

namespace Quor::Editor {

inline constexpr const char* kAssetPayload = "AssetPayload";
inline constexpr const char* kResourcePayload = "ResourcePayload";
// The type text of an entity reference.
inline constexpr const char* kEntityType = ".entity";

// Longest type or extension text a payload carries, in bytes.
inline constexpr u32 kPayloadTextBytes = 31;

struct AssetPayloadData {
  char type[kPayloadTextBytes + 1] = {};  // ".entity" or a file extension, zero-terminated
  u64 guid = 0;                           // the entity or the asset

  // The payload of `type` (cut at kPayloadTextBytes bytes) and `guid`.
  static AssetPayloadData Make(std::string_view type, u64 guid);
  // The type text.
  std::string_view Type() const;
};

struct ResourcePayloadData {
  char extension[kPayloadTextBytes + 1] = {};  // the resource's extension, zero-terminated
  u64 guid = 0;                                // the resource

  static ResourcePayloadData Make(std::string_view extension, u64 guid);
  std::string_view Extension() const;
};

// Sets the current drag source's payload (between ImGui's BeginDragDropSource and
// EndDragDropSource).
void SetAssetPayload(const AssetPayloadData& data);
void SetResourcePayload(const ResourcePayloadData& data);
// The payload delivered to the current drop target this frame (between BeginDragDropTarget and
// EndDragDropTarget), when it is an "AssetPayload" of exactly `type`; false otherwise (a payload
// of another type text is not accepted, so the target is not highlighted for it).
bool AcceptAssetPayload(std::string_view type, AssetPayloadData* out);
// The delivered "ResourcePayload" of exactly `extension`; false otherwise.
bool AcceptResourcePayload(std::string_view extension, ResourcePayloadData* out);

}  // namespace Quor::Editor
