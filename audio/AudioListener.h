// Quor::AudioListener: the component that marks the entity whose Transform is the listening
// position and orientation (type id 16, serialized and reflected "AudioListener").
//
// Orientation: the listener faces its entity's +Z with its +Y up, and the sound layer follows
// OpenAL's right-handed convention, so a source on the entity's +X is heard in the LEFT ear.
// Cameras look along their entity's -Z: a listener on a camera hears left and right swapped
// relative to the picture. Put the listener on an entity that faces where the player looks
// along +Z (or turn it half a turn about Y under the camera) to hear the picture's right on the
// right.
//
// "Active" false mutes all game audio (MasterChannelGroup); true lifts only that mute, so
// reading a scene with an active listener never undoes the MasterMute setting. The mute stays
// when the listener is removed or destroyed.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

struct AudioListener : Zolt::Component {
  bool Active = true;  // the audio system follows this listener

  bool GetActive() const { return Active; }
  // Stores the value; false mutes the master group, true lifts the listener's mute.
  void SetActive(bool value);

  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
