// Where SNMP traps enter the server's trap receiver, and the checks of a
// trap's credentials against what the sending device is configured with.
// The receiver's own listener (StartSnmpTrapReceiver) and agents that
// receive traps for the server hand them in here.
//
// EnqueueSnmpTrap answers informs, counts (GetReceivedSnmpTrapCount) and
// numbers each trap and queues it for the trap processor; while no
// processor runs, TakeQueuedSnmpTraps hands the queued traps out in arrival
// order.
//
// Thread-safety: any thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DataCollectionTarget;
class OVCPMessage;
class SNMP_Engine;
class SNMP_PDU;
class SNMP_SecurityContext;
class SNMP_Transport;

enum TrapCredentialCheckResult : int
{
   TRAP_CREDENTIALS_ACCEPTED = 0,
   TRAP_CREDENTIALS_VERSION_MISMATCH = 1,
   TRAP_CREDENTIALS_USER_NAME_MISMATCH = 2,
   TRAP_CREDENTIALS_SECURITY_LEVEL_MISMATCH = 3,
   TRAP_CREDENTIALS_COMMUNITY_MISMATCH = 4
};

// A null context accepts everything.
TrapCredentialCheckResult CheckTrapCredentials(const SNMP_PDU &pdu, const SNMP_SecurityContext *context);
// Whether one of the node's additional SNMP agents with a community of its
// own accepts a v1 or v2c trap; false for no node or SNMPv3.
bool MatchAdditionalAgentCredentials(const SNMP_PDU &pdu, const DataCollectionTarget *node);
// "SNMP.Traps.ValidateCredentials", which the node's custom attribute
// "SysConfig:SNMP.Traps.ValidateCredentials" overrides.
bool IsTrapCredentialCheckEnabled(const DataCollectionTarget *node);

// An SNMPv3 get request naming no authoritative engine.
bool IsEngineIdDiscovery(const SNMP_PDU &pdu);
// Tells the requester the engine (usmStatsUnknownEngineIDs.0 = 2) through
// the transport, whose security context becomes one of that engine.
void SendEngineIdDiscoveryReport(const SNMP_PDU &request, SNMP_Engine engine, SNMP_Transport *transport);

// How the receiver and the processor find the node that sent a trap:
// FindNodeByIP in the zone, then in every zone with
// "SNMP.Traps.SourcesInAllZones". Tests put a
// lookup of their own in place, since loopback senders belong to no node;
// an empty function restores the default.
void SetTrapSourceLookup(std::function<std::shared_ptr<DataCollectionTarget>(int32_t zoneUIN, const InetAddress &)> lookup);
// The node that sent a trap, by the lookup above.
std::shared_ptr<DataCollectionTarget> FindTrapSourceNode(int32_t zoneUIN, const InetAddress &address);


struct QueuedSnmpTrap
{
   std::unique_ptr<SNMP_PDU> pdu;
   InetAddress sourceAddress;
   int32_t zoneUIN;
   uint16_t sourcePort;
   bool isInformRequest;
};

// Takes ownership of the PDU. An inform is answered through the transport
// (which must then be given) before it is queued; the caller keeps the
// transport.
void EnqueueSnmpTrap(SNMP_PDU *pdu, const InetAddress &sourceAddress, int32_t zoneUIN, uint16_t sourcePort, SNMP_Transport *transport);
std::vector<QueuedSnmpTrap> TakeQueuedSnmpTraps();

// Each logged trap as one CMD_TRAP_LOG_RECORDS message, built once and
// handed to the listener with the trap's node (0 when none), which decides
// which client sessions see it. The client sessions register theirs; until
// then, or with null, trap records go to no client.
typedef void (*SnmpTrapRecordListener)(const OVCPMessage &record, uint32_t nodeId);
void SetSnmpTrapRecordListener(SnmpTrapRecordListener listener);
