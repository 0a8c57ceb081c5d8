// The four system groups of the engine's world, built once by Init on the current world's system
// list in this order: the fixed-step group (run once per fixed step, the list's fixed range
// [fixedBegin, fixedEnd) = [0, 7)), then the frame, editor and late groups (run once per frame).
// Twenty-one systems in all, each listed under its display name, which is also its timing entry's
// name:
//
//   fixed step  0 PhysicsSystem             "PhysicsSystem"
//               1 ParentingSystem           "Parenting System"
//               2 FixedDTScriptingSystem    "FixedDTScriptingSystem"
//               3 FixedTimeAnimationSystem  "FixedTimeAnimationSystem"
//               4 AIPathFinder              "AIPathFinder"
//               5 AIBTreeSystem             "AIBTreeSystem"
//               6 ParticleSystem            "ParticleSystem"
//   frame       7 ParentingSystem           "Parenting System" (a second object)
//               8 ScriptingSystem           "ScriptingSystem"
//               9 AudioSystem               "AudioSystem"
//              10 CameraSystem              "CameraSystem"
//              11 AnimationSystem           "AnimationSystem"
//              12 LightSystem               "LightSystem"
//              13 DebugDrawSystem           "DebugDrawSystem"
//              14 UISystem                  "UISystem"
//              15 MathCurve                 "MathCurve"
//              16 RenderSystem              "RenderSystem" (the renderer's frame is complete here)
//   editor     17 EditorSystem              "EditorSystem" (built and run with the editor disabled too)
//   late       18 DebugBVUpdater            "BV Updater"
//              19 LateUpdate                "Late Update System"
//              20 BufferSwapSystem          "Buffer Swap System" (the very last)
//
// Each system is given what it works on: the world, the engine's window, or a link of its own
// subsystem's (graphics/RenderSystemsLink.h) that names what it reads of the engine. The list
// owns every system; one that cannot be appended is deleted at once.
//
// The editor sits above the engine, so the engine does not build the editor's system itself: the
// editor library installs its factory before Init (Quor::RegisterEditor, editor/EditorSystem.h;
// the program does so in main). Without one the editor group stays empty, which is logged.
#pragma once
#include <memory>

namespace Zolt {
class System;
class SystemList;
}  // namespace Zolt

class QuorEngine;

// Makes the editor group's system for `engine` (null: none).
using EditorSystemFactory = std::unique_ptr<Zolt::System> (*)(QuorEngine& engine);
// Installs the factory AddEditorSystems uses (null: none); for every engine of the process.
void SetEditorSystemFactory(EditorSystemFactory factory);

// Appends the fixed-step group to `list` (the world of `engine`).
void AddFixedStepSystems(Zolt::SystemList& list, QuorEngine& engine);
// Appends the frame group.
void AddFrameSystems(Zolt::SystemList& list, QuorEngine& engine);
// Appends the editor group.
void AddEditorSystems(Zolt::SystemList& list, QuorEngine& engine);
// Appends the late group.
void AddLateSystems(Zolt::SystemList& list, QuorEngine& engine);
