// SNMP beyond single requests: a device's IP routing table, the SNMP
// settings (port, version, credentials) a device answers to, the server's
// MIB tree with its display hints, the MIB compiler run for a client, and
// SNMP values as text.
//
// Thread-safety: every function may be called from any thread. The MIB tree
// is replaced under a writer lock and read under a shared one; a root from
// AcquireMIBTreeReadLock stays valid until ReleaseMIBTreeReadLock. One MIB
// compiler run goes on at a time across threads.
// Ownership: routing tables, transports and community lists returned here
// belong to the caller.
#pragma once

#include <ovsnmp.h>
#include <ovsrv-routing-table.h>
#include <ovstrlist.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NetObj;
class OVCPMessage;

// The node's routing table from inetCidrRouteTable, ipCidrRouteTable,
// ipForwardTable or ipRouteTable, the first that gives routes; null when
// none of them can be read.
std::shared_ptr<RoutingTable> SnmpGetRoutingTable(SNMP_Transport *transport, const NetObj &node);

// Whether the agent answers a GET of the test OIDs (texts such as
// ".1.3.6.1.2.1.1.2.0"); separateRequests asks them one at a time.
bool SnmpTestRequest(SNMP_Transport *transport, const StringList &testOids, bool separateRequests);

// The community strings of the zone, then those valid in every zone (-1).
StringList *GetSnmpCommunities(int32_t zoneUIN);

// A transport set up with the first port, version and credentials the
// address answers to, or null; *version receives the working version.
// proxyNodeId 0 is direct UDP, originalPort 0 none, originalContext may be
// null; zonePorts are the zone's SNMP ports (GetWellKnownPorts), tried
// after originalPort. discoveryProbe applies the discovery probe switches.
// Without offerStoredCredentials only the original context is tried, never
// the zone's communities and USM users (MayOfferStoredCredentials decides).
SNMP_Transport *SnmpCheckCommSettings(uint32_t proxyNodeId, const InetAddress &address, SNMP_Version *version, uint16_t originalPort,
                                      const std::vector<uint16_t> &zonePorts, const SNMP_SecurityContext *originalContext,
                                      const StringList &testOids, int32_t zoneUIN, bool discoveryProbe, bool offerStoredCredentials,
                                      SNMP_Version minVersion);

// The compiled MIB file: "orvane.cmib" in the data folder.
std::wstring GetCompiledMIBFilePath();
// Replaces the tree with the compiled MIB file of the data folder. A missing
// file keeps the old tree and counts as success; a damaged one keeps it too
// and gives false.
bool LoadMIBTree();
void ReloadMIBTree();

// The root under the shared lock, or null (lock released) when no tree is
// loaded; a non-null root is given back with ReleaseMIBTreeReadLock.
SNMP_MIBObject *AcquireMIBTreeReadLock();
void ReleaseMIBTreeReadLock();

// The value as text, with the MIB's display hint where one exists; null for
// a null variable or buffer or a size of 0. size in characters.
wchar_t *FormatSNMPValue(const SNMP_Variable *variable, wchar_t *buffer, size_t size);

// How the compiler's run reaches the client that asked for it: the session's
// send operation, as the sessions sit above this layer.
typedef std::function<void(const OVCPMessage &)> MibCompilerReplySender;

// Starts the MIB compiler for the session's request: RCC_SUCCESS (the
// compiler's run replies through send), RCC_RESOURCE_BUSY while another
// thread's run goes on, RCC_INTERNAL_ERROR when it cannot be started.
uint32_t CompileMibFiles(MibCompilerReplySender send, uint32_t requestId);
// That run's command line, each argument in double quotes: the MIB modules
// of the "mibs" folders of the shared and the data folder into the
// compiled MIB file.
String GetMibCompilerCommandLine();
