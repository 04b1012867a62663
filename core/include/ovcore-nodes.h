// Nodes and polling: the server's own node, well-known ports and the poll
// manager.
//
// Thread-safety: called on the start-up thread, the management node later
// on the poll manager's only, so two runs never overlap.
#pragma once

#include <ovmutex.h>
#include <ovthread.h>

#include <memory>
#include <vector>

class InetAddress;
class Node;

// Finds or creates the server's own node (the one node with
// NC_IS_LOCAL_MGMT) and sets g_dwMgmtNode: in cluster mode by the cluster
// node's name or advertised address, in roaming mode ("Server.RoamingMode")
// by the capability, else by the addresses of the host's interfaces. Every
// other node loses the capability. False when the server has no node of
// its own.
bool EnsureLocalManagementNode();
// The server's own node, named after the host when name is null, with the
// host name when one is given, below the infrastructure services; its
// first configuration poll runs on the calling thread.
void CreateManagementNode(const InetAddress &address, const wchar_t *name, const wchar_t *hostName);
// Fills the well-known port cache from the stored lists; a failed read
// keeps the cache as it was.
void LoadWellKnownPorts();
// The cached ports of a protocol tag ("agent", "snmp", "ssh", "vnc", case
// sensitive) in the zone (-1: every zone), in their order; the tag's
// default port when none is configured, nothing for another tag.
std::vector<uint16_t> GetWellKnownPorts(const wchar_t *tag, int32_t zoneUIN);
// The poll manager ("PollManager"); it sets ready once its poller registry
// can take polls. The handle is joined at shutdown.
THREAD StartPollManager(Condition *ready);
// Takes the backup status of every node registered for configuration
// backup from its last backup job; a step of the store's activation.
void UpdateConfigBackupStatuses();
// Takes one node's backup status from its last backup job, as a backup
// provider does when a job of its own ends.
void UpdateNodeConfigBackupStatus(Node *node);
// The entries of this folder's classes in the object class registry
// (ovcore-objects-class-registry.h).
void RegisterNodeObjectClasses();
