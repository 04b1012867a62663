// Start-up of the registries and connectors of configuration and tools; until they are built
// they load and start nothing.
#include "ovcore-config-tools.h"

void ImportConfigurationFiles(bool) {}

void StartReportingServerConnector() {}
