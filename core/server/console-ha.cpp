// HA: status of this node in the high-availability cluster and the graceful
// hand-over of the active role.
#include "console-commands.h"
#include "../kernel/ha-lease.h"

#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-ha-journal.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects.h"
#include "ovcore-server-ha-controller.h"

#include <ovtext.h>


// Answers the two HA subcommands, a status report and a request to hand over the active role. For
// the report, the Collect functions fill one ClusterConsoleStatus from the lease manager, the
// cluster object, the peer channel and the journal, and ShowClusterStatus then prints it. The
// sources are asked one after another, so the figures can belong to slightly different moments.
// Switchover keeps no state and only translates the result code into a message.
// ConsoleHighAvailability refuses both when the server is not in cluster mode.
struct ClusterConsoleStatus
{
   HALeaseStatus lease;
   // The conversion call passes no length, so the array has to be big enough by itself: GUID text
   // in its usual form is 36 characters plus the terminator, 37 of the 40 here. The same holds for
   // holderGuid.
   wchar_t nodeGuid[40];
   uint32_t clusterObjectId; // 0: the server has no cluster object
   wchar_t clusterObjectName[MAX_OBJECT_NAME];
   uint64_t incarnation;
   wchar_t holderGuid[40];
   bool peerConnected;
   int64_t peerWatermark;
   int64_t journalHead;
   bool dataFeedEnabled;
   uint64_t feedSent, feedDropped, feedApplied, feedDiscarded;
   int64_t appliedWatermark;
   bool warmStateConsistent;
   bool fenced;
};

// Expects a status that was already reset, because without a lease manager it sets the state alone
// and leaves the term, holder and GUID fields as they are.
static void CollectLeaseStatus(ClusterConsoleStatus *status)
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr)
   {
      // Having no manager yet is reported as a role of its own, so the report still prints instead
      // of failing.
      status->lease.state = HALeaseState::INITIALIZING;
      return;
   }
   manager->getStatus(&status->lease);
   manager->getNodeGuid().toString(status->nodeGuid);
   status->incarnation = manager->getIncarnation();
   // Has to come after getStatus, which is what fills in the holder's GUID.
   status->lease.holderGuid.toString(status->holderGuid);
}

// The id and the name are set together or not at all, which lets ShowClusterStatus decide by the
// id alone whether to print the line.
static void CollectClusterObject(ClusterConsoleStatus *status)
{
   // An id of 0 means that no cluster object is configured, so the lookup is skipped.
   std::shared_ptr<NetObj> cluster = (g_serverClusterObjectId != 0) ? FindObjectById(g_serverClusterObjectId, OBJECT_CLUSTER) : nullptr;
   if (cluster == nullptr)
      return;
   status->clusterObjectId = cluster->getId();
   // The name is copied because the object is referenced only until this function returns. Too
   // long a name is cut to fit the array.
   wcslcpy(status->clusterObjectName, cluster->getName(), countof(status->clusterObjectName));
}

// The reset on the first line must stay ahead of the collectors, since they leave fields untouched
// when their source is absent. Without it the report would print indeterminate values.
static void CollectClusterStatus(ClusterConsoleStatus *status)
{
   *status = ClusterConsoleStatus{};
   CollectLeaseStatus(status);
   CollectClusterObject(status);
   status->peerConnected = HAChannelIsPeerConnected();
   status->peerWatermark = HAChannelGetPeerWatermark();
   status->journalHead = HAJournalGetHead();
   HADataFeedStatistics feed;
   HAChannelGetDataFeedStatistics(&feed);
   status->dataFeedEnabled = feed.enabled;
   status->feedSent = feed.valuesSent;
   status->feedDropped = feed.valuesDropped;
   status->feedApplied = feed.valuesApplied;
   status->feedDiscarded = feed.valuesDiscarded;
   status->appliedWatermark = static_cast<int64_t>(HAChannelGetAppliedWatermark());
   // The source answers whether the state is inconsistent, while the field records the opposite,
   // hence the negation.
   status->warmStateConsistent = !HAIsWarmStateInconsistent();
   status->fenced = HAIsFenced();
}

// The switch lists the states without a default label, so a compiler that checks enum switches can
// point out a newly added one. Any value outside the list falls through to UNKNOWN.
static const wchar_t *RoleName(HALeaseState state)
{
   switch (state)
   {
   case HALeaseState::INITIALIZING:
      return L"INITIALIZING";
   case HALeaseState::STANDBY:
      return L"STANDBY";
   case HALeaseState::ACTIVE:
      return L"ACTIVE";
   case HALeaseState::FENCED:
      return L"FENCED";
   case HALeaseState::STOPPED:
      return L"STOPPED";
   }
   return L"UNKNOWN";
}

static void ShowClusterStatus(ServerConsole *console)
{
   ClusterConsoleStatus s;
   CollectClusterStatus(&s);
   console->printf(L"Role ............... : %ls\n", RoleName(s.lease.state));
   console->printf(L"Node GUID .......... : %ls\n", s.nodeGuid);
   if (s.clusterObjectId != 0)
      console->printf(L"Cluster object ..... : %ls [%u]\n", s.clusterObjectName, s.clusterObjectId);
   // Printed as 16 hexadecimal digits with leading zeros, so 0x1A2B appears as 0000000000001A2B.
   // The casts here and below match the ll length in the format, as the type behind uint64_t and
   // int64_t differs between platforms.
   console->printf(L"Process incarnation  : %016llX\n", static_cast<unsigned long long>(s.incarnation));
   console->printf(L"Lease term ......... : %lld\n", static_cast<long long>(s.lease.term));
   console->printf(L"Lease holder ....... : %ls (%ls)\n", s.lease.holderName, s.holderGuid);
   console->printf(L"Holder address ..... : %ls\n", s.lease.holderAddress);
   console->printf(L"Remaining validity . : %lld seconds\n", static_cast<long long>(s.lease.remainingValidity));
   console->printf(L"Peer channel ....... : %ls\n", s.peerConnected ? L"connected" : L"not connected");
   console->printf(L"Peer watermark ..... : %lld (journal head %lld)\n", static_cast<long long>(s.peerWatermark),
                   static_cast<long long>(s.journalHead));
   if (s.dataFeedEnabled)
      console->printf(L"Data feed .......... : enabled (sent %llu, dropped %llu, applied %llu, discarded %llu)\n",
                      static_cast<unsigned long long>(s.feedSent), static_cast<unsigned long long>(s.feedDropped),
                      static_cast<unsigned long long>(s.feedApplied), static_cast<unsigned long long>(s.feedDiscarded));
   else
      console->write(L"Data feed .......... : disabled\n");
   // These two values are collected in any role but shown only on a standby node.
   if (s.lease.state == HALeaseState::STANDBY)
   {
      console->printf(L"Applied watermark .. : %lld\n", static_cast<long long>(s.appliedWatermark));
      console->printf(L"Warm state ......... : %ls\n",
                      s.warmStateConsistent ? L"in sync" : L"INCONSISTENT (will rebuild before activation)");
   }
   console->printf(L"Fenced ............. : %ls\n\n", s.fenced ? L"yes" : L"no");
}

// A result of STARTED means the hand-over has begun, not that it is complete: the message speaks
// of a restart still to come. Each other result names its own reason for refusal.
static void Switchover(ServerConsole *console)
{
   switch (HAInitiateSwitchover())
   {
   case HA_SWITCHOVER_STARTED:
      console->write(L"Graceful switchover initiated; this node will restart into standby\n\n");
      break;
   case HA_SWITCHOVER_NOT_ACTIVE:
      console->write(L"ERROR: this node is not active\n\n");
      break;
   case HA_SWITCHOVER_NO_PEER:
      console->write(L"ERROR: switchover refused - no standby node is connected (stop the server to release the lease anyway)\n\n");
      break;
   case HA_SWITCHOVER_PEER_NOT_READY:
      console->write(L"ERROR: switchover refused - standby node has not reported consistent warm state (stop the server to release the "
                     L"lease anyway)\n\n");
      break;
   }
}

int ConsoleHighAvailability(const wchar_t *arguments, ServerConsole *console)
{
   // Checked before the subcommand is read, so outside cluster mode even a misspelt subcommand
   // gets this answer.
   if (!HAIsClusterMode())
   {
      console->write(L"Server is not running in cluster mode\n\n");
      return CONSOLE_CONTINUE;
   }
   wchar_t subcommand[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, subcommand);
   // STATUS and SWITCHOVER share their first letter, so two letters are the least that tell them
   // apart: "st" and "sw".
   if (IsCommand(L"STATUS", subcommand, 2))
      ShowClusterStatus(console);
   else if (IsCommand(L"SWITCHOVER", subcommand, 2))
      Switchover(console);
   else
      console->write(L"Valid subcommands: STATUS, SWITCHOVER\n\n");
   return CONSOLE_CONTINUE;
}
