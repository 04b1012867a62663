// The traffic connectors that modules provide: each initialised at start-up
// and registered by its module's name, found by that name, described with
// its credential fields for clients, and the texts of their results.
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business.h"
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-module-registry.h"
#include "ovcore-kernel-modules.h"

#include <jansson.h>
#include <ovjson.h>

#include <memory>

static const wchar_t *const TRAFFIC_CONNECTOR_TAG = L"traffic.connector";

// Shared by the functions below. It is filled by InitTrafficConnectors from the modules loaded by
// then, so that call has to come after the modules and before the lookups.
static ModuleInterfaceRegistry<TrafficConnectorInterface> s_trafficConnectors;

// The member pointer tells the shared routine which interface to take from a module. The TRAFFIC
// component is announced when the routine reports success, which it does not do when no connector
// is available.
void InitTrafficConnectors()
{
   if (RegisterModuleConnectors(s_trafficConnectors, &OVMODULE::trafficConnectorInterface, L"Traffic", L"traffic", TRAFFIC_CONNECTOR_TAG))
      RegisterComponent(L"TRAFFIC");
}

TrafficConnectorInterface *FindTrafficConnector(const wchar_t *name)
{
   return s_trafficConnectors.find(name);
}

// Hands over a list that the caller must delete.
StringList *GetTrafficConnectorNames()
{
   return s_trafficConnectors.names();
}

const wchar_t *GetTrafficConnectorErrorMessage(TrafficConnectorStatus status)
{
   return ConnectorStatusText(status);
}

static const char *CredentialTypeName(int32_t type)
{
   switch (type)
   {
   case TRAFFIC_CREDENTIAL_PASSWORD:
      return "password";
   case TRAFFIC_CREDENTIAL_INTEGER:
      return "integer";
   case TRAFFIC_CREDENTIAL_BOOLEAN:
      return "boolean";
   // A type without a name of its own is shown to clients as plain text.
   default:
      return "string";
   }
}

static json_t *CredentialFieldToJson(const TrafficConnectorCredentialField &field)
{
   json_t *json = json_object();
   // json_string gives no value for a null pointer and the key would then be missing, so a null
   // name becomes an empty one. The null texts below end up as JSON null.
   json_object_set_new(json, "name", json_string((field.name != nullptr) ? field.name : ""));
   json_object_set_new(json, "displayName", json_string_w(field.displayName));
   json_object_set_new(json, "description", json_string_w(field.description));
   json_object_set_new(json, "type", json_string(CredentialTypeName(field.type)));
   json_object_set_new(json, "required", json_boolean(field.required));
   json_object_set_new(json, "defaultValue", json_string_w(field.defaultValue));
   return json;
}

json_t *GetTrafficConnectorsAsJson()
{
   json_t *connectors = json_array();
   std::unique_ptr<StringList> names(GetTrafficConnectorNames());
   for (int i = 0; i < names->size(); i++)
   {
      const TrafficConnectorInterface *connector = FindTrafficConnector(names->get(i));
      json_t *fields = json_array();
      for (size_t k = 0; k < connector->credentialFieldCount; k++)
         json_array_append_new(fields, CredentialFieldToJson(connector->credentialFields[k]));
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string_w(names->get(i)));
      // The _new calls take over the references, so the returned array is the one thing the caller
      // has to release.
      json_object_set_new(entry, "credentialFields", fields);
      json_array_append_new(connectors, entry);
   }
   return connectors;
}
