// Reflection of Config: the property order is the key order of "Config.ini" and of the
// editor's settings window.
#include <rttr/registration>

#include "engine/Settings.h"

namespace SettingsDetail {

void RegisterConfigReflection() {
  using namespace rttr;
  registration::class_<Config>("Config")
      .constructor<>()(policy::ctor::as_std_shared_ptr)
      .property("Editor", &Config::Editor)
      .property("Console", &Config::Console)
      .property("Logger", &Config::Logger)
      .property("VSync", &Config::VSync)
      .property("ShowCursor", &Config::ShowCursor)
      .property("Cursor", &Config::Cursor)
      .property("Fullscreen", &Config::Fullscreen)
      .property("SPS", &Config::SPS)
      .property("AppIcon", &Config::AppIcon)
      .property("Title", &Config::Title)
      .property("Width", &Config::Width)
      .property("Height", &Config::Height)
      .property("StartingScene", &Config::StartingScene);
}

}  // namespace SettingsDetail
