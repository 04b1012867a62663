// The cloud connectors that modules provide: each initialised at start-up and registered by
// its module's name, found by that name, and the text of their error codes.
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-classes.h"
#include "ovcore-kernel-module-registry.h"
#include "ovcore-kernel-modules.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static const wchar_t *const CLOUD_CONNECTOR_TAG = L"cloud.connector";

static ModuleInterfaceRegistry<CloudConnectorInterface> s_cloudConnectors;

const wchar_t *GetCloudConnectorErrorMessage(CloudConnectorStatus status)
{
   return ConnectorStatusText(status);
}

void InitCloudConnectors()
{
   if (RegisterModuleConnectors(s_cloudConnectors, &OVMODULE::cloudConnectorInterface, L"Cloud", L"cloud", CLOUD_CONNECTOR_TAG))
      SetServerFlag(AF_CLOUD_CONNECTORS_PRESENT);
}

CloudConnectorInterface *FindCloudConnector(const wchar_t *name)
{
   return s_cloudConnectors.find(name);
}

StringList *GetCloudConnectorNames()
{
   return s_cloudConnectors.names();
}
