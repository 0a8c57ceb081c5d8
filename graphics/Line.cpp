// The Line component's copies, setters and reflection.
#include "graphics/Line.h"

#include <algorithm>
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"

namespace Quor {

// Builds, copies and edits the data of one line segment and exposes it to rttr. Copying and the
// setters raise `dirty`, whereas DrawnEnd just reads the fields. Property writes made through the
// reflection go through the same setters, so they get the same clamping and flagging as direct
// calls.
Line::Line(const Line& other)
    : startPos(other.startPos), endPos(other.endPos), time(other.time), thickness(other.thickness), color(other.color) {
  dirty = true;
}

Line& Line::operator=(const Line& other) {
  startPos = other.startPos;
  endPos = other.endPos;
  time = other.time;
  thickness = other.thickness;
  color = other.color;
  dirty = true;
  return *this;
}

Line::Vec3 Line::DrawnEnd() const { return startPos + (endPos - startPos) * time; }

void Line::SetStartPos(const Vec3& value) {
  startPos = value;
  dirty = true;
}
void Line::SetEndPos(const Vec3& value) {
  endPos = value;
  dirty = true;
}
void Line::SetTime(f32 value) {
  time = value;
  dirty = true;
}
// 0 becomes 1 and 25 becomes 10; writing the public field directly skips this clamp.
void Line::SetThickness(i32 value) {
  thickness = std::clamp(value, kMinThickness, kMaxThickness);
  dirty = true;
}
void Line::SetColor(const Color4& value) {
  color = value;
  dirty = true;
}

void RegisterLineReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::class_<Line>("Line")(metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x83\xAB Line")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("startPos", &Line::GetStartPos, &Line::SetStartPos)
        .property("endPos", &Line::GetEndPos, &Line::SetEndPos)
        .property("time", &Line::GetTime, &Line::SetTime)
        .property("thickness", &Line::GetThickness, &Line::SetThickness)
        .property("color", &Line::GetColor, &Line::SetColor);
  });
}

}  // namespace Quor
