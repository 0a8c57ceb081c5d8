// Pelvane: the client application, the one engine object of the program. It is the engine as it
// stands: it adds no member and changes nothing, and has its own type and virtual destructor.
#pragma once
#include "engine/Engine.h"

class Pelvane final : public QuorEngine {
public:
  Pelvane() = default;
  ~Pelvane() override = default;
};
