// Start-up of the registries of configuration and tools; until they are built they load
// nothing.
#include "ovcore-config-tools.h"

void LoadMappingTables() {}

void ImportConfigurationFiles(bool) {}
