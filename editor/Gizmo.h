// Quor::Editor::Gizmo: the transform gizmo the viewport draws over its picture, written on ImGui's
// draw lists: translate (three axis arrows, three plane squares and a screen-space centre),
// rotate (three axis rings and a screen ring), scale (three axes with square ends and a uniform
// centre) and bounds (the corners and face centres of a local box). One gizmo exists per process;
// the viewport drives it once per frame:
//
//   Gizmo::SetDrawlist(ImGui::GetWindowDrawList());
//   Gizmo::SetRect(x, y, width, height);            // the picture's rectangle in screen pixels
//   Gizmo::Manipulate(view, projection, Gizmo::TRANSLATE, Gizmo::LOCAL, matrix, nullptr, snap);
//   if (!Gizmo::IsUsing()) { ... the click may pick ... }
//
// Matrices are the engine's (core/Math.h): row-major, column vectors, the translation in m[3],
// m[7] and m[11]; `view` maps world to camera space, `projection` camera to clip space (OpenGL
// depth range), so a point lands at projection x view x (p, 1).
//
// Input comes from ImGui's IO of the frame (the mouse position and the left button). A press on a
// handle, while the current window is hovered and the mouse lies in the rectangle, grabs it:
// IsUsing is true from that very frame, so the same click picks nothing. While the button stays
// down the drag goes on wherever the mouse goes; its release ends it (the matrix is not changed
// in the release frame). During a drag the result is the matrix of the press frame with the
// whole drag applied (the matrix handed in later is not read), so a caller that writes the result
// back every frame neither accumulates nor loses steps. Enable(false) hides the gizmo and ends a
// drag at once; a drag also ends when a frame goes by without Manipulate.
//
// Axes: WORLD uses the world axes for translation and rotation, LOCAL the matrix's own
// (normalised) axes; scale and bounds always work on the matrix's own axes. Snapping (the `snap`
// array, absent: off): translation in steps of snap[0..2] along the gizmo's axes, measured from
// the drag start; rotation in steps of snap[0] degrees; scale factors in steps of snap[0]; bounds
// sizes (in world units along the local axes) in steps of boundsSnap[0..2]. A scale factor never
// goes below 0.001.
//
// Main thread only.
#pragma once
#include <imgui.h>

#include "core/Math.h"
#include "core/Types.h"

namespace Quor::Editor::Gizmo {

// What a drag does.
enum Operation : i32 {
  TRANSLATE = 0,
  ROTATE = 1,
  SCALE = 2,
  BOUNDS = 3,
};

// Which axes translation and rotation follow.
enum Mode : i32 {
  LOCAL = 0,  // the matrix's own axes
  WORLD = 1,  // the world axes
};

// The handles (the part a press grabs).
enum class Part : u8 {
  None,
  TranslateX, TranslateY, TranslateZ,     // an axis arrow
  TranslateYZ, TranslateZX, TranslateXY,  // a plane square (normal x, y, z)
  TranslateScreen,                        // the centre: moves in the plane facing the camera
  RotateX, RotateY, RotateZ,              // a ring about an axis
  RotateScreen,                           // the outer ring: about the line of sight
  ScaleX, ScaleY, ScaleZ,                 // an axis with a square end
  ScaleUniform,                           // the centre square: all three axes
  // Bounds corner k: x from bit 0 of k, y from bit 1, z from bit 2 (set: the maximum).
  BoundsCorner0, BoundsCorner1, BoundsCorner2, BoundsCorner3,
  BoundsCorner4, BoundsCorner5, BoundsCorner6, BoundsCorner7,
  // Bounds face centres: -x, +x, -y, +y, -z, +z.
  BoundsFace0, BoundsFace1, BoundsFace2, BoundsFace3, BoundsFace4, BoundsFace5,
  Count,
};

// Starts a frame (ImGui's frame start of the editor): forgets the draw list (SetDrawlist is
// called every frame), and ends a drag whose Manipulate did not run in the frame before.
void BeginFrame();
// Shows (true) or hides the gizmo; hiding ends a drag.
void Enable(bool enable);
// The draw list the gizmo draws into; null (or none this frame): the current window's.
void SetDrawlist(ImDrawList* drawList = nullptr);
// The screen rectangle the view and projection map onto (pixels, top left and size).
void SetRect(float x, float y, float width, float height);

// Draws the gizmo of `operation` for `matrix` and handles this frame's mouse. Returns true when
// `matrix` was changed. `deltaMatrix`, when given, receives the change of this frame (result x
// inverse of the matrix handed in). `localBounds` (min x, y, z, max x, y, z) is the box of
// BOUNDS in the matrix's own space (absent: -0.5 to 0.5); `boundsSnap` its size steps.
bool Manipulate(const Core::Math::Mat4x4& view, const Core::Math::Mat4x4& projection, Operation operation, Mode mode,
                Core::Math::Mat4x4& matrix, Core::Math::Mat4x4* deltaMatrix = nullptr, const float* snap = nullptr,
                const float* localBounds = nullptr, const float* boundsSnap = nullptr);

// A drag is in progress (bounds drags included), from the press frame on.
bool IsUsing();
// The mouse is over a handle (or one is grabbed).
bool IsOver();
// The handle under the mouse in the last Manipulate (the grabbed one during a drag).
Part HoveredPart();
// Whether the gizmo is shown.
bool IsEnabled();

// Where a handle lay on screen in the last Manipulate: a point that grabs it (the point 0.8 along
// an axis, a plane square's centre, the centre, the most visible point of a ring, a bounds
// handle). False when it was not drawn (an axis seen end on, a plane seen edge on, another
// operation). For tests and tools that aim at the handles.
bool HandlePoint(Part part, ImVec2* point);
// The screen position of a world point under the last Manipulate's view, projection and
// rectangle; false behind the camera.
bool ProjectPoint(const Core::Math::Vec3& world, ImVec2* point);

}  // namespace Quor::Editor::Gizmo
