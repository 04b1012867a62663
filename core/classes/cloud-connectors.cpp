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
   static const wchar_t *const texts[] = {L"No errors", L"Connector unavailable", L"Function not implemented", L"External API error",
                                          L"Authentication error"};
   return ((status >= 0) && (status < static_cast<CloudConnectorStatus>(sizeof(texts) / sizeof(texts[0])))) ? texts[status]
                                                                                                            : L"Unknown error";
}

void InitCloudConnectors()
{
   if (IsServerFlagSet(AF_SHUTDOWN) || g_moduleList.isEmpty())
   {
      ovlog_write_tag(OVLOG_INFO, CLOUD_CONNECTOR_TAG, L"No cloud connectors available");
      return;
   }
   ForEachModuleEntry(&OVMODULE::cloudConnectorInterface,
                      [](const OVMODULE &module, CloudConnectorInterface *connector)
                      {
                         CloudConnectorStatus status = connector->initialize();
                         if (status != CLOUD_CONNECTOR_SUCCESS)
                         {
                            ovlog_write_tag(OVLOG_ERROR, CLOUD_CONNECTOR_TAG,
                                            L"Cloud connector provided by module %ls cannot be initialized (%ls)", module.name,
                                            GetCloudConnectorErrorMessage(status));
                            return false;
                         }
                         s_cloudConnectors.add(module.name, connector);
                         ovlog_write_tag(OVLOG_INFO, CLOUD_CONNECTOR_TAG, L"Cloud connector \"%ls\" registered successfully", module.name);
                         return false;
                      });
   if (s_cloudConnectors.size() == 0)
   {
      ovlog_write_tag(OVLOG_INFO, CLOUD_CONNECTOR_TAG, L"No cloud connectors available");
      return;
   }
   ovlog_write_tag(OVLOG_INFO, CLOUD_CONNECTOR_TAG, L"%d cloud connector(s) registered", static_cast<int>(s_cloudConnectors.size()));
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
