// Layering fixture: the engine includes only what lies below it; commented-out and non-folder
// includes do not count.
#pragma once
#include <SDL.h>

#include "core/Types.h"
#include "engine/Window.h"
#include "graphics/Renderer.h"
#include "support/Local.h"
// #include "editor/EditorSystem.h"
