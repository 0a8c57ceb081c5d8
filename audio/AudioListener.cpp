// The listener's one setter.
#include "audio/AudioListener.h"

#include "audio/AudioSystem.h"

namespace Quor {

void AudioListener::SetActive(bool value) {
  Active = value;
  SetListenerMute(!value);
}

}  // namespace Quor
