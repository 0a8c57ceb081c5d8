// The play-control events (Core::Event channels) through which the editor, the engine and the
// scripts ask for play, pause and stop, and through which the scene manager tells the systems
// that play mode begins or ends. All are published on the main thread; only PauseScene carries
// data. Every handler of the scenes and systems returns false, so each event reaches all its
// subscribers.
#pragma once

// Request to enter play mode (the editor's Play button; the engine at start-up without editor).
struct PlayScene {};
// Request to leave play mode.
struct StopScene {};
// Pause or resume the simulation.
struct PauseScene {
  bool paused = true;  // true: paused; false: running
};
// Play begins: published first, for the editor's views.
struct FirstPlay {};
// Play begins, or the scene was switched during play: the systems build their play-time state.
struct PlayInit {};
// Play ends, or the scene is about to be switched during play: the systems tear that state down.
struct StopInit {};
// Play has ended: published last, for the editor's views.
struct LastStop {};
