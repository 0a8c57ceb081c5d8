// Layering fixture: a renderer header that reaches up into the engine.
#pragma once
#include "core/Types.h"
#include "engine/WindowEvents.h"
