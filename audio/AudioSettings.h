// AudioSettings: the volumes and mutes of the three mixing groups, reflected as "AudioSettings"
// (file "Audio.ini", which the engine owns: engine/Settings.h, LoadAudioSettings and
// SaveAudioSettings). The audio system applies them at start-up and whenever one is changed,
// through ApplyAudioSettings (audio/AudioSystem.h).
#pragma once
#include "core/Types.h"

// The reflection order of the properties is the key order of "Audio.ini".
struct AudioSettings {
  f32 MasterVolume = 1.0f;  // master group volume
  bool MasterMute = false;  // master group muted
  f32 BGMVolume = 1.0f;     // background music volume
  bool BGMMute = false;     // background music muted
  f32 SFXVolume = 1.0f;     // sound effects volume
  bool SFXMute = false;     // sound effects muted
};

// Registers AudioSettings as "AudioSettings" with its six properties in file order; later calls
// do nothing.
void RegisterAudioSettingsReflection();
