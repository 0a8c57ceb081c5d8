// The icon glyphs of the editor's texts. Every editor text may begin with one of these code
// points, a space and the word: Font Awesome 5 Free Solid (U+F000 to U+F8D9) and Material Icons
// (U+E000 to U+EB4C) are merged into ImGui's default font at 13 pixels (editor/EditorImGui.h).
// Each constant is the code point's UTF-8 bytes; kIconCodePoints lists every code point the
// editor's windows use, so a test can check that the fonts hold a glyph for each.
#pragma once
#include "core/Types.h"

namespace Quor::Editor::Icons {
inline constexpr char Undo[] = "\xee\x85\xa6";  // U+E166 Material: undo (Edit menu)
inline constexpr char Redo[] = "\xee\x85\x9a";  // U+E15A Material: redo (Edit menu)
inline constexpr char Refresh[] = "\xee\x97\x95";  // U+E5D5 Material: refresh (Reload Script)
inline constexpr char HelpOutline[] = "\xee\xa3\xbd";  // U+E8FD Material: help outline (About)
inline constexpr char Music[] = "\xef\x80\x81";  // U+F001 music
inline constexpr char User[] = "\xef\x80\x87";  // U+F007 user
inline constexpr char Check[] = "\xef\x80\x8c";  // U+F00C check (UICheckbox)
inline constexpr char Sync[] = "\xef\x80\xa1";  // U+F021 sync (rotate tool, refresh)
inline constexpr char Headphones[] = "\xef\x80\xa5";  // U+F025 headphones (AudioListener)
inline constexpr char VolumeUp[] = "\xef\x80\xa8";  // U+F028 volume up (AudioSource)
inline constexpr char Tag[] = "\xef\x80\xab";  // U+F02B tag
inline constexpr char Camera[] = "\xef\x80\xb0";  // U+F030 camera
inline constexpr char Font[] = "\xef\x80\xb1";  // U+F031 font (UIText)
inline constexpr char Image[] = "\xef\x80\xbe";  // U+F03E image
inline constexpr char Adjust[] = "\xef\x81\x82";  // U+F042 adjust (snap)
inline constexpr char Play[] = "\xef\x81\x8b";  // U+F04B play
inline constexpr char Pause[] = "\xef\x81\x8c";  // U+F04C pause
inline constexpr char Stop[] = "\xef\x81\x8d";  // U+F04D stop
inline constexpr char StepForward[] = "\xef\x81\x91";  // U+F051 step forward
inline constexpr char QuestionCircle[] = "\xef\x81\x99";  // U+F059 question circle
inline constexpr char InfoCircle[] = "\xef\x81\x9a";  // U+F05A info circle
inline constexpr char ArrowUp[] = "\xef\x81\xa2";  // U+F062 arrow up (move up)
inline constexpr char ArrowDown[] = "\xef\x81\xa3";  // U+F063 arrow down (move down)
inline constexpr char Plus[] = "\xef\x81\xa7";  // U+F067 plus
inline constexpr char Minus[] = "\xef\x81\xa8";  // U+F068 minus
inline constexpr char ExclamationCircle[] = "\xef\x81\xaa";  // U+F06A exclamation circle
inline constexpr char ExclamationTriangle[] = "\xef\x81\xb1";  // U+F071 exclamation triangle
inline constexpr char Folder[] = "\xef\x81\xbb";  // U+F07B folder
inline constexpr char ArrowsAlt[] = "\xef\x82\xb2";  // U+F0B2 arrows (translate tool, Transform)
inline constexpr char Lightbulb[] = "\xef\x83\xab";  // U+F0EB light bulb (Light, Line)
inline constexpr char AngleRight[] = "\xef\x84\x85";  // U+F105 angle right
inline constexpr char Code[] = "\xef\x84\xa1";  // U+F121 code (Scripts)
inline constexpr char Info[] = "\xef\x84\xa9";  // U+F129 info
inline constexpr char PlayCircle[] = "\xef\x85\x84";  // U+F144 play circle
inline constexpr char Compass[] = "\xef\x85\x8e";  // U+F14E compass (AIWaypoints)
inline constexpr char File[] = "\xef\x85\x9b";  // U+F15B file
inline constexpr char FileAlt[] = "\xef\x85\x9c";  // U+F15C file text
inline constexpr char ThumbsUp[] = "\xef\x85\xa4";  // U+F164 thumbs up
inline constexpr char Bug[] = "\xef\x86\x88";  // U+F188 insect
inline constexpr char Cube[] = "\xef\x86\xb2";  // U+F1B2 cube (entity)
inline constexpr char FileVideo[] = "\xef\x87\x88";  // U+F1C8 file video
inline constexpr char FileCode[] = "\xef\x87\x89";  // U+F1C9 file code
inline constexpr char PaintBrush[] = "\xef\x87\xbc";  // U+F1FC paint brush (Animator)
inline constexpr char MousePointer[] = "\xef\x89\x85";  // U+F245 mouse pointer (select tool)
inline constexpr char PauseCircle[] = "\xef\x8a\x8b";  // U+F28B pause circle
inline constexpr char StopCircle[] = "\xef\x8a\x8d";  // U+F28D stop circle
inline constexpr char WindowMaximize[] = "\xef\x8b\x90";  // U+F2D0 window maximize (scene)
inline constexpr char WindowRestore[] = "\xef\x8b\x92";  // U+F2D2 window restore (sub-scene)
inline constexpr char ExpandArrowsAlt[] = "\xef\x8c\x9e";  // U+F31E expand arrows (scale tool)
inline constexpr char ChessBoard[] = "\xef\x90\xb9";  // U+F439 chess board (prefab files)
inline constexpr char Box[] = "\xef\x91\xa6";  // U+F466 box (UIButton)
inline constexpr char ProjectDiagram[] = "\xef\x95\x82";  // U+F542 project diagram (SpringJoint)
inline constexpr char Walking[] = "\xef\x95\x94";  // U+F554 walking (Rigidbody)
inline constexpr char DrawPolygon[] = "\xef\x95\x9b";  // U+F55B draw polygon (CatmullRomSpline3D)
inline constexpr char VectorSquare[] = "\xef\x97\x8b";  // U+F5CB vector square (bounds tool)
inline constexpr char Atom[] = "\xef\x97\x92";  // U+F5D2 atom (Particle Emitter)
inline constexpr char UIElement[] = "\xef\x97\xae";  // U+F5EE UIElement
inline constexpr char Layers[] = "\xef\x97\xbd";  // U+F5FD layer group (new layer)
inline constexpr char UISlider[] = "\xef\x9c\x8e";  // U+F70E UISlider
inline constexpr char Breadcrumb[] = "\xef\x9f\xac";  // U+F7EC breadcrumb lead-in

// Every code point above, in the order above.
inline constexpr u32 kIconCodePoints[] = {
    0xE166, 0xE15A, 0xE5D5, 0xE8FD, 0xF001, 0xF007, 0xF00C, 0xF021, 0xF025, 0xF028,
    0xF02B, 0xF030, 0xF031, 0xF03E, 0xF042, 0xF04B, 0xF04C, 0xF04D, 0xF051, 0xF059,
    0xF05A, 0xF062, 0xF063, 0xF067, 0xF068, 0xF06A, 0xF071, 0xF07B, 0xF0B2, 0xF0EB,
    0xF105, 0xF121, 0xF129, 0xF144, 0xF14E, 0xF15B, 0xF15C, 0xF164, 0xF188, 0xF1B2,
    0xF1C8, 0xF1C9, 0xF1FC, 0xF245, 0xF28B, 0xF28D, 0xF2D0, 0xF2D2, 0xF31E, 0xF439,
    0xF466, 0xF542, 0xF554, 0xF55B, 0xF5CB, 0xF5D2, 0xF5EE, 0xF5FD, 0xF70E, 0xF7EC,
};

}  // namespace Quor::Editor::Icons
