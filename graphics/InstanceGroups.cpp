// Grouped drawing: the instance stream, the groups of one pass and their draws.
#include "graphics/InstanceGroups.h"

#include <GL/glew.h>

#include "graphics/LightsCameras.h"
#include "graphics/RendererState.h"

namespace Vantor {

using Core::Math::Mat4x4;

// Collects a pass's instances into groups that share a packet and, if asked, a material, then
// draws each group with one instanced call. Begin clears the state, Add files every instance under
// a group or an entry of its own, and Draw writes all records end to end, uploads them once
// through the stream and walks the entries in order. Draw empties the lists, so each pass needs
// its own Begin and Adds. The stream rotates through its buffers, so an upload does not overwrite
// the records sent just before.
u32 InstanceStream::Upload(const StreamRecord* records, std::size_t count) {
  if (count == 0) return 0;
  const std::size_t index = m_Next;
  m_Next = (m_Next + 1) % kBuffers;
  u32& buffer = m_Buffers[index];
  std::size_t& allocated = m_Bytes[index];
  const std::size_t bytes = count * sizeof(StreamRecord);
  if (buffer == 0) glCreateBuffers(1, &buffer);
  if (bytes > allocated) {
    // Half as much again as asked, so a growing scene does not reallocate every frame.
    allocated = bytes + bytes / 2;
    // Null data only reserves storage: 100 records need 11200 bytes and reserve 16800, so up to
    // 150 records fit before the next reallocation.
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(allocated), nullptr, GL_STREAM_DRAW);
  }
  glNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(bytes), records);
  return buffer;
}

void InstanceStream::Release() {
  for (u32& buffer : m_Buffers) {
    if (buffer != 0) glDeleteBuffers(1, &buffer);
    buffer = 0;
  }
  // The sizes must go back to 0 with the names, or the next Upload would take a new buffer for one
  // that already has storage.
  m_Bytes = {};
  m_Next = 0;
}

// The last value sent is remembered, so setting the same one again costs no GL call. The program
// need not be bound.
void GroupedDrawSwitch::Set(bool grouped) {
  const i32 value = grouped ? 1 : 0;
  if (value == m_Value || m_Program == 0 || m_Location == -1) return;
  glProgramUniform1i(m_Program, m_Location, value);
  m_Value = value;
}

// Maps and wrap are filled in only when they are used, so wireframe or NORMAL instances that
// differ only in their maps still share a group.
GroupMaterial GroupMaterialOf(const RenderInfo& info) {
  GroupMaterial material;
  material.wireframe = info.renderMode == RenderMode::WIREFRAME;
  const TextureSet& t = info.textures;
  const bool anyMap = t.diffuse >= 0 || t.normal >= 0 || t.metallic >= 0 || t.roughness >= 0 || t.ao >= 0;
  if (info.renderMode == RenderMode::NORMAL) {
    material.modeColor = 1;
  } else if (anyMap && !material.wireframe) {
    material.modeColor = 2;
    material.maps = {t.diffuse, t.normal, t.metallic, t.roughness, t.ao};
    material.wrap = static_cast<i32>(info.texParam);
  }
  return material;
}

// Bones and UV edits have no field in StreamRecord, so such instances cannot share a draw.
bool DrawsOnItsOwn(const GeometryInstance& instance) {
  const RenderInfo& info = instance.renderInfo;
  return !groupedDrawing || !info.skeleton.bones.empty() || info.editUV;
}

StreamRecord MakeStreamRecord(const GeometryInstance& instance, const InstanceData& own) {
  const RenderInfo& info = instance.renderInfo;
  // Column-major: model.m[c * 4 + r] is row r, column c. The record keeps the engine's row order.
  const Mat4x4 model = MultiplyColumnMajor(info.modelMatrix, info.rootTransform);
  StreamRecord record;
  if (info.worldInstances) {
    record.matrix = own.matrix;  // a particle's world matrix: placed by it alone
  } else if (own.matrix == Mat4x4::Identity()) {
    // This transposes: a translation in model.m[12] (row 0, column 3) lands in record.matrix.m[3].
    // The result equals the full product below, without its multiplications.
    for (i32 r = 0; r < 4; ++r) {
      for (i32 c = 0; c < 4; ++c) record.matrix.m[r * 4 + c] = model.m[c * 4 + r];
    }
  } else {
    for (i32 r = 0; r < 4; ++r) {
      for (i32 c = 0; c < 4; ++c) {
        f32 sum = 0.0f;
        // Row r of the model times column c of the record's own matrix; the two index patterns
        // differ because only the model is column-major.
        for (i32 k = 0; k < 4; ++k) sum += model.m[k * 4 + r] * own.matrix.m[k * 4 + c];
        record.matrix.m[r * 4 + c] = sum;
      }
    }
  }
  record.color = {info.color.r * own.color.r, info.color.g * own.color.g, info.color.b * own.color.b,
                  info.color.a * own.color.a};
  record.material[0] = info.metallic;
  record.material[1] = info.roughness;
  record.material[2] = info.ao;
  record.material[3] = info.emissiveIntensity;
  // Flags combine by bit: flipX with isUI gives 4 + 32 = 36.
  record.flags[0] = (info.ignoreLight ? kStreamIgnoreLight : 0) | (info.reverseNormals ? kStreamReverseNormals : 0) |
                    (info.flipX ? kStreamFlipX : 0) | (info.flipY ? kStreamFlipY : 0) |
                    (info.billboard ? kStreamBillboard : 0) | (info.isUI ? kStreamUI : 0);
  return record;
}

std::size_t InstanceGroups::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>()(k.packet);
  const auto mix = [&h](i64 v) { h ^= std::hash<i64>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(k.material.modeColor);
  for (const i32 map : k.material.maps) mix(map);
  mix(k.material.wrap);
  mix(k.material.wireframe ? 1 : 0);
  return h;
}

void InstanceGroups::Begin(GroupOrder order, bool byMaterial) {
  m_Order = order;
  m_ByMaterial = byMaterial;
  m_Groups.clear();
  m_Members.clear();
  m_Entries.clear();
  m_Lookup.clear();
  counts = Counts();
}

// Returns an index, since m_Groups may reallocate as it grows. For packets A, B, A of equal
// material, kConsecutive makes three groups and keeps the draw order; kByGroup makes two, and the
// second A is drawn at the first one's place.
i32 InstanceGroups::GroupFor(const Key& key, const std::shared_ptr<GeometryPacket>& packet,
                             const std::shared_ptr<GeometryInstance>& instance) {
  if (m_Order == GroupOrder::kConsecutive) {
    // Only the draw just before may be joined.
    if (!m_Entries.empty() && m_Entries.back().group >= 0 && m_Groups[m_Entries.back().group].key == key) {
      return m_Entries.back().group;
    }
  } else {
    const auto found = m_Lookup.find(key);
    if (found != m_Lookup.end()) return found->second;
  }
  const i32 index = static_cast<i32>(m_Groups.size());
  Group group;
  group.key = key;
  group.packet = packet;
  group.first = instance;
  m_Groups.push_back(std::move(group));
  if (m_Order == GroupOrder::kByGroup) m_Lookup.emplace(key, index);
  Entry entry;
  entry.group = index;
  m_Entries.push_back(std::move(entry));
  return index;
}

void InstanceGroups::Add(const std::shared_ptr<GeometryInstance>& instance) {
  if (!instance) return;
  if (DrawsOnItsOwn(*instance)) {
    Entry entry;
    entry.single = instance;
    m_Entries.push_back(std::move(entry));
    return;
  }
  // An instance without records draws nothing, alone or grouped.
  if (instance->instanceData.empty()) return;
  Key key;
  // Otherwise the key keeps its default material and the packet alone decides the group.
  if (m_ByMaterial) key.material = GroupMaterialOf(instance->renderInfo);
  for (const std::shared_ptr<GeometryPacket>& packet : instance->packets) {
    if (!packet || !packet->IsDrawable()) continue;
    key.packet = packet.get();
    const i32 group = GroupFor(key, packet, instance);
    // Draw sizes each group's range from this sum, so an instance's record count must not change
    // between Add and Draw.
    m_Groups[group].records += static_cast<u32>(instance->instanceData.size());
    m_Groups[group].last = instance;
    m_Members.push_back({group, instance});
  }
}

void InstanceGroups::Draw(InstanceStream& stream, const DrawSingle& single, const BeginGroup& beginGroup) {
  // The records, group after group; within a group in the order the draws came.
  u32 total = 0;
  m_Cursor.resize(m_Groups.size());
  for (std::size_t g = 0; g < m_Groups.size(); ++g) {
    // A running sum: groups of 3, 2 and 4 records start at 0, 3 and 5, with a total of 9. The
    // cursor is a separate copy because firstRecord is needed again for the draw.
    m_Groups[g].firstRecord = total;
    m_Cursor[g] = total;
    total += m_Groups[g].records;
  }
  m_Records.resize(total);
  for (const Member& member : m_Members) {
    u32& cursor = m_Cursor[static_cast<std::size_t>(member.group)];
    for (const InstanceData& own : member.instance->instanceData) {
      m_Records[cursor++] = MakeStreamRecord(*member.instance, own);
    }
  }
  const u32 buffer = stream.Upload(m_Records.data(), m_Records.size());

  // Counts instance and packet pairs, not records: an instance with two drawable packets adds 2.
  counts.grouped = static_cast<u32>(m_Members.size());
  for (const Entry& entry : m_Entries) {
    if (entry.group < 0) {
      single(*entry.single);
      ++counts.single;
      continue;
    }
    const Group& group = m_Groups[static_cast<std::size_t>(entry.group)];
    if (group.records == 0) continue;
    // Called before every group's draw, as a single draw in between may have left other state set.
    beginGroup(*group.first, *group.last);
    group.packet->DrawStream(buffer, group.firstRecord, group.records, group.key.material.wireframe);
    ++counts.groups;
  }
  // Clearing also drops the shared pointers, so the lists keep no instance or packet alive after
  // the pass; counts stay readable until the next Begin.
  m_Members.clear();
  m_Entries.clear();
  m_Groups.clear();
  m_Lookup.clear();
}

}  // namespace Vantor
