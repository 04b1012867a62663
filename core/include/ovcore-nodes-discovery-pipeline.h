// The acceptance of discovered addresses: the duplicate checks both stages
// share, and the discovered-address poller ("NodePoller") that runs stage 2
// and creates the nodes. AdmitPotentialNode, which the start-up installs
// behind CheckPotentialNode (ovcore-topology-discovery.h), admits addresses
// and EnqueueDiscoveredAddress hands them to stage 1.
//
// Thread-safety: stage-1 jobs run in parallel on the pool "DISCOVERY";
// stage 2 and node creation run one address at a time on the poller.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovmacaddr.h>

class Node;
class OVSL_Value;

// The admission behind CheckPotentialNode.
void AdmitPotentialNode(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId);

// Admits a neighbour address that the node saw on the interface with the
// index (ARP cache or route), judged by the subnet of that interface:
// refused when unusable, a cluster address, queued, known to a node (which
// posts SYS_DUPLICATE_IP_ADDRESS when that node's interface has another
// MAC address) or the interface subnet's broadcast address. An empty MAC
// address stands for none.
void CheckPotentialNode(Node *node, const InetAddress &address, uint32_t ifIndex, const MacAddress &macAddr,
                        DiscoveredAddressSourceType sourceType, uint32_t sourceNodeId);

// True when no known node or subnet makes the record's address a duplicate.
bool DuplicatesCheck(DiscoveredAddress *record);

// Whether a hook script's result refuses the address.
bool IsHookScriptFalse(const OVSL_Value *result);

// Stage 1 of one record; owns it.
void ProcessDiscoveredAddressStage1(DiscoveredAddress *record);
// Stage 2 of one record; owns it.
void ProcessDiscoveredAddressStage2(DiscoveredAddress *record);

// Starts the poller (detached) and the hand-over of admitted addresses to stage 1.
void StartDiscoveryPoller();
// Empties the queues and ends the poller; admitted addresses are dropped from now on.
void StopDiscoveryPoller();
