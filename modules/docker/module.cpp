// The Docker module's entry: the descriptor that gives the core the cloud
// connector table, in its slot order.
#include "docker.h"

#include <ovversion.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovlog.h>

#include <cwchar>

// Hands the core one static connector table: OVM_Register fills the descriptor it is given with
// the name, the init callback and the table's address, and discovery, metrics and states are then
// called through that table.
DEFINE_MODULE_METADATA("DOCKER", "Tovik")

namespace
{
bool DockerModuleInit(Config *)
{
   ovlog_debug_tag(DOCKER_DEBUG_TAG, 2, L"Docker cloud connector module version " ORVANE_VERSION_STRING L" loaded");
   return true;
}

CloudConnectorStatus DockerInitialize()
{
   ovlog_debug_tag(DOCKER_DEBUG_TAG, 2, L"Docker cloud connector initialized");
   return CLOUD_CONNECTOR_SUCCESS;
}

void DockerShutdown()
{
   ovlog_debug_tag(DOCKER_DEBUG_TAG, 2, L"Docker cloud connector shut down");
}

// Filled by position, so the order here must follow the interface's members; the nullptr holds the
// sixth slot open and keeps DockerGetResourceState in the seventh.
CloudConnectorInterface s_connector = {
    DockerInitialize, DockerShutdown, DockerDiscover, DockerGetMetricDefinitions, DockerGetMetric, nullptr, DockerGetResourceState,
};
} // namespace

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"DOCKER", MAX_MODULE_NAME - 1);
   module->pfInitialize = DockerModuleInit;
   module->cloudConnectorInterface = &s_connector;
   return true;
}
