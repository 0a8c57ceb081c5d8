// The base resource's operations: nothing to read, free or write.
#include "resources/Resource.h"

bool Resource::Load() { return true; }

bool Resource::Unload() { return true; }

void Resource::WriteMetaFields(MetaWriter& /*writer*/) {}

void Resource::ReadMetaFields(const rapidjson::Document& /*document*/) {}
