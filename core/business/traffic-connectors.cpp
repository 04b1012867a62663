// The traffic connectors that modules provide, registered at start-up by
// their module's name and found by that name.
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business.h"
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-module-registry.h"
#include "ovcore-kernel-modules.h"

#include <ovlog.h>

static const wchar_t *const TRAFFIC_CONNECTOR_TAG = L"traffic.connector";

static ModuleInterfaceRegistry<TrafficConnectorInterface> s_trafficConnectors;

void InitTrafficConnectors()
{
   ForEachModuleEntry(&OVMODULE::trafficConnectorInterface,
                      [](const OVMODULE &module, TrafficConnectorInterface *connector)
                      {
                         s_trafficConnectors.add(module.name, connector);
                         ovlog_write_tag(OVLOG_INFO, TRAFFIC_CONNECTOR_TAG, L"Traffic connector \"%ls\" registered", module.name);
                         return false;
                      });
   if (s_trafficConnectors.size() == 0)
   {
      ovlog_write_tag(OVLOG_INFO, TRAFFIC_CONNECTOR_TAG, L"No traffic connectors available");
      return;
   }
   RegisterComponent(L"TRAFFIC");
}

TrafficConnectorInterface *FindTrafficConnector(const wchar_t *name)
{
   return s_trafficConnectors.find(name);
}

StringList *GetTrafficConnectorNames()
{
   return s_trafficConnectors.names();
}
