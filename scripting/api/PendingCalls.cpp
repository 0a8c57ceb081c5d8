// Registration functions of the C# classes whose engine parts are not built yet: each keeps its
// place in the registration order and registers nothing until the class's calls replace it
// (the C# classes declare no internal call for them meanwhile).
#include "scripting/api/InternalCalls.h"

namespace Quor {

void RegisterRigidbodyCalls() {}
void RegisterAudioSourceCalls() {}
void RegisterSpringJointCalls() {}
void RegisterSceneManagerCalls() {}
void RegisterSettingsCalls() {}

}  // namespace Quor
