// A server module for the traffic tests, never installed: it offers a
// traffic connector with credential fields of every type (and one of a type
// the core does not know), built three times: TRAFFICA without an
// initialize, TRAFFICB whose initialize succeeds, and TRAFFICFAIL whose
// initialize refuses with an authentication error.
#include <ovcore-business-traffic-connector.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>

#include <cwchar>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA(TRAFFIC_MODULE_NAME, "Orvane Test Vendor")

namespace
{
const TrafficConnectorCredentialField s_fields[] = {
    {"url", L"URL", L"Address of the analyser's API", TRAFFIC_CREDENTIAL_STRING, true, L"https://127.0.0.1:3000"},
    {"password", L"Password", nullptr, TRAFFIC_CREDENTIAL_PASSWORD, true, nullptr},
    {"port", L"Port", nullptr, TRAFFIC_CREDENTIAL_INTEGER, false, L"3000"},
    {"verify", L"Verify certificate", nullptr, TRAFFIC_CREDENTIAL_BOOLEAN, false, L"true"},
    {"region", L"Region", nullptr, 7, false, nullptr},
};

#if defined(TRAFFIC_INITIALIZE_FAILS)
TrafficConnectorStatus Initialize()
{
   return TC_AUTH_ERROR;
}
#elif defined(TRAFFIC_INITIALIZE_SUCCEEDS)
TrafficConnectorStatus Initialize()
{
   return TC_SUCCESS;
}
#endif

TrafficConnectorInterface MakeConnector()
{
   TrafficConnectorInterface connector{};
#if defined(TRAFFIC_INITIALIZE_FAILS) || defined(TRAFFIC_INITIALIZE_SUCCEEDS)
   connector.initialize = Initialize;
#endif
   connector.credentialFields = s_fields;
   connector.credentialFieldCount = sizeof(s_fields) / sizeof(s_fields[0]);
   return connector;
}

TrafficConnectorInterface s_connector = MakeConnector();
} // namespace

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"" TRAFFIC_MODULE_NAME, MAX_MODULE_NAME - 1);
   module->trafficConnectorInterface = &s_connector;
   return true;
}
