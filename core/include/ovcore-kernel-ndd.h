// Network device drivers (".ndd" plug-in libraries in the "ndd" folder of
// the library directory) and the choice of a driver for a device. The
// server adds no search folder while it loads them: a driver finds the
// libraries it depends on through its own run path ($ORIGIN).
//
// Thread-safety: the driver table is filled once at activation and read
// without a lock by the pollers afterwards.
#pragma once

class NetworkDeviceDriver;
class ServerConsole;
class SNMP_ObjectId;
class SNMP_Transport;
class StringList;

void LoadNetworkDeviceDrivers();
// Never null: the generic driver serves every device no driver claims.
NetworkDeviceDriver *FindDriverForNode(const wchar_t *nodeName, const SNMP_ObjectId &objectId, const wchar_t *manualDriverName,
                                       SNMP_Transport *transport);
NetworkDeviceDriver *FindDriverByName(const wchar_t *name);
void GetDriverTestOIDs(StringList *list);
void PrintNetworkDeviceDrivers(ServerConsole *console);
