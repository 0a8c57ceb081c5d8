// Layering fixture: audio reaches scripting, the next subsystem up.
#include "audio/AudioSystem.h"
#include "physics/PhysicsWorld.h"
#include "scripting/Script.h"
