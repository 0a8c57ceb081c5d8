// Grouped drawing: the instances of one pass that can share a draw are drawn as one instanced call
// per packet and material group, their per-instance values (whole model matrix, colour, material
// factors, flags) carried by the records of an instance stream (StreamRecord, GeometryPacket.h)
// instead of uniforms, so that nothing the fragment stage reads changes within a group.
//
// Drawing an instance on its own (the frame's per-instance path, Frame.h) and drawing it in a
// group give the same picture: the shaders take each value either from the uniforms or from the
// record ("groupedDraw"). A group holds the draws of one packet with one material state (render
// mode, maps and their wrap mode), in the order they were added, so ids keep their order within
// a packet. Instances that cannot share a draw keep the per-instance path: skinned ones (their
// bones are uniforms), those that edit their texture coordinates (their packet's vertex buffer
// changes for them), and every instance while Vantor::groupedDrawing is off.
//
// Two orders: opaque passes draw each group where its first draw came (draws on their own stay
// in their places between the groups); the forward pass joins only draws that come one after the
// other, so its back-to-front order stays exactly as sorted.
//
// Main thread only, with the context current.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Types.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GeometryPacket.h"

namespace Vantor {

// GL buffers the passes' grouped records are uploaded into, used in turn so that a pass does not
// overwrite records an earlier draw of the frame still reads; each grows as needed.
class InstanceStream {
public:
  // Uploads `count` records into the next buffer of the ring and returns its name (0 when there
  // is nothing to upload).
  u32 Upload(const StreamRecord* records, std::size_t count);
  // Deletes the buffers (the context must be current).
  void Release();

private:
  static constexpr std::size_t kBuffers = 8;  // buffers in the ring
  std::array<u32, kBuffers> m_Buffers = {};       // GL names, 0 until first used
  std::array<std::size_t, kBuffers> m_Bytes = {};  // allocated size of each
  std::size_t m_Next = 0;                          // the buffer the next upload goes to
};

// How the draws of a pass join groups.
enum class GroupOrder {
  kByGroup,      // every draw of a packet and material joins its group, drawn where its first draw came
  kConsecutive,  // only draws next to each other join: the drawing order stays as it was given
};

// The state the draws of one group share: what the fragment uniforms and the primitive hold.
struct GroupMaterial {
  i32 modeColor = 0;                           // 0 material colour, 1 normals, 2 textured
  std::array<i32, 5> maps = {-1, -1, -1, -1, -1};  // textured: the GL names of the maps, else all -1
  i32 wrap = 0;                                // textured: the texture parameter, else 0
  bool wireframe = false;                      // drawn as the triangles' edges

  bool operator==(const GroupMaterial& o) const {
    return modeColor == o.modeColor && maps == o.maps && wrap == o.wrap && wireframe == o.wireframe;
  }
  bool operator!=(const GroupMaterial& o) const { return !(*this == o); }
};

// The material state `info` is drawn with in the geometry and forward passes.
GroupMaterial GroupMaterialOf(const RenderInfo& info);
// Whether `instance` must be drawn on its own: skinned, editing its texture coordinates, or
// grouped drawing switched off.
bool DrawsOnItsOwn(const GeometryInstance& instance);
// The record `instance` sends for its own record `own` in a grouped draw: the model matrix x root
// transform x the record's matrix (the record's matrix alone when the instance's records are
// world matrices, RenderInfo::worldInstances), the material colour x the record's colour, the
// material factors and the flags.
StreamRecord MakeStreamRecord(const GeometryInstance& instance, const InstanceData& own);

// The "groupedDraw" uniform of a pass's program: sent only when it changes (to that program,
// whichever is current), and set back to 0 when the switch goes, so whoever draws with the
// program next starts from the uniforms.
class GroupedDrawSwitch {
public:
  GroupedDrawSwitch(u32 program, i32 location) : m_Program(program), m_Location(location) {}
  ~GroupedDrawSwitch() { Set(false); }
  GroupedDrawSwitch(const GroupedDrawSwitch&) = delete;
  GroupedDrawSwitch& operator=(const GroupedDrawSwitch&) = delete;
  // 1 for a grouped draw, 0 for an instance drawn on its own.
  void Set(bool grouped);

private:
  u32 m_Program = 0;    // the pass's program (0: none, nothing is sent)
  i32 m_Location = -1;  // its "groupedDraw"
  i32 m_Value = -1;     // its value as last sent, -1 before the first
};

// The draws of one pass, gathered and then drawn in groups.
class InstanceGroups {
public:
  // Draws `instance` on its own (its uniforms set, its packets drawn as Frame.h's
  // DrawGeometryInstance does).
  using DrawSingle = std::function<void(const GeometryInstance& instance)>;
  // Sets the uniforms a group's draws share from its first instance (material, no bones); its
  // last instance gives the per-instance uniforms the values the per-instance path would leave
  // (the shaders do not read them in a grouped draw).
  using BeginGroup = std::function<void(const GeometryInstance& first, const GeometryInstance& last)>;

  // Starts a pass: nothing gathered. Without `byMaterial` (the shadow pass) draws group by
  // packet alone.
  void Begin(GroupOrder order, bool byMaterial);
  // Adds the draws of `instance`: each drawable packet's draw joins its group, or the instance
  // is drawn on its own at this place.
  void Add(const std::shared_ptr<GeometryInstance>& instance);
  // Uploads the groups' records into `stream` and draws everything in order. Lets go of the
  // gathered instances.
  void Draw(InstanceStream& stream, const DrawSingle& single, const BeginGroup& beginGroup);

  // What the last Draw did: draws on their own, groups drawn and grouped draws of one packet
  // joined into them.
  struct Counts {
    u32 single = 0;   // instances drawn on their own
    u32 groups = 0;   // instanced draws of groups
    u32 grouped = 0;  // packet draws of instances that went into those groups
  };
  Counts counts;

private:
  struct Key {
    const GeometryPacket* packet = nullptr;  // the packet drawn
    GroupMaterial material;                  // its material state (default without byMaterial)
    bool operator==(const Key& o) const { return packet == o.packet && material == o.material; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Group {
    Key key;
    std::shared_ptr<GeometryPacket> packet;      // held while drawn
    std::shared_ptr<GeometryInstance> first;     // its first instance: the shared uniforms
    std::shared_ptr<GeometryInstance> last;      // its last instance
    u32 records = 0;                             // records of all its draws
    u32 firstRecord = 0;                         // its first record in the stream
  };
  struct Member {
    i32 group = -1;                              // its group
    std::shared_ptr<GeometryInstance> instance;  // held while drawn
  };
  struct Entry {
    i32 group = -1;                              // a group drawn here, or -1: `single`
    std::shared_ptr<GeometryInstance> single;    // an instance drawn on its own here
  };

  // The group of `key` for a draw of `packet` by `instance`, made when needed.
  i32 GroupFor(const Key& key, const std::shared_ptr<GeometryPacket>& packet,
               const std::shared_ptr<GeometryInstance>& instance);

  GroupOrder m_Order = GroupOrder::kByGroup;
  bool m_ByMaterial = true;
  std::vector<Group> m_Groups;
  std::vector<Member> m_Members;  // grouped draws in the order they were added
  std::vector<Entry> m_Entries;   // what is drawn, in order
  std::unordered_map<Key, i32, KeyHash> m_Lookup;  // key -> group (kByGroup)
  std::vector<StreamRecord> m_Records;             // the stream's contents, group after group
  std::vector<u32> m_Cursor;                       // per group: next record to write
};

}  // namespace Vantor
