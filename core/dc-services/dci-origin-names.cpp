// The one table of origin names, which items, exports and the web API share.
#include "ovcore-dc-services-origins.h"

#include <ovtext.h>

// Pairs each origin code with the text shown for it. DataExportOriginName passes the table to
// CodeToText without a length, so the closing row with its null text marks the end and new rows
// must go before it. An origin that has no row comes out of that function as an empty string. The
// texts also go into the JSON form of a metric, so changing one changes what readers of that
// output receive.
const CodeLookupElement g_dciOriginNames[] = {{DCI_ORIGIN_INTERNAL, L"internal"},
                                              {DCI_ORIGIN_AGENT, L"agent"},
                                              {DCI_ORIGIN_SNMP, L"snmp"},
                                              {DCI_ORIGIN_WEB_SERVICE, L"websvc"},
                                              {DCI_ORIGIN_PUSH, L"push"},
                                              {DCI_ORIGIN_WINPERF, L"winperf"},
                                              {DCI_ORIGIN_SMCLP, L"smclp"},
                                              {DCI_ORIGIN_SCRIPT, L"script"},
                                              {DCI_ORIGIN_SSH, L"ssh"},
                                              {DCI_ORIGIN_MQTT, L"mqtt"},
                                              {DCI_ORIGIN_DEVICE_DRIVER, L"driver"},
                                              {DCI_ORIGIN_MODBUS, L"modbus"},
                                              {DCI_ORIGIN_ETHERNET_IP, L"ethernetip"},
                                              {DCI_ORIGIN_CLOUD, L"cloud"},
                                              {DCI_ORIGIN_OTLP, L"otlp"},
                                              {DCI_ORIGIN_TRAFFIC_OBSERVER, L"trafficobserver"},
                                              {DCI_ORIGIN_NETCONF, L"netconf"},
                                              {DCI_ORIGIN_COMPUTED, L"computed"},
                                              {0, nullptr}};
