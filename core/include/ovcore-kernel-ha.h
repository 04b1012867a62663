// High-availability settings and status: the "CLUSTER" section of the
// configuration file and the few questions the rest of the server asks about
// the cluster (cluster mode, fencing, the gap between record IDs, the journal
// retention, the lease holder). Outside cluster mode every answer is that of
// a server running alone: not fenced, gap 0, no lease manager, no active
// server address.
//
// Thread-safety: HALoadConfig runs once on the main thread before any other
// thread asks; the settings are constant afterwards. The fenced flag is
// atomic and, once set, stays set for the life of the process. The lease
// manager is stored and cleared by the cluster controller only.
#pragma once

#include <cstddef>
#include <cstdint>

class HALeaseManager;
struct db_handle_t;

// Exit code of a process that leaves the active role without a clean
// shutdown; the service manager restarts it into standby.
#define HA_EXIT_CODE_RESTART_STANDBY 94

struct HAClusterConfig
{
   bool clusterMode;
   wchar_t nodeName[64];
   wchar_t nodeAddress[256];
   wchar_t peerAddress[256]; // empty: the peer channel only accepts connections
   uint16_t peerPort;        // 0: the same port as channelPort
   uint16_t channelPort;
   uint32_t leaseRefreshInterval; // seconds
   uint32_t leaseValidity;        // seconds
   uint32_t fenceMargin;          // seconds
   uint32_t journalRetentionTime; // seconds
   bool enableDataCollectionFeed;
   wchar_t onPromoteCommand[260];
   wchar_t onDemoteCommand[260];

   // The port the peer channel dials on the other node.
   uint16_t effectivePeerPort() const { return (peerPort != 0) ? peerPort : channelPort; }
};

// Reads and checks the "CLUSTER" section of g_serverConfig; the database
// syntax (g_dbSyntax) must be known. False, with the reason logged, stops
// the start-up.
bool HALoadConfig();
const HAClusterConfig &HAGetConfig();

bool HAIsClusterMode();
// What ID counters rebased at activation add to the highest ID found, so
// that records written by the previous active node in its last transactions
// cannot collide with new ones.
uint32_t HAGetRecordIdGap();
uint32_t HAGetJournalRetentionTime();
const wchar_t *HAGetNodeName();
const wchar_t *HAGetNodeAddress();

bool HAIsFenced();
// Lets the lease manager fence the node if its deadline has passed (which
// sets the fenced flag), then answers whether the node is fenced. Writers
// call it before touching the database.
bool HACheckFence();
// Set by the controller's fence hook and by a failed activation.
void HASetFenced();

// Holds the lease row in the transaction open on the connection until it
// ends, so that the other node's takeover waits for the transaction and
// nothing of it commits after a takeover; a session left idle in it is ended
// by the database after the fence margin. Every writer of this node runs it
// right after its begin. True, with nothing run, outside cluster mode; in
// cluster mode false unless this node is active and the lease row still
// names it as holder, and on PostgreSQL the statement then fails, which
// aborts the transaction. With pipelined, the statement joins the pipeline
// open on the connection and the pipeline's end tells whether the row is
// held; false then only when it could not be sent.
bool HAHoldLease(db_handle_t *hdb, bool pipelined = false);
// Waits until no transaction that holds the lease is open, at most the given
// time; whether none is.
bool HAWaitForLeaseHolders(uint32_t timeoutMs);

// Null outside cluster mode. The lease manager stays owned by the controller,
// which clears it here before destroying it.
HALeaseManager *HAGetLeaseManager();
void HASetLeaseManager(HALeaseManager *manager);
// The lease holder's address, cut to size; empty outside cluster mode.
void HAGetActiveServerAddress(wchar_t *buffer, size_t size);

// SQL text giving the database server's current UNIX time in whole seconds
// for a DB_SYNTAX_* code; null for a dialect that cannot run a cluster.
const wchar_t *HAGetDBTimeExpression(int syntax);

// The standby's copy of the objects and alarms no longer follows the
// database: the first reason is logged, and an activation of this process
// must fail so that it restarts and loads everything afresh. Never cleared.
void HAMarkWarmStateInconsistent(const wchar_t *reason);

// The cluster data feed: one collected value (timestamp in milliseconds)
// for the standby node. Nothing is queued unless this server is the active
// node with an authenticated peer and the feed switched on; at most 10
// full batches of 1000 values wait, and whatever does not fit is dropped
// and counted. Any thread.
void HAChannelQueueDataCollectionValue(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue,
                                       const wchar_t *value, bool stored, bool anomaly);
// Where a standby puts a value the active peer fed: true when the object
// has a single-value DCI of that id that took it. Registered by the
// start-up, which knows the objects; without one every value is discarded.
typedef bool (*HADataFeedValueSink)(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue, const wchar_t *value,
                                    bool stored, bool anomaly);
void HADataFeedSetValueSink(HADataFeedValueSink sink);

// The cluster data channel as the status report shows it; "enabled" is the
// configured setting.
struct HADataFeedStatistics
{
   bool enabled;
   uint64_t valuesSent;
   uint64_t valuesDropped;
   uint64_t valuesApplied;
   uint64_t valuesDiscarded;
};
uint64_t HAChannelGetAppliedWatermark();
bool HAIsWarmStateInconsistent();
void HAChannelGetDataFeedStatistics(HADataFeedStatistics *statistics);

// The peer channel between the two nodes of a server pair.
class OVCPMessage;
void HAChannelConfigure(const wchar_t *peerAddress, uint16_t listenerPort, uint16_t peerPort, bool enableDataFeed);
// Installs the server's certificate, key and trust store into the TLS
// context of an accepted peer connection; registered by the start-up, since
// the certificates belong to a layer above the kernel. Without it every
// inbound connection is refused.
typedef struct ssl_ctx_st SSL_CTX;
void HAChannelSetServerTlsSetup(bool (*setup)(SSL_CTX *context));
// False, with the reason logged, when the channel cannot start.
bool HAChannelStart();
void HAChannelStop();
// Sent on every authenticated session.
void HAChannelSendToPeer(const OVCPMessage &message);
void HAChannelSendDemote();
bool HAChannelIsPeerConnected();
// Connected, and the peer's last report said its warm state is consistent.
bool HAChannelIsPeerReady();
int64_t HAChannelGetPeerWatermark();
// False while no peer has authenticated.
bool HAChannelGetPeerIdentity(wchar_t *name, size_t nameSize, wchar_t *address, size_t addressSize);
// Applies the rest of the journal when this node takes the lease; false
// when the warm state cannot be trusted.
bool HAChannelFinalizeSync();
