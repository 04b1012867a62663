// The discovery pipeline: which reported addresses the admission check
// lets in, the bound of the set of queued addresses, and whole runs of both
// stages against a peer in a network namespace (answering ICMP) and a
// silent subnet, through the address-range and protocol filters; the filter
// hook asking the test snmpd through the transport stage 1 found.
#include "core-db-environment.h"
#include "held-discovered-addresses.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-discovery-pipeline.h>
#include <ovcore-nodes-newnode.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovsl-library.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-discovery.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <snmp-peer.h>

#include <mutex>
#include <vector>

namespace
{
// Stage 1 replaced by what the SNMP probe leaves of an answering agent: its
// transport (to the test snmpd) and the device data.
void GiveSnmpTransport(DiscoveredAddress *record)
{
   // The address comes from the network namespace while the SNMP answers come from the test snmpd,
   // and this transport is what joins the two in one record.
   record->snmpTransport = SnmpPeer::get().community(SNMP_VERSION_2C);
   record->filterData = std::make_unique<DiscoveryFilterData>(record->ipAddr, record->zoneUIN);
   // The handover comes last because the filter hook in stage 2 works from the transport and the
   // filter data set above.
   PutDiscoveredAddressForStage2(record);
}

// One id serves the hook scripts of both table tests, so each case deletes its script before the
// next case adds another under the same id.
constexpr uint32_t HOOK_SCRIPT_ID = 9501;
// PrepareStore sets this mask and TearDown clears it. With these probes off, an address in the
// namespace counts as reachable only if ICMP answers, and a protocol filter finds no protocol.
constexpr uint64_t PROBES_OFF = AF_DISABLE_AGENT_PROBE | AF_DISABLE_SSH_PROBE | AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE |
                              AF_DISABLE_SNMP_V3_PROBE | AF_DISABLE_ETHERNETIP_PROBE;

// The thread pool is shared by the whole suite, while the object store, the discovery queues and
// the server flags are set up and undone around each test. Tests either replace the stage 1 job
// and look at the queue, or start the poller and look for the node that results.
class DiscoveryPipelineTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { s_pool = ThreadPoolCreate(L"DISCOVERY", 2, 16); }
   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(s_pool);
      s_pool = nullptr;
   }
   void SetUp() override { PrepareStore(); }
   void TearDown() override
   {
      // The order matters: the poller stops first so that it starts no new work, then the pool
      // runs dry, and only then are held records, queues and objects removed. Clearing them
      // earlier could pull a record or an object from under a job that is still running.
      StopDiscoveryPoller();
      ThreadPoolWaitIdle();
      DropHeldRecords();
      ClearDiscoveryQueues();
      ConfigDelete(L"NetworkDiscovery.Filter.Flags");
      ClearServerFlag(PROBES_OFF);
      ResetObjectStore();
   }
   // The roots, which a new node's first poll links its subnet below, and
   // the default zone. The agent, SNMP and SSH probes have peers of their
   // own; ICMP decides here.
   static void PrepareStore()
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(PROBES_OFF);
      InitObjects();
      // The table tests call PrepareStore again after every case, so the default zone is inserted
      // only when the lookup finds none.
      if (FindZoneByUIN(0) == nullptr)
         Insert(std::make_shared<Zone>(0, L"default"));
   }
   static void ThreadPoolWaitIdle()
   {
      // Polls the pool until no request is active. A check that something did not happen, such as
      // a held count that stays at 0, has meaning only after this wait, because a job might
      // otherwise still be waiting to run.
      WaitUntil(
          []
          {
             ThreadPoolInfo info;
             ThreadPoolGetInfo(s_pool, &info);
             return info.activeRequests == 0;
          },
          30000);
   }
   // Waits for the address to leave the set of queued keys in zone 0, which happens whether the
   // pipeline made a node or discarded the address. Callers look for the node only afterwards.
   static bool WaitUntilReleased(const InetAddress &address)
   {
      return WaitUntil([&] { return !IsDiscoveredAddressQueued(0, address); }, 30000);
   }
   static ThreadPool *s_pool;
};
ThreadPool *DiscoveryPipelineTest::s_pool = nullptr;
} // namespace

TEST_F(DiscoveryPipelineTest, AdmissionRejectsInvalidKnownAndQueuedAddresses)
{
   // HoldRecord stands in for stage 1, so an admitted address is neither probed nor finished: its
   // key stays in the set and the held count shows how many records were let in.
   SetDiscoveryStage1Job(HoldRecord);
   Insert(std::make_shared<Subnet>(L"office", Address(L"10.66.0.0", 24), 0));
   Insert(std::make_shared<Node>(L"known", Address(L"10.66.0.9"), 0));

   const struct
   {
      const wchar_t *address;
      const char *why;
   } rejected[] = {
       {L"0.0.0.0", "a probe of it reaches the server itself"},
       {L"169.254.1.1", "link-local"},
       {L"127.0.0.1", "loopback"},
       {L"224.0.0.1", "multicast"},
       {L"255.255.255.255", "broadcast"},
       {L"::1", "IPv6 loopback"},
       {L"fe80::1", "IPv6 link-local"},
       {L"10.66.0.9", "a node has it"},
       {L"10.66.0.0", "the subnet's network address"},
       {L"10.66.0.255", "the subnet's broadcast address"},
   };
   for (const auto &c : rejected)
   {
      // The key includes the mask length, so both forms are looked up after the report. Finding
      // nothing under one form alone would not show that the address was turned away.
      CheckPotentialNode(Address(c.address), 0, DA_SRC_SNMP_TRAP, 0);
      EXPECT_FALSE(IsDiscoveredAddressQueued(0, Address(c.address, 24))) << c.why;
      EXPECT_FALSE(IsDiscoveredAddressQueued(0, Address(c.address))) << c.why;
   }
   // Once the pool is idle, a wrongly admitted address would already have reached HoldRecord and
   // be counted.
   ThreadPoolWaitIdle();
   EXPECT_EQ(HeldCount(), 0u);

   CheckPotentialNode(Address(L"10.66.0.20"), 0, DA_SRC_SYSLOG, 0);
   CheckPotentialNode(Address(L"10.66.0.20"), 0, DA_SRC_SYSLOG, 0);
   EXPECT_TRUE(IsDiscoveredAddressQueued(0, Address(L"10.66.0.20", 24))) << "the key takes the subnet's mask length";
   EXPECT_FALSE(IsDiscoveredAddressQueued(7, Address(L"10.66.0.20", 24))) << "and its zone";
   ASSERT_TRUE(WaitUntil([] { return HeldCount() == 1; }));
   // The wait above can end as soon as the first record is held. Draining the pool gives a wrongly
   // admitted second record the time to show up in the count.
   ThreadPoolWaitIdle();
   EXPECT_EQ(HeldCount(), 1u) << "a second report while queued is not admitted";

   // This empties the key set but not the tally of held records, so the next admission brings the
   // count from 1 to 2.
   ClearDiscoveryQueues();
   CheckPotentialNode(Address(L"10.66.0.20"), 0, DA_SRC_SYSLOG, 0);
   EXPECT_TRUE(WaitUntil([] { return HeldCount() == 2; })) << "admitted again once its key left the set";
}

TEST_F(DiscoveryPipelineTest, AnAddressOverTheBoundIsDroppedAndCounted)
{
   SetDiscoveryStage1Job(HoldRecord);
   // The counter is compared as a difference, because drops from earlier tests in the same process
   // may already be in it.
   uint64_t droppedBefore = GetDroppedDiscoveredAddressCount();
   // The loop includes its upper limit and so queues DISCOVERY_QUEUE_LIMIT + 1 distinct addresses.
   // Offsets 0 to DISCOVERY_QUEUE_LIMIT - 1 fit, and the last one is the single drop. HoldRecord
   // keeps the earlier keys in the set meanwhile, so no place becomes free.
   for (uint32_t i = 0; i <= DISCOVERY_QUEUE_LIMIT; i++)
      EnqueueDiscoveredAddress(new DiscoveredAddress(InetAddress(0x0A400000 + i), 0, 0, DA_SRC_ACTIVE_DISCOVERY));
   EXPECT_EQ(GetDroppedDiscoveredAddressCount(), droppedBefore + 1);
   EXPECT_TRUE(IsDiscoveredAddressQueued(0, InetAddress(0x0A400000 + DISCOVERY_QUEUE_LIMIT - 1)));
   EXPECT_FALSE(IsDiscoveredAddressQueued(0, InetAddress(0x0A400000 + DISCOVERY_QUEUE_LIMIT)));
   // Every accepted record must still reach stage 1, so the drop cost none of the others.
   ASSERT_TRUE(WaitUntil([] { return HeldCount() == DISCOVERY_QUEUE_LIMIT; }, 30000));
}

TEST_F(DiscoveryPipelineTest, WithoutARunningPipelineAnAddressIsDropped)
{
   // A null stage 1 job is the state without a running pipeline. The address must not leave a key
   // behind, since nothing would ever release it and later reports would be taken for repeats.
   SetDiscoveryStage1Job(nullptr);
   EnqueueDiscoveredAddress(new DiscoveredAddress(Address(L"10.67.0.1"), 0, 0, DA_SRC_ARP_CACHE));
   EXPECT_FALSE(IsDiscoveredAddressQueued(0, Address(L"10.67.0.1")));
}

// Whole runs: each case reports the namespace's answering peer or a silent
// address under filter flags, with a hook script or none, and says whether
// a node comes of it.
TEST_F(DiscoveryPipelineTest, ReportedAddressesBecomeOneNodeOrAreDiscarded)
{
   // The namespace and the silent subnet are made once and serve all cases, which therefore share
   // two addresses: the far end that answers and the silent one.
   NetworkNamespace peer("ovdisc", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   SilentSubnet silent;
   ASSERT_TRUE(silent.unavailable().empty()) << silent.unavailable();

   // Cases are meant to be read in pairs that differ in one column. The two trap cases differ only
   // in DFF_CHECK_ADDRESS_RANGE, so the range check alone explains why one is rejected, and the
   // registration case with that same flag shows who is exempt. A null hook means that no script
   // is added.
   const struct
   {
      const char *name;
      bool answering;
      DiscoveredAddressSourceType source;
      uint32_t filterFlags;
      const wchar_t *hook;
      const wchar_t *hookSource;
      bool nodeMade;
   } cases[] = {
       {"an answering address becomes a node", true, DA_SRC_ACTIVE_DISCOVERY, 0, nullptr, nullptr, true},
       {"a silent address is not reachable", false, DA_SRC_ACTIVE_DISCOVERY, 0, nullptr, nullptr, false},
       {"an empty address range rejects", true, DA_SRC_SNMP_TRAP, DFF_CHECK_ADDRESS_RANGE, nullptr, nullptr, false},
       {"a trap sender becomes a node without a range check", true, DA_SRC_SNMP_TRAP, 0, nullptr, nullptr, true},
       {"registration is not range-filtered", true, DA_SRC_AGENT_REGISTRATION, DFF_CHECK_ADDRESS_RANGE, nullptr, nullptr, true},
       {"no protocol answered", true, DA_SRC_ACTIVE_DISCOVERY, DFF_CHECK_PROTOCOLS | DFF_PROTOCOL_AGENT | DFF_PROTOCOL_SNMP, nullptr, nullptr,
        false},
       {"registration is not protocol-filtered", true, DA_SRC_AGENT_REGISTRATION, DFF_CHECK_PROTOCOLS, nullptr, nullptr, true},
       {"the acceptance hook refuses", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::AcceptNewNode", L"return 0;", false},
       {"the acceptance hook sees the address and zone", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::AcceptNewNode",
        L"return $ipAddress->address == $ipAddr && $ipNetMask == 32 && $zoneUIN == 0 && $macAddress == null;", true},
       {"a filter hook's text \"false\" accepts", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::DiscoveryFilter", L"return \"false\";", true},
       {"a filter hook's null discards", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::DiscoveryFilter", L"return null;", false},
       {"a filter hook's false discards", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::DiscoveryFilter", L"return false;", false},
       {"a failing filter hook discards", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::DiscoveryFilter", L"return $node->ipAddr->nothing();",
        false},
       {"registration skips the filter hook", true, DA_SRC_AGENT_REGISTRATION, 0, L"Hook::DiscoveryFilter", L"return 0;", true},
       {"without an SNMP answer the filter hook's $snmp is null", true, DA_SRC_ACTIVE_DISCOVERY, 0, L"Hook::DiscoveryFilter",
        L"return $snmp == null;", true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The script below is built with the address of this environment, so it is declared first
      // and the script is deleted before the iteration ends.
      OVSL_ServerEnv env;
      if (c.hook != nullptr)
         GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(HOOK_SCRIPT_ID, uuid::generate(), c.hook, MemCopyStringW(c.hookSource), &env));
      StartDiscoveryPoller();
      // The flags are written before the address is reported, so that the record is judged under
      // this case's flags and not under those left by the case before.
      ASSERT_TRUE(ConfigWriteInt(L"NetworkDiscovery.Filter.Flags", static_cast<int32_t>(c.filterFlags), true));
      InetAddress address = c.answering ? peer.farEnd() : silent.silentAddress(0);
      // A registration is queued directly, past CheckPotentialNode, with ignoreFilter set. That
      // flag is what lets it through the range, protocol and hook cases that stop other sources.
      if (c.source == DA_SRC_AGENT_REGISTRATION)
      {
         auto record = new DiscoveredAddress(address, 0, 0, c.source);
         record->ignoreFilter = true;
         EnqueueDiscoveredAddress(record);
      }
      else
      {
         CheckPotentialNode(address, 0, c.source, 0);
      }
      // Until the key is released, a missing node could just mean that the pipeline has not
      // finished, so the lookup has to wait.
      ASSERT_TRUE(WaitUntilReleased(address));
      std::shared_ptr<Node> node = FindNodeByIP(0, address);
      EXPECT_EQ(node != nullptr, c.nodeMade);
      if (node != nullptr)
      {
         // Without a filter list only an address the server found itself
         // is offered the stored credentials, at every configuration poll.
         EXPECT_EQ(node->mayOfferStoredCredentials(), c.source == DA_SRC_ACTIVE_DISCOVERY);
         // This runs only where a node was made: the address now belongs to a known object, so
         // admission must refuse it. After a discard the same report would be admitted again.
         CheckPotentialNode(address, 0, c.source, 0);
         EXPECT_FALSE(IsDiscoveredAddressQueued(0, address)) << "a known address is not admitted again";
      }
      // Most cases use the same answering address, so each must start from an empty store. A node
      // left behind would make admission refuse the next report and would also be found by its
      // lookup. The poller and the pool are stopped before the script and the objects they may use
      // are removed.
      StopDiscoveryPoller();
      ThreadPoolWaitIdle();
      GetServerScriptLibrary()->deleteScript(HOOK_SCRIPT_ID);
      ResetObjectStore();
      PrepareStore();
   }
}

TEST_F(DiscoveryPipelineTest, TheFilterHookAsksTheDeviceThroughTheTransportOfStage1)
{
   REQUIRE_SNMP_PEER();
   NetworkNamespace peer("ovdsnmp", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   // The first script passes only if the transport has the version that GiveSnmpTransport chose
   // and the device returns its sysObjectID. The second asks for an object without a value, so
   // getValue gives null, the comparison is false and the address is discarded.
   const std::pair<const wchar_t *, bool> cases[] = {
       {L"return $snmp->snmpVersion == '2c' && $snmp->getValue('.1.3.6.1.2.1.1.2.0') != null;", true},
       {L"return $snmp->getValue('.1.3.6.1.2.1.1.99.0') != null;", false},
   };
   for (const auto &[source, nodeMade] : cases)
   {
      SCOPED_TRACE(source);
      OVSL_ServerEnv env;
      GetServerScriptLibrary()->addScript(
          new OVSL_LibraryScript(HOOK_SCRIPT_ID, uuid::generate(), L"Hook::DiscoveryFilter", MemCopyStringW(source), &env));
      StartDiscoveryPoller();
      // Replacing the job after the start makes GiveSnmpTransport the one in force when the
      // address is queued.
      SetDiscoveryStage1Job(GiveSnmpTransport);
      InetAddress address = peer.farEnd();
      // Queued directly, so the admission check plays no part in this test.
      EnqueueDiscoveredAddress(new DiscoveredAddress(address, 0, 0, DA_SRC_ACTIVE_DISCOVERY));
      ASSERT_TRUE(WaitUntilReleased(address));
      EXPECT_EQ(FindNodeByIP(0, address) != nullptr, nodeMade);
      // Both cases use the same address, so the store has to be reset: a node from the first case
      // would be found by the second, which expects none.
      StopDiscoveryPoller();
      ThreadPoolWaitIdle();
      GetServerScriptLibrary()->deleteScript(HOOK_SCRIPT_ID);
      ResetObjectStore();
      PrepareStore();
   }
}
