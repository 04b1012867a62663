// The origins of collected values (where an item's values come from) by
// code, and the names clients, exports and the web API know them by; the
// services below data collection name origins without the items themselves.
#pragma once

struct CodeLookupElement;

#define DCI_ORIGIN_INTERNAL 0
#define DCI_ORIGIN_AGENT 1
#define DCI_ORIGIN_SNMP 2
#define DCI_ORIGIN_WEB_SERVICE 3
#define DCI_ORIGIN_PUSH 4
#define DCI_ORIGIN_WINPERF 5
#define DCI_ORIGIN_SMCLP 6
#define DCI_ORIGIN_SCRIPT 7
#define DCI_ORIGIN_SSH 8
#define DCI_ORIGIN_MQTT 9
#define DCI_ORIGIN_DEVICE_DRIVER 10
#define DCI_ORIGIN_MODBUS 11
#define DCI_ORIGIN_ETHERNET_IP 12
#define DCI_ORIGIN_CLOUD 13
#define DCI_ORIGIN_OTLP 14
#define DCI_ORIGIN_TRAFFIC_OBSERVER 15
#define DCI_ORIGIN_NETCONF 16
#define DCI_ORIGIN_COMPUTED 17

// The origins whose items reach a device through a node: the node tells
// whether it can be reached over each one's protocol, and the collector
// serializes their requests per node.
constexpr bool IsNodeBoundOrigin(int origin)
{
   switch (origin)
   {
      case DCI_ORIGIN_AGENT:
      case DCI_ORIGIN_WINPERF:
      case DCI_ORIGIN_SNMP:
      case DCI_ORIGIN_SMCLP:
      case DCI_ORIGIN_SSH:
      case DCI_ORIGIN_MODBUS:
      case DCI_ORIGIN_NETCONF:
         return true;
      default:
         return false;
   }
}

// Every origin code with its name, ended by a null name.
extern const CodeLookupElement g_dciOriginNames[];
