// Reflection conventions shared by every subsystem: the metadata keys and the one explicit
// registration entry point of the core types.
//
// Registrations are plain functions called at start-up (and by test mains), never static
// initialisers: a static library's registration object would be dropped by the linker.
#pragma once

namespace Core {

// Metadata keys carried by reflected types and properties.
enum class METADATA_TYPE : int {
  DISPLAY_NAME = 0,  // string: a type's editor name (glyph, space, name) or a property's label
  READ_ONLY = 1,     // true: the inspector shows the property greyed out
  HIDDEN = 2,        // the inspector hides the property
  NO_SERIALIZE = 3,  // the JSON archive neither writes nor reads the property
};

// Registers every core type (GUID, math types) once; later calls do nothing.
void RegisterCoreReflection();

}  // namespace Core
