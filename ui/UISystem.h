// Quor::UISystem, the in-game user interface, in the frame group. STUB: a stand-in that holds the
// system's place and display name ("UISystem") in the system groups until the user-interface
// subsystem replaces this file, keeping the name; its Init, Shutdown and Update do nothing. (The
// real Init loads the UI fonts with Vantor::GenerateFonts("Assets\\FreeTypeFont\\"), and its
// Update keeps one Vantor::TextInstance per UIText entity through Vantor::AddTextInstance,
// Vantor::GetTextInstance and Vantor::RemoveTextInstance; the UI pass draws them.)
#pragma once
#include "ecs/System.h"

namespace Quor {

class UISystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
