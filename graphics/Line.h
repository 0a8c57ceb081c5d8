// Quor::Line: one coloured straight segment of the game's picture (type id 20, serialized and
// reflected as "Line"), such as a laser, a rope or a guide a script grows over time.
//
// The debug-draw system draws every enabled Line each frame into the line batcher's game set
// (the game view and the editor's viewport both show it), in play and in edit mode, whatever the
// debug-draw switches say: from startPos to startPos + (endPos - startPos) x time, in world
// coordinates (the entity's Transform is not applied), `thickness` pixels wide; a drawn length
// under 0.1 draws nothing.
//
// Setters store the value and set `dirty`; "thickness" is clamped to 1 .. 10. Copies copy every
// field but `dirty` and set the copy's `dirty`.
#pragma once
#include <new>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"

namespace Quor {

struct Line {
  using Vec3 = Core::Math::Vec3;

  static constexpr i32 kMinThickness = 1;   // thinnest line, pixels
  static constexpr i32 kMaxThickness = 10;  // widest line, pixels

  bool dirty = false;                      // raised by the setters and copies; the drawing does not read it
  Vec3 startPos{0.0f, 0.0f, 0.0f};         // start of the segment, world coordinates
  Vec3 endPos{0.0f, 1.0f, 0.0f};           // end of the full segment, world coordinates
  f32 time = 1.0f;                         // drawn fraction of the segment; not clamped
  i32 thickness = 3;                       // line width in pixels, 1 .. 10
  Color4 color{1.0f, 1.0f, 1.0f, 1.0f};    // colour; an alpha below 0 picks the batcher's colour cycle

  // The defaults above.
  Line() = default;
  // Copies every field but `dirty`, and sets `dirty`.
  Line(const Line& other);
  Line& operator=(const Line& other);

  // The drawn end: startPos + (endPos - startPos) x time.
  Vec3 DrawnEnd() const;

  const Vec3& GetStartPos() const { return startPos; }
  const Vec3& GetEndPos() const { return endPos; }
  f32 GetTime() const { return time; }
  i32 GetThickness() const { return thickness; }
  const Color4& GetColor() const { return color; }

  void SetStartPos(const Vec3& value);
  void SetEndPos(const Vec3& value);
  void SetTime(f32 value);
  // Stores the value clamped to 1 .. 10.
  void SetThickness(i32 value);
  void SetColor(const Color4& value);
};

// Registers Line with the reflection ("Line", properties "startPos", "endPos", "time",
// "thickness", "color"); later calls do nothing.
void RegisterLineReflection();

}  // namespace Quor

namespace Zolt {

// Copy and move of a Line are both its copy assignment (so every archetype move marks it dirty);
// a row moved within its archetype by compaction keeps `dirty` as it was.
template <>
struct ComponentOps<Quor::Line> : DefaultComponentOps<Quor::Line> {
  static constexpr bool kMoveIsCopy = true;
  static void Relocate(void* source, void* storage) {
    auto* from = static_cast<Quor::Line*>(source);
    auto* to = ::new (storage) Quor::Line(*from);
    to->dirty = from->dirty;
    from->~Line();
  }
};

}  // namespace Zolt
