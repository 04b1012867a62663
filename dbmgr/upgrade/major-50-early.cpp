// Steps 50.0 to 50.9 of major version 50: event template descriptions that
// name every parameter, the built-in SNMP agent's settings, stored network
// map sizes, the reshaped sensors table, and the back-ports of major 44's
// levels 25 to 28.
#include "../dbmgr.h"
#include "major-50-steps.h"
#include "step-helpers.h"
#include <ovconfig.h>
#include <ovdbmgr.h>
#include <ovunicode.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Takes a database from 50.0 to 50.10. Two steps have substantial work of their own: the first
// rewrites event descriptions from the table s_descriptions, and the one to 50.7 measures network
// maps from the XML of their elements. The others run schema statements or add variables and event
// templates through the step helpers, and four of them repeat work of major 44 as back-ports. As
// in the other majors, the new minor level is recorded last, after the work has succeeded. The
// step functions stand outside the unnamed namespace so that other source files can call them.
const std::vector<const wchar_t *> INTERFACE_ITEMS = {L"interfaceObjectId - Interface object ID", L"interfaceName - Interface name",
                                                      L"interfaceIpAddress - Interface IP address", L"interfaceNetMask - Interface netmask",
                                                      L"interfaceIndex - Interface index"};
// Rows that use this list add the agent identifiers as items of their own, since those differ:
// events 92, 94 and 95 have agentId, while event 96 has tunnelAgentId and nodeAgentId. The
// numbering runs on, so the row's own items start at 8.
const std::vector<const wchar_t *> TUNNEL_ITEMS = {L"tunnelId - Tunnel ID",
                                                   L"ipAddress - Remote system IP address",
                                                   L"systemName - Remote system name",
                                                   L"hostName - Remote system FQDN",
                                                   L"platformName - Remote system platform",
                                                   L"systemInfo - Remote system information",
                                                   L"agentVersion - Agent version"};
// Events 72, 73 and 74 use this list unchanged. A change to it alters the three descriptions
// together.
const std::vector<const wchar_t *> ACCESS_POINT_ITEMS = {L"id - Access point object ID",
                                                         L"name - Access point name",
                                                         L"macAddr - Access point MAC address",
                                                         L"ipAddr - Access point IP address",
                                                         L"vendor - Access point vendor name",
                                                         L"model - Access point model",
                                                         L"serialNumber - Access point serial number"};

// One rewritten description: the summary, the note on interface events, a
// shared list of items first, then the template's own items; or the items of
// another row.
struct TemplateDescription
{
   // Serves both as the key in event_cfg and as the target of sameItemsAs. Keep codes unique:
   // DescriptionOf returns the first match, while the update loop runs through the rows in turn,
   // so with a duplicate the later text would win.
   int32_t code;
   const wchar_t *summary;
   // Adds a sentence between the summary and the parameter list. It is set on rows that use
   // INTERFACE_ITEMS.
   bool interfaceNote;
   // Null when the row has no shared list. Otherwise it points to one of the vectors above, which
   // exist as long as the table does.
   const std::vector<const wchar_t *> *sharedItems;
   // If this is not 0, the parameters come from the named row, both its shared list and its own
   // items, and this row's two lists are ignored. The summary and the interface note still come
   // from this row. The number must be the code of a row in the table, and that row must hold its
   // items directly, because the reference is followed only once.
   int32_t sameItemsAs; // 0: none
   std::vector<const wchar_t *> items;
};

// Event codes that are not listed, such as 17 and 18, keep the description they have. Row 3 writes
// out its interface items although INTERFACE_ITEMS looks the same: it says interfaceNetmask where
// the shared list says interfaceNetMask, so swapping one for the other would change the parameter
// name shown to users. The item texts already contain name and explanation; the numbers are added
// by BuildDescription.
const TemplateDescription s_descriptions[] = {
    {1, L"Generated when new node object added to the database.", false, nullptr, 0, {L"nodeOrigin - Node origin (0 = created manually, 1 = created by network discovery, 2 = created by tunnel auto bind)"}},
    {2, L"Generated when new subnet object added to the database.", false, nullptr, 0, {L"subnetObjectId - Subnet object ID", L"subnetName - Subnet name", L"ipAddress - IP address", L"networkMask - Network mask"}},
    {3, L"Generated when new interface object added to the database.", false, nullptr, 0, {L"interfaceObjectId - Interface object ID", L"interfaceName - Interface name", L"interfaceIpAddress - Interface IP address", L"interfaceNetmask - Interface netmask", L"interfaceIndex - Interface index"}},
    {4, L"Generated when interface goes up.", true, &INTERFACE_ITEMS, 0, {}},
    {5, L"Generated when interface goes down.", true, &INTERFACE_ITEMS, 0, {}},
    {6, L"Generated when node status changed to normal.", false, nullptr, 0, {L"previousNodeStatus - Previous node status"}},
    {7, L"Generated when node status changed to \"Warning\".", false, nullptr, 6, {}},
    {8, L"Generated when node status changed to \"Minor Problem\" (informational).", false, nullptr, 6, {}},
    {9, L"Generated when node status changed to \"Major Problem\".", false, nullptr, 6, {}},
    {10, L"Generated when node status changed to critical.s", false, nullptr, 6, {}},
    {11, L"Generated when node status changed to unknown.", false, nullptr, 6, {}},
    {12, L"Generated when node status changed to unmanaged.", false, nullptr, 6, {}},
    {13, L"Generated when node capabilities changed.", false, nullptr, 0, {L"oldCapabilities - Old capabilities", L"newCapabilities - New capabilities"}},
    {16, L"Generated when interface object deleted from the database.", false, nullptr, 0, {L"interfaceIndex - Interface index", L"interfaceName - Interface name", L"interfaceIpAddress -Interface IP address", L"interfaceMask - Interface netmask"}},
    {19, L"Generated when subnet object deleted from the database.", false, nullptr, 2, {}},
    {20, L"Generated when one of the system threads hangs or stops unexpectedly.", false, nullptr, 0, {L"threadName - Thread name"}},
    {21, L"Generated when one of the system threads which previously hangs or stops unexpectedly was returned to running state.", false, nullptr, 20, {}},
    {22, L"Generated when server is unable to send notification.", false, nullptr, 0, {L"notificationChannelName - Notification channel name", L"recipientAddress - Recipient address", L"notificationSubject - Notification subject", L"notificationMessage - Notification message"}},
    {23, L"Generated when server detects change of interface's MAC address.", false, nullptr, 0, {L"interfaceObjectId - Interface object ID", L"interfaceIndex - Interface index", L"interfaceName - Interface name", L"oldMacAddress - Old MAC address", L"newMacAddress - New MAC address"}},
    {24, L"Generated when server detects invalid network mask on an interface.", false, nullptr, 0, {L"interfaceObjectId - Interface object ID", L"interfaceIndex - Interface index", L"interfaceName - Interface name", L"actualNetworkMask - Actual network mask on interface", L"correctNetworkMask - Correct network mask"}},
    {25, L"Generated when network service is not responding to management server as expected.", false, nullptr, 0, {L"serviceName - Service name", L"serviceObjectId - Service object ID", L"serviceType - Service type"}},
    {26, L"Generated when network service responds as expected after failure.", false, nullptr, 25, {}},
    {27, L"Generated when management server is unable to determine state of the network service due to agent or server-to-agent communication failure.", false, nullptr, 25, {}},
    {29, L"Generated when communication with the node re-established.", false, nullptr, 0, {L"reason - Reason"}},
    {34, L"Default event for condition activation.", false, nullptr, 0, {L"conditionObjectId - Condition object ID", L"conditionObjectName - Condition object name", L"previousConditionStatus - Previous condition status", L"currentConditionStatus - Current condition status"}},
    {35, L"Default event for condition deactivation.", false, nullptr, 34, {}},
    {38, L"Generated when cluster resource moved between nodes.", false, nullptr, 0, {L"resourceId - Resource ID", L"resourceName - Resource name", L"previousOwnerNodeId - Previous owner node ID", L"previousOwnerNodeName - Previous owner node name", L"newOwnerNodeId - New owner node ID", L"newOwnerNodeName - New owner node name"}},
    {39, L"Generated when cluster resource goes down.", false, nullptr, 0, {L"resourceId - Resource ID", L"resourceName - Resource name", L"lastOwnerNodeId - Last owner node ID", L"lastOwnerNodeName - Last owner node name"}},
    {40, L"Generated when cluster resource goes up.", false, nullptr, 0, {L"resourceId - Resource ID", L"resourceName - Resource name", L"newOwnerNodeId - New owner node ID", L"newOwnerNodeName - New owner node name"}},
    {43, L"Generated when alarm timeout expires.", false, nullptr, 0, {L"alarmId - Alarm ID", L"alarmMessage - Alarm message", L"alarmKey - Alarm key", L"originalEventCode - Original event code", L"originalEventName - Original event name"}},
    {45, L"Generated when interface goes to unknown state.", true, &INTERFACE_ITEMS, 0, {}},
    {46, L"Generated when interface administratively disabled.", true, &INTERFACE_ITEMS, 0, {}},
    {47, L"Generated when interface goes to testing state.", true, &INTERFACE_ITEMS, 0, {}},
    {48, L"Generated when system detects an event storm.", false, nullptr, 0, {L"eps - Events per second", L"duration - Duration", L"threshold - Threshold"}},
    {49, L"Generated when system clears event storm condition.", false, nullptr, 48, {}},
    {50, L"Generated when system detects loss of network connectivity based on beacon probing.", false, nullptr, 0, {L"numberOfBeacons - Number of beacons"}},
    {51, L"Generated when system detects restoration of network connectivity based on beacon probing.", false, nullptr, 50, {}},
    {56, L"Generated when primary IP address changed (usually because of primary name change or DNS change).", false, nullptr, 0, {L"newIpAddress - New IP address", L"oldIpAddress - Old IP address", L"primaryHostName - Primary host name"}},
    {57, L"Generated when switch port PAE state changed.", false, nullptr, 0, {L"newPaeStateCode - New PAE state code", L"newPaeStateText - New PAE state as text", L"oldPaeStateCode - Old PAE state code", L"oldPaeStateText - Old PAE state as text", L"interfaceIndex - Interface index", L"interfaceName - Interface name"}},
    {58, L"Generated when switch port backend authentication state changed.", false, nullptr, 0, {L"newBackendStateCode - New backend state code", L"newBackendStateText - New backend state as text", L"oldBackendStateCode - Old backend state code", L"oldBackendStateText - Old backend state as text", L"interfaceIndex - Interface index", L"interfaceName - Interface name"}},
    {59, L"Generated when switch port PAE state changed to FORCE UNAUTHORIZE.", false, nullptr, 0, {L"interfaceIndex - Interface index", L"interfaceName - Interface name"}},
    {60, L"Generated when switch port backend authentication state changed to FAIL.", false, nullptr, 59, {}},
    {61, L"Generated when switch port backend authentication state changed to TIMEOUT.", false, nullptr, 59, {}},
    {62, L"Generated when interface goes up but it's expected state set to DOWN.", true, &INTERFACE_ITEMS, 0, {}},
    {63, L"Generated when interface goes down and it's expected state is DOWN.", true, &INTERFACE_ITEMS, 0, {}},
    {64, L"Generated when node bound to container object by autobind rule.", false, nullptr, 0, {L"nodeId - Node ID", L"nodeName - Node name", L"containerId - Container ID", L"containerName - Container name"}},
    {65, L"Generated when node unbound from container object by autobind rule.", false, nullptr, 64, {}},
    {66, L"Generated when template applied to node by autoapply rule.", false, nullptr, 0, {L"nodeId - Node ID", L"nodeName - Node name", L"templateId - Template ID", L"templateName - Template name"}},
    {67, L"Generated when template removed from node by autoapply rule.", false, nullptr, 66, {}},
    {68, L"Generated when node is unreachable by management server because of network failure.", false, nullptr, 0, {L"reasonCode - Reason Code", L"reason - Reason", L"rootCauseNodeId - Root Cause Node ID", L"rootCauseNodeName - Root Cause Node Name", L"rootCauseInterfaceId - Root Cause Interface ID", L"rootCauseInterfaceName - Root Cause Interface Name", L"description - Description"}},
    {71, L"Generated when peer information for interface changes.", false, nullptr, 0, {L"localIfId - Local interface object ID", L"localIfIndex - Local interface index", L"localIfName - Local interface name", L"localIfIP - Local interface IP address", L"localIfMAC - Local interface MAC address", L"remoteNodeId - Peer node object ID", L"remoteNodeName - Peer node name", L"remoteIfId - interface object ID", L"remoteIfIndex - Peer interface index", L"remoteIfName - Peer interface name", L"remoteIfIP - Peer interface IP address", L"remoteIfMAC - Peer interface MAC address", L"protocol - Discovery protocol"}},
    {72, L"Generated when access point state changes to ADOPTED.", false, &ACCESS_POINT_ITEMS, 0, {}},
    {73, L"Generated when access point state changes to UNADOPTED.", false, &ACCESS_POINT_ITEMS, 0, {}},
    {74, L"Generated when access point state changes to DOWN.", false, &ACCESS_POINT_ITEMS, 0, {}},
    {75, L"Generated when when network mask on interface is corrected.", false, nullptr, 0, {L"interfaceObjectId - Interface object ID", L"interfaceName - Interface name", L"interfaceIpAddress - Interface IP address", L"interfaceNetmask - Interface netmask", L"interfaceIndex - Interface index", L"interfaceOldMask - Interface old mask"}},
    {76, L"Generated when IP address added to interface.", false, nullptr, 0, {L"interfaceObjectId - object ID", L"interfaceName - Interface name", L"ipAddress - IP address", L"networkMask - Network mask", L"interfaceIndex - Interface index"}},
    {77, L"Generated when IP address deleted from interface.", false, nullptr, 76, {}},
    {78, L"Generated when node, cluster, or mobile device entered maintenance mode.", false, nullptr, 0, {L"comments - Comments", L"userId - Initiating user ID", L"userName - Initiating user name"}},
    {79, L"Generated when node, cluster, or mobile device left maintenance mode.", false, nullptr, 0, {L"userId - Initiating user ID", L"userName - Initiating user name"}},
    {80, L"Generated when LDAP synchronization error occurs.", false, nullptr, 0, {L"userId - User ID", L"userGuid - User GUID", L"userLdapDn - User LDAP DN", L"userName - User name", L"description - Problem description"}},
    {81, L"Generated on status poll if agent reports problem with log file.", false, nullptr, 0, {L"statusCode - Status code", L"description - Description"}},
    {82, L"Generated on status poll if agent reports local database problem.", false, nullptr, 81, {}},
    {83, L"Generated when interface expected state set to UP.", false, nullptr, 0, {L"interfaceIndex - Interface index", L"intefaceName - Interface name"}},
    {84, L"Generated when interface expected state set to DOWN.", false, nullptr, 83, {}},
    {85, L"Generated when interface expected state set to IGNORE.", false, nullptr, 83, {}},
    {86, L"Generated when server detects routing loop during network path trace.", false, nullptr, 0, {L"protocol - Protovol (IPv4 or IPv6)", L"destNodeId - Path trace destination node ID", L"destAddress - Path trace destination address", L"sourceNodeId - Path trace source node ID", L"sourceAddress - Path trace source node address", L"prefix - Routing prefix (subnet address)", L"prefixLength - Routing prefix length (subnet mask length)", L"nextHopNodeId - Next hop node ID", L"nextHopAddress - Next hop address"}},
    {87, L"Generated when new software package is found.", false, nullptr, 0, {L"name - Package name", L"version - Package version"}},
    {88, L"Generated when software package version change is detected.", false, nullptr, 0, {L"name - Package name", L"version - New package version", L"previousVersion - Old package version"}},
    {89, L"Generated when software package removal is detected.", false, nullptr, 0, {L"name - Package name", L"version - Last known package version"}},
    {92, L"Generated when unbound agent tunnel is not bound or closed for more than configured threshold.", false, &TUNNEL_ITEMS, 0, {L"agentId - Agent ID", L"idleTimeout - Configured idle timeout"}},
    {93, L"Generated when agent ID change detected.", false, nullptr, 0, {L"oldAgentId - Old agent ID", L"newAgentId - New agent ID"}},
    {94, L"Generated when agent tunnel is open and bound.", false, &TUNNEL_ITEMS, 0, {L"agentId - Agent ID"}},
    {95, L"Generated when agent tunnel is closed.", false, &TUNNEL_ITEMS, 0, {L"agentId - Agent ID"}},
    {96, L"Generated when agent ID mismatch detected during tunnel bind.", false, &TUNNEL_ITEMS, 0, {L"tunnelAgentId - Tunnel agent ID", L"nodeAgentId - Node agent ID"}},
    {98, L"Generated when new hardware component is found.", false, nullptr, 0, {L"category - Category", L"type - Type", L"vendor - Vendor", L"model - Model", L"location - Location", L"partNumber - Part number", L"serialNumber - Serial number", L"capacity - Capacity", L"description - Description"}},
    {99, L"Generated when hardware component removal is detected.", false, nullptr, 0, {L"category - Category", L"type - Type", L"vendor - Vendor", L"model - Model", L"location - Location", L"partNumber - Part number", L"serialnumber - Serial number", L"capacity - Capacity", L"description - Description"}},
    {100, L"Generated when node is deleted by network discovery de-duplication process.", false, nullptr, 0, {L"originalNodeObjectId - Original node object ID", L"originalNodeName - Original node name", L"originalNodePrimaryHostName - Original node primary host name", L"duplicateNodeObjectId - Duplicate node object ID", L"duplicateNodeName - Duplicate node name", L"duplicateNodePrimaryHostName - Duplicate node primary host name", L"reason - Reason"}},
    {101, L"Generated when possibly duplicate IP address is detected by network discovery process.", false, nullptr, 0, {L"ipAddress - IP address", L"knownNodeId - Known node object ID", L"knownNodeName - Known node name", L"knownInterfaceName - Known interface name", L"knownMacAddress - Known MAC address", L"discoveredMacAddress - Discovered MAC address", L"discoverySourceNodeId - Discovery source node object ID", L"discoverySourceNodeName - Discovery source node name", L"discoveryDataSource - Discovery data source"}},
    {107, L"Generated when internal housekeeper task completes.", false, nullptr, 0, {L"elapsedTime - Housekeeper execution time in seconds"}},
    {109, L"Generated when system detects an SNMP trap flood.", false, nullptr, 0, {L"snmpTrapsPerSecond - SNMP traps per second", L"duration - Duration", L"threshold - Threshold"}},
    {110, L"Generated after SNMP trap flood state is cleared.", false, nullptr, 109, {}},
    {111, L"Generated when device geolocation change is detected.", false, nullptr, 0, {L"newLatitude - Latitude of new location in degrees", L"newLongitude - Longitude of new location in degrees", L"newLatitudeAsString- Latitude of new location in textual form", L"newLongitudeAsString - Longitude of new location in textual form", L"previousLatitude - Latitude of previous location in degrees", L"previousLongitude - Longitude of previous location in degrees", L"previousLatitudeAsString - Latitude of previous location in textual form", L"previoudLongitudeAsString - Longitude of previous location in textual form"}},
    {112, L"Generated when new device geolocation is within restricted area.", false, nullptr, 0, {L"newLatitude - Latitude of new location in degrees", L"newLongitude - Longitude of new location in degrees", L"newLatitudeAsString- Latitude of new location in textual form", L"newLongitudeAsString - Longitude of new location in textual form", L"areaName - Area name", L"areaId - Area ID"}},
    {113, L"Generated when new device geolocation is ouside allowed areas.", false, nullptr, 0, {L"newLatitude - Latitude of new location in degrees", L"newLongitude - Longitude of new location in degrees", L"newLatitudeAsString- Latitude of new location in textual form", L"newLongitudeAsString - Longitude of new location in textual form"}},
    {114, L"Generated when node added to cluster object by autoadd rule.", false, nullptr, 0, {L"nodeId - Node ID", L"nodeName - Node name", L"clusterId - Cluster ID", L"clusterName - Cluster name"}},
    {115, L"Generated when node removed from cluster object by autoadd rule.", false, nullptr, 114, {}},
    {116, L"Generated when new tunnel is replacing existing one and host data mismatch is detected.", false, nullptr, 0, {L"tunnelId - Tunnel ID", L"oldIPAddress - Old remote system IP address", L"newIPAddress - New remote system IP address", L"oldSystemName - Old remote system name", L"newSystemName- New remote system name", L"oldHostName - Old remote system FQDN", L"newHostName - New remote system FQDN", L"oldHardwareId - Old hardware ID", L"newHardwareId - New hardware ID"}},
    {117, L"Generated when agent policy within template fails validation.", false, nullptr, 0, {L"templateName - Template name", L"templateId - Template ID", L"policyName - Policy name", L"policyType - Policy type", L"policyId - Policy ID", L"additionalInfo - Additional info"}},
    {119, L"Generated when duplicate MAC address found.", false, nullptr, 0, {L"macAddress - MAC address", L"listOfInterfaces - List of interfaces where MAC address was found"}},
    {125, L"Generated when notification channel fails health check.", false, nullptr, 0, {L"channelName - Notification channel name", L"channelDriverName - Notification channel driver name"}},
    {126, L"Generated when notification channel passes health check.", false, nullptr, 125, {}},
};

// The result of the search is dereferenced at once, so the code must be present in the table. The
// one caller passes the sameItemsAs value of a row, which makes this a rule for whoever edits the
// table. A linear search is enough for a table of this size.
const TemplateDescription &DescriptionOf(int32_t code)
{
   return *std::find_if(std::begin(s_descriptions), std::end(s_descriptions), [code](const TemplateDescription &d) { return d.code == code; });
}

// Puts together the summary, the optional note, the heading and the numbered parameters, with the
// line ends written as \r\n. For event 7 the text begins with its own summary about "Warning", and
// the single item, numbered 1, is previousNodeStatus, taken from row 6.
String BuildDescription(const TemplateDescription &row)
{
   StringBuffer text(row.summary);
   // Taken from the row itself and not from the row that lends the items, so a row that borrows
   // its items must set its own flag.
   if (row.interfaceNote)
      text.append(L"\r\nPlease note that source of event is node, not an interface itself.");
   text.append(L"\r\nParameters:");
   // Picks the row that supplies the parameters. From here on only source is read, which is how
   // the row's own lists are passed over when it refers to another one.
   const TemplateDescription &source = (row.sameItemsAs != 0) ? DescriptionOf(row.sameItemsAs) : row;
   // One counter serves both loops, so the numbers do not restart. For event 92 the seven tunnel
   // items get 1 to 7, then agentId gets 8 and idleTimeout gets 9.
   int number = 1;
   if (source.sharedItems != nullptr)
   {
      for (const wchar_t *item : *source.sharedItems)
         text.append(String::format(L"\r\n   %d) %ls", number++, item));
   }
   for (const wchar_t *item : source.items)
      text.append(String::format(L"\r\n   %d) %ls", number++, item));
   return text;
}

// Prepares the update once and runs it for the rows of the table, each run under its own
// savepoint. A code that has no row in event_cfg matches nothing and is no failure. Descriptions
// that were edited by hand are replaced.
bool RewriteTemplateDescriptions()
{
   // If the statement cannot be prepared, nothing is rewritten, and the step counts as done only
   // when errors are to be ignored.
   db_statement_t *update = PrepareForStep(L"UPDATE event_cfg SET description=? WHERE event_code=?", true);
   if (update == nullptr)
      return g_ignoreErrors;
   bool success = true;
   for (const TemplateDescription &row : s_descriptions)
   {
      // The text must stay alive until the statement has run, because the bind below hands over a
      // pointer to it. It is declared inside the loop and the statement runs in the same pass, so
      // the pointer remains valid for as long as it is needed.
      String description = BuildDescription(row);
      DBBind(update, 1, DB_SQLTYPE_TEXT, description.cstr(), DB_BIND_STATIC);
      DBBind(update, 2, DB_SQLTYPE_INTEGER, row.code);
      if (!RunUnderSavepoint([update] { return SQLExecute(update); }))
      {
         // Leaves the loop instead of returning, so that the prepared statement is still freed
         // below. The remaining rows are not tried.
         success = false;
         break;
      }
   }
   DBFreeStatement(update);
   return success;
}

// A map's size from its elements: 0 by 0 (the default size) unless an
// element reaches past 1300 by 850.
struct MapExtent
{
   // Has no default value. StoreMapSizes sets it on a new MapExtent before anything reads it, and
   // store needs it to find the map.
   uint32_t mapId;
   // The starting width and height are a lower bound: include can only raise them. They match the
   // limits tested in store and the values of the two DefaultWidth and DefaultHeight variables
   // that the step to 50.7 creates, so the numbers have to be changed together.
   int32_t width = 1300;
   int32_t height = 850;

   // Widens the extent so that it covers one element, given as XML with the root tag "element".
   // Values that the XML lacks fall back to defaults: type 1 and position 0, 0. Calling it in a
   // different order of elements gives the same result, since it only takes maxima.
   void include(const wchar_t *elementData)
   {
      Config element;
      // The XML loader is given bytes and a byte count, so the wide text is converted to UTF-8
      // first. strlen is the right measure here because it counts bytes, not characters. The
      // buffer belongs to this method and is freed once the loader has run.
      char *utf8 = UTF8StringFromWideString(elementData);
      element.loadXmlConfigFromMemory(utf8, strlen(utf8), L"<database>", "element");
      MemFree(utf8);
      int32_t type = element.getValueAsInt(L"type", 1);
      int32_t x = element.getValueAsInt(L"/posX", 0);
      int32_t y = element.getValueAsInt(L"/posY", 0);
      // Elements of type 2 bring their own width and height. One at x 1200 with width 300 raises
      // the map's width to 1500. If the size is missing, 0 is added and just the position counts.
      if (type == 2)
      {
         width = std::max(width, x + element.getValueAsInt(L"/width", 0));
         height = std::max(height, y + element.getValueAsInt(L"/height", 0));
      }
      else
      {
         // Other elements are counted as 50 by 50. An element at x 1250 reaches exactly 1300 and
         // changes nothing, while one at x 1251 raises the width to 1301.
         width = std::max(width, x + 50);
         height = std::max(height, y + 50);
      }
   }

   bool store() const
   {
      // A map that fits the default size needs no update, because the step has already set its
      // columns to 0. Reaching the limit exactly still counts as fitting.
      if ((width <= 1300) && (height <= 850))
         return true;
      // Both numbers are written even if just one exceeds its limit. A map measured at 1500 by 850
      // is stored as 1500 and 850, not as 1500 and 0.
      return RunUnderSavepoint([this] { return SQLQueryFormatted(L"UPDATE network_maps SET width=%d,height=%d WHERE id=%u", width, height, mapId); });
   }
};

// Goes through the elements of all maps in one pass and stores a map when the next one begins.
// Maps without elements do not turn up in the query and keep the 0 by 0 set earlier in the step.
bool StoreMapSizes()
{
   // The sort order is essential: the loop recognises a new map by a change of map_id. Unsorted
   // rows would split a map into several groups, and a later group could overwrite the size found
   // by an earlier one.
   db_result_t *rows = SelectForStep(L"SELECT element_data,map_id FROM network_map_elements ORDER BY map_id");
   // If the elements cannot be read, the step fails, unless errors are ignored; in that case it
   // goes on and the maps keep 0 by 0.
   if (rows == nullptr)
      return g_ignoreErrors;
   int count = DBGetNumRows(rows);
   bool success = true;
   MapExtent map;
   for (int row = 0; row < count && success; row++)
   {
      uint32_t mapId = DBGetFieldUInt32(rows, row, 1);
      // The first row has no previous map to store, so it just sets the identifier. Comparing here
      // instead would read mapId before it has a value.
      if (row == 0)
      {
         map.mapId = mapId;
      }
      else if (mapId != map.mapId)
      {
         // The finished map is stored before its extent is replaced. The fresh object brings the
         // width and height back to 1300 and 850; without it the size of one map would carry over
         // to the next. A failure here ends the loop after this row.
         success = map.store();
         map = MapExtent();
         map.mapId = mapId;
      }
      // An element whose data is null is passed over and does not affect the size.
      wchar_t *data = DBGetField(rows, row, 0, nullptr, 0);
      if (data != nullptr)
         map.include(data);
      MemFree(data);
   }
   // The loop stores a map when another one follows, so the last map is still open here. With no
   // rows at all there is no map and mapId was never set, hence the test of count. After a failure
   // nothing more is stored.
   if (success && (count > 0))
      success = map.store();
   // Reached on success and on failure alike, since the loop records an error in success and does
   // not return from the middle.
   DBFreeResult(rows);
   return success;
}
} // namespace

bool UpgradeFrom50_0To50_1()
{
   return RewriteTemplateDescriptions() && RecordStepMinor(1);
}

bool UpgradeFrom50_1To50_2()
{
   // The column is nullable and gets no value, so existing maps have null as their script.
   return RunStepQuery(L"ALTER TABLE network_maps ADD link_styling_script $SQL:TEXT") && RecordStepMinor(2);
}

bool UpgradeFrom50_2To50_3()
{
   // The same variable with the same default as in the step from 44.24 to 44.25, which the numbers
   // 44 and 25 refer to. Keep the two definitions equal, or a database's settings would depend on
   // the path it was upgraded by.
   return CreateBackPortedVariables(44, 25,
                                    {{L"Objects.Maintenance.PredefinedPeriods", L"1h,8h,1d", 'S', L"", false,
                                      L"Predefined object maintenance periods. Use m for minutes, h for hours and d for days."}}) &&
          RecordStepMinor(3);
}

bool UpgradeFrom50_3To50_4()
{
   // Holds the work as a function so that RunBackPortedWork can be given it together with level
   // 44.26. The template is the same, down to its GUID, as the one that the step from 44.25 to
   // 44.26 creates, and the two must stay equal.
   auto createTemplate = []
   {
      return CreateStepEventTemplate(
          141, L"SYS_IF_SPEED_CHANGED", 0, L"3967eab5-71c0-4ba7-aeb9-eb70bcf5caa9",
          L"Interface %<ifName> speed changed from %<oldSpeedText> to %<newSpeedText>",
          EventDescription(L"Generated when system detects interface speed change.",
                           {{L"ifIndex", L"Interface index"},
                            {L"ifName", L"Interface name"},
                            {L"oldSpeed", L"Old speed in bps"},
                            {L"oldSpeedText", L"Old speed in bps with optional multiplier (kbps, Mbps, etc.)"},
                            {L"newSpeed", L"New speed in bps"},
                            {L"newSpeedText", L"New speed in bps with optional multiplier (kbps, Mbps, etc.)"}}));
   };
   return RunBackPortedWork(44, 26, createTemplate) && RecordStepMinor(4);
}

bool UpgradeFrom50_4To50_5()
{
   // The default 7 for the allowed versions is 1 + 2 + 4, which by the variable's own description
   // stands for versions 1, 2c and 3 together. The two method variables default to 0, and the rows
   // in config_values below label that value None for both. 65535, given for the listener port, is
   // the highest possible port number.
   return CreateStepVariables(
              {{L"SNMP.Agent.AllowedVersions", L"7", 'I', nullptr, false,
                L"A bitmask for SNMP versions allowed by built-in SNMP agent (sum the values to allow multiple versions at once): 1 = version "
                L"1, 2 = version 2c, 4 = version 3)."},
               {L"SNMP.Agent.CommunityString", L"derode", 'S', nullptr, false,
                L"Community string for SNMPv1/v2 requests to built-in SNMP agent."},
               {L"SNMP.Agent.Enable", L"0", 'B', nullptr, true, L"Enable/disable built-in SNMP agent."},
               {L"SNMP.Agent.ListenerPort", L"161", 'I', nullptr, false, L"Port used by built-in SNMP agent."},
               {L"SNMP.Agent.V3.AuthenticationMethod", L"0", 'C', nullptr, false,
                L"Authentication method for SNMPv3 requests to built-in SNMP agent."},
               {L"SNMP.Agent.V3.AuthenticationPassword", L"", 'S', nullptr, false,
                L"Authentication password for SNMPv3 requests to built-in SNMP agent."},
               {L"SNMP.Agent.V3.EncryptionMethod", L"0", 'C', nullptr, false,
                L"Encryption method for SNMPv3 requests to built-in SNMP agent."},
               {L"SNMP.Agent.V3.EncryptionPassword", L"", 'S', nullptr, false,
                L"Encryption password for SNMPv3 requests to built-in SNMP agent."},
               {L"SNMP.Agent.V3.UserName", L"orvane", 'S', nullptr, false, L"User name for SNMPv3 requests to built-in SNMP agent."}}) &&
          RunStepBatch(
              L"INSERT INTO config_values (var_name,var_value) VALUES ('SNMP.Agent.ListenerPort','65535')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','0','None')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','1','MD5')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','2','SHA-1')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','3','SHA-224')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','4','SHA-256')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','5','SHA-384')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.AuthenticationMethod','6','SHA-512')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.EncryptionMethod','0','None')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.EncryptionMethod','1','DES')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.EncryptionMethod','2','AES-128')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.EncryptionMethod','3','AES-192')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.Agent.V3.EncryptionMethod','4','AES-256')\n") &&
          RecordStepMinor(5);
}

bool UpgradeFrom50_5To50_6()
{
   // Drops the table together with its rows; nothing is copied from it beforehand.
   return RunUnderSavepoint([] { return SQLQuery(L"DROP TABLE dct_column_names"); }, StatementKind::Checked) && RecordStepMinor(6);
}

bool UpgradeFrom50_6To50_7()
{
   // The order matters. The columns are added and filled with 0 first, since existing maps would
   // otherwise violate NOT NULL. StoreMapSizes runs last because it updates those columns and
   // leaves maps alone that fit the default size, relying on the 0 already being there.
   return CreateStepVariables({{L"Objects.NetworkMaps.DefaultWidth", L"1300", 'I', L"pixels", false, L"Default network map width"},
                               {L"Objects.NetworkMaps.DefaultHeight", L"850", 'I', L"pixels", false, L"Default network map height"}}) &&
          RunStepBatch(L"ALTER TABLE network_maps ADD width integer\nALTER TABLE network_maps ADD height integer\n"
                       L"UPDATE network_maps SET height=0,width=0\n") &&
          SetStepNotNull(L"network_maps", L"width") && SetStepNotNull(L"network_maps", L"height") && StoreMapSizes() && RecordStepMinor(7);
}

bool UpgradeFrom50_7To50_8()
{
   // The same conversion as in the step from 44.26 to 44.27: add long text columns, copy the keys,
   // drop the old columns, rename the new ones. The copy has to come before the drops, which
   // destroy the old values, and the renames have to wait until the old names are free.
   auto convertKeys = []
   {
      return RunStepBatch(L"ALTER TABLE ssh_keys ADD tmp_public_key $SQL:TEXT\nALTER TABLE ssh_keys ADD tmp_private_key $SQL:TEXT\n"
                          L"UPDATE ssh_keys SET tmp_public_key=public_key, tmp_private_key=private_key\n") &&
             RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"ssh_keys", L"public_key"); }) &&
             RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"ssh_keys", L"private_key"); }) &&
             RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"ssh_keys", L"tmp_public_key", L"public_key"); }) &&
             RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"ssh_keys", L"tmp_private_key", L"private_key"); });
   };
   return RunBackPortedWork(44, 27, convertKeys) && RecordStepMinor(8);
}

bool UpgradeFrom50_8To50_9()
{
   // The contents of these columns are given up, not moved elsewhere. The three columns that are
   // resized or renamed further down must not appear in this list.
   static const wchar_t *const droppedColumns[] = {L"communication_protocol", L"xml_reg_config", L"xml_config", L"meta_type",
                                                   L"description", L"last_connection_time", L"frame_count", L"signal_strenght",
                                                   L"signal_noise", L"frequency"};
   // The columns go one at a time, each under its own savepoint. The first failure ends the step
   // before the resizing starts, and the level stays at 50.8.
   for (const wchar_t *column : droppedColumns)
   {
      if (!RunUnderSavepoint([column] { return DBDropColumn(g_dbHandle, L"sensors", column); }))
         return false;
   }
   // Renaming proxy_node keeps its values under the new name gateway_node. The columns
   // modbus_unit_id and capabilities are filled with 255 and 0 before they become NOT NULL; 255 is
   // also the unit that the step to 44.17 gives to nodes. The model column is not filled and stays
   // nullable.
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"sensors", L"serial_number", 63, true); }) &&
          RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"sensors", L"device_address", 127, true); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"sensors", L"proxy_node", L"gateway_node"); }) &&
          RunStepBatch(L"ALTER TABLE sensors ADD model varchar(127)\nALTER TABLE sensors ADD modbus_unit_id integer\n"
                       L"ALTER TABLE sensors ADD capabilities integer\nUPDATE sensors SET modbus_unit_id=255,capabilities=0\n") &&
          SetStepNotNull(L"sensors", L"modbus_unit_id") && SetStepNotNull(L"sensors", L"capabilities") && RecordStepMinor(9);
}

bool UpgradeFrom50_9To50_10()
{
   // Repeats the variable of the step from 44.27 to 44.28 for databases that did not pass that
   // level. Its default is 0 in both places, and the two should be changed together.
   return CreateBackPortedVariables(44, 28,
                                    {{L"Syslog.ParseUnknownSourceMessages", L"0", 'B', nullptr, false,
                                      L"Enable or disable parsing of syslog messages received from unknown sources."}}) &&
          RecordStepMinor(10);
}
