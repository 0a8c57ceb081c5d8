// Reflection of the audio components, the slot type, the Audio resource class and the settings.
// The order of AudioBase's properties is the order a stored slot is read in: "Audio" resets six
// fields, the properties after it restore them.
#include <mutex>
#include <string>

#include <rttr/registration>

#include "audio/AudioListener.h"
#include "audio/AudioResourceTypes.h"
#include "audio/AudioSettings.h"
#include "audio/AudioSource.h"
#include "core/Reflection.h"
#include "resources/Resource.h"

namespace Quor {

void RegisterAudioReflection() {
  // The static flag is created once even with concurrent callers, and call_once holds the others
  // back until the registration has finished. If the lambda throws, the flag stays unset and the
  // next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    // The audio resource and settings registrations below hold once flags of their own, so calling
    // them inside this call_once cannot wait on this flag, and a program that has already called
    // them directly registers nothing twice.
    Core::RegisterCoreReflection();
    RegisterResourceReflection();
    RegisterAudioResourceReflection();
    RegisterAudioSettingsReflection();
    // "Audio" must stay ahead of "Loop", because SetLoop looks the sound up by the clipName that
    // SetAudio fills in. A stored Volume of 0.4 shows the rest: SetAudio puts the field at 1.0,
    // then SetVolume brings it back to 0.4.
    registration::class_<AudioBase>("AudioBase")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AudioBase::Active)
        .property("Audio", &AudioBase::GetAudio, &AudioBase::SetAudio)
        .property("Mute", &AudioBase::GetMute, &AudioBase::SetMute)
        .property("PlayOnAwake", &AudioBase::PlayOnAwake)
        .property("Loop", &AudioBase::GetLoop, &AudioBase::SetLoop)
        .property("Priority", &AudioBase::GetPriority, &AudioBase::SetPriority)
        .property("Volume", &AudioBase::GetVolume, &AudioBase::SetVolume)
        .property("Pitch", &AudioBase::GetPitch, &AudioBase::SetPitch)
        .property("3D", &AudioBase::Get3D, &AudioBase::Set3D)
        .property("MaxDistance", &AudioBase::MaxDistance);
    // The space after \xA8 ends the hex escape; without it the A of "Audio" would be read as one
    // more hex digit.
    registration::class_<AudioSource>("AudioSource")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x80\xA8 Audio Source")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("AudioSource", &AudioSource::sounds);
    registration::class_<AudioListener>("AudioListener")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x80\xA5 Audio Listener")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &AudioListener::GetActive, &AudioListener::SetActive);
  });
}

}  // namespace Quor

void RegisterAudioSettingsReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    // The properties bind to plain fields, so a write through reflection changes only the struct;
    // the mixing groups follow when ApplyAudioSettings or one of the single setters runs.
    registration::class_<AudioSettings>("AudioSettings")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("MasterVolume", &AudioSettings::MasterVolume)
        .property("MasterMute", &AudioSettings::MasterMute)
        .property("BGMVolume", &AudioSettings::BGMVolume)
        .property("BGMMute", &AudioSettings::BGMMute)
        .property("SFXVolume", &AudioSettings::SFXVolume)
        .property("SFXMute", &AudioSettings::SFXMute);
  });
}
