// The server's own node in normal, roaming and cluster mode: made once on a
// fresh installation with its comment, parent and event, found again on the
// next run whatever addresses the host has by then, and the only node that
// keeps the management capability.
#include "../ha-config.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-roots.h>
#include <ovcore-kernel-localhost.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-nodes.h>
#include <ovcore-objects.h>
#include <ovcore-objects-usable-address.h>
#include <ovcore-topology-local.h>

#include <ovconfig.h>
#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
// The tests drive EnsureLocalManagementNode and check the node it leaves in g_dwMgmtNode, the
// nodes that carry NC_IS_LOCAL_MGMT, and the node-added events posted on the way. The mode comes
// from two settings, the roaming variable and the cluster configuration, which the fixture writes
// together. HostAddresses replaces the reader of local interfaces where a test needs known
// addresses. All of this is state of the process, so the fixture resets it between tests, and
// tests that loop over cases call TearDown and SetUp themselves to start each case with an empty
// store.
enum class Mode
{
   NORMAL,
   ROAMING,
   CLUSTER
};

// Feeds the text through the server's configuration parser to HALoadConfigFrom. The database
// syntax is PostgreSQL for the length of that call and is then put back, so the rest of the test
// runs with the syntax it had. What the load writes to stderr is captured and dropped to keep it
// out of the test output.
void LoadClusterConfig(const char *text)
{
   Config file;
   ASSERT_TRUE(file.loadConfigFromMemory(text, strlen(text), L"server", nullptr, false));
   int syntax = g_dbSyntax;
   g_dbSyntax = DB_SYNTAX_PGSQL;
   testing::internal::CaptureStderr();
   ASSERT_TRUE(HALoadConfigFrom(file));
   testing::internal::GetCapturedStderr();
   g_dbSyntax = syntax;
}

// The first usable address of the host's interfaces other than loopback;
// invalid when it has none.
InetAddress FirstUsableHostAddress()
{
   std::unique_ptr<InterfaceList> interfaces(GetLocalInterfaceList());
   for (int i = 0; (interfaces != nullptr) && (i < interfaces->size()); i++)
   {
      const InterfaceInfo *iface = interfaces->get(i);
      // The type test is part of the loop condition, so a loopback interface is skipped as a
      // whole, whatever other addresses are configured on it.
      for (int j = 0; (iface->type != IFTYPE_SOFTWARE_LOOPBACK) && (j < iface->ipAddrList.size()); j++)
      {
         if (IsUsableUnicastAddress(iface->ipAddrList.get(j)))
            return iface->ipAddrList.get(j);
      }
   }
   return InetAddress();
}

// The host's interfaces as the server reads them while a HostAddresses
// lives: one Ethernet interface per address text, after the loopback.
class HostAddresses
{
   static constexpr uint32_t ETHERNET_CSMACD = 6;
   // Static because the reader is installed as a plain function and has no instance to ask.
   // Instances would share the list, so a test should hold one at a time.
   static inline std::vector<std::wstring> s_addresses;

   static InterfaceList *read()
   {
      auto list = new InterfaceList();
      auto loopback = new InterfaceInfo(1);
      loopback->type = IFTYPE_SOFTWARE_LOOPBACK;
      loopback->ipAddrList.add(Address(L"127.0.0.1", 8));
      list->add(loopback);
      for (size_t i = 0; i < s_addresses.size(); i++)
      {
         auto iface = new InterfaceInfo(static_cast<uint32_t>(i + 2));
         iface->type = ETHERNET_CSMACD;
         iface->ipAddrList.add(Address(s_addresses[i].c_str(), 24));
         list->add(iface);
      }
      return list;
   }

 public:
   // The replacement works from construction on, so call set before the code under test reads the
   // interfaces. The destructor puts the real reader back even when a failed assertion leaves the
   // test early.
   HostAddresses() { SetLocalInterfaceListReader(read); }
   ~HostAddresses() { SetLocalInterfaceListReader(GetLocalInterfaceList); }
   void set(std::vector<std::wstring> addresses) { s_addresses = std::move(addresses); }
};

class ManagementNodeTest : public testing::Test
{
 protected:
   // Also called in the middle of a test, between cases, so it has to clear what an earlier case
   // left in the fixture: the management node's identifier and the recorded events.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      Insert(std::make_shared<Zone>(0, L"default"));
      g_dwMgmtNode = 0;
      m_added.clear();
      // Keeps node-added events and ignores other codes. The lock allows for events posted from
      // another thread while the test reads the list.
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> lock(m_mutex);
             if (event.code == SYS_NODE_ADDED)
                m_added.push_back(event);
          });
   }

   void TearDown() override
   {
      // The observer holds a pointer to this fixture and has to be gone before the fixture is
      // destroyed. Removing it first also keeps the remaining cleanup out of the record.
      SetEventObserver(nullptr);
      g_dwMgmtNode = 0;
      ConfigWriteStr(L"Server.RoamingMode", L"0", true);
      LoadClusterConfig("");
      ResetObjectStore();
   }

   // Writes both settings for each mode, so that entering one mode leaves nothing of the mode
   // entered before.
   void enter(Mode mode)
   {
      ConfigWriteStr(L"Server.RoamingMode", (mode == Mode::ROAMING) ? L"1" : L"0", true);
      LoadClusterConfig((mode == Mode::CLUSTER) ? "[CLUSTER]\nClusterMode = yes\nNodeName = alpha\nNodeAddress = 127.0.0.1\n" : "");
   }

   // Returns a copy made under the lock, so the caller can walk it while the observer may still be
   // adding.
   std::vector<PostedEvent> added()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_added;
   }

   static std::vector<std::shared_ptr<Node>> flaggedNodes()
   {
      std::vector<std::shared_ptr<Node>> nodes;
      std::unique_ptr<SharedObjectArray<NetObj>> all = g_idxNodeById.getObjects(nullptr, nullptr);
      for (int i = 0; i < all->size(); i++)
      {
         // The cast is unchecked and relies on this index holding nodes.
         auto node = std::static_pointer_cast<Node>(all->getShared(i));
         if (node->getCapabilities() & NC_IS_LOCAL_MGMT)
            nodes.push_back(node);
      }
      return nodes;
   }

 private:
   std::mutex m_mutex;
   std::vector<PostedEvent> m_added;
};

TEST_F(ManagementNodeTest, AFreshInstallationGetsOneNodeInEachMode)
{
   wchar_t hostName[256];
   GetLocalHostName(hostName, 256, false);
   // The expected node name is at most the first 63 characters of the host name: a name of 70
   // characters loses its last 7, a shorter one is used whole.
   std::wstring shortHostName = std::wstring(hostName).substr(0, 63);
   // Normal mode runs against the real interfaces of the machine. Where they have no usable
   // address the node is expected without a valid primary address, and the comparisons of address
   // and host name below are skipped.
   InetAddress hostAddress = FirstUsableHostAddress();
   struct Case
   {
      Mode mode;
      std::wstring name;
      InetAddress address;
      std::wstring primaryHostName;
   } cases[] = {
       {Mode::NORMAL, shortHostName, hostAddress, hostAddress.isValid() ? hostAddress.toString().cstr() : L""},
       {Mode::ROAMING, shortHostName, Address(L"127.0.0.1"), L"127.0.0.1"},
       {Mode::CLUSTER, L"alpha", Address(L"127.0.0.1"), L"127.0.0.1"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(static_cast<int>(c.mode));
      enter(c.mode);
      ASSERT_TRUE(EnsureLocalManagementNode());
      // The second call has to find the node made by the first. The single node and the single
      // event checked below would both be two if it made another.
      ASSERT_TRUE(EnsureLocalManagementNode());
      std::vector<std::shared_ptr<Node>> flagged = flaggedNodes();
      ASSERT_EQ(flagged.size(), 1u);
      ASSERT_EQ(g_idxNodeById.size(), 1u);
      std::shared_ptr<Node> node = flagged[0];
      EXPECT_EQ(g_dwMgmtNode, node->getId());
      EXPECT_STREQ(node->getName(), c.name.c_str());
      EXPECT_EQ(node->getPrimaryIpAddress().isValid(), c.address.isValid());
      if (c.address.isValid())
      {
         EXPECT_TRUE(node->getPrimaryIpAddress().equals(c.address)) << node->getPrimaryIpAddress().toString().cstr();
         EXPECT_STREQ(node->getPrimaryHostName().cstr(), c.primaryHostName.c_str());
      }
      EXPECT_STREQ(node->getComments().cstr(), L"Orvane server node (created automatically by server process)");
      EXPECT_TRUE(g_infrastructureServiceRoot->isDirectChild(node->getId()));
      std::vector<PostedEvent> events = added();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].sourceObjectId, node->getId());
      EXPECT_TRUE(events[0].parameterNames.empty());

      // Empties the store for the next mode, which would otherwise find this node instead of
      // making its own. SetUp comes last so that the framework's closing TearDown meets a fixture
      // that is set up.
      TearDown();
      SetUp();
   }
}

TEST_F(ManagementNodeTest, OnlyTheManagementNodeKeepsTheCapability)
{
   enter(Mode::ROAMING);
   auto first = Insert(std::make_shared<Node>(L"first", Address(L"10.0.0.5"), 0));
   auto second = Insert(std::make_shared<Node>(L"second", Address(L"10.0.0.6"), 0));
   first->setCapabilities(NC_IS_LOCAL_MGMT);
   second->setCapabilities(NC_IS_LOCAL_MGMT);
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_dwMgmtNode, first->getId());
   EXPECT_EQ(flaggedNodes(), std::vector<std::shared_ptr<Node>>{first});
   EXPECT_STREQ(first->getPrimaryHostName().cstr(), L"127.0.0.1");
   EXPECT_TRUE(added().empty());
}

// A start finds the node an earlier start made, though the host has gained,
// changed or lost addresses since; the start itself stands in for the
// restart by forgetting which node it found.
TEST_F(ManagementNodeTest, ARestartFindsTheNodeMadeBeforeWhateverAddressesTheHostHasNow)
{
   struct Case
   {
      const char *what;
      std::vector<std::wstring> before, after;
   } cases[] = {
       {"gained a first usable address", {L"169.254.7.7"}, {L"169.254.7.7", L"10.0.0.5"}},
       {"gained an address on an interface listed first", {L"10.0.0.5"}, {L"10.0.9.9", L"10.0.0.5"}},
       {"renumbered", {L"10.0.0.5"}, {L"10.0.0.6"}},
       {"lost its usable addresses", {L"10.0.0.5"}, {L"169.254.7.7"}},
   };
   HostAddresses host;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      enter(Mode::NORMAL);
      host.set(c.before);
      ASSERT_TRUE(EnsureLocalManagementNode());
      // Saved here because g_dwMgmtNode is cleared before the second start.
      uint32_t made = g_dwMgmtNode;
      host.set(c.after);
      g_dwMgmtNode = 0;
      // Created after the first start, so that the messages about making the node are not captured
      // and an empty log speaks for the second start alone.
      LogCapture log(0);
      ASSERT_TRUE(EnsureLocalManagementNode());
      EXPECT_EQ(g_dwMgmtNode, made);
      ASSERT_EQ(flaggedNodes().size(), 1u);
      EXPECT_EQ(flaggedNodes()[0]->getId(), made);
      EXPECT_EQ(g_idxNodeById.size(), 1u);
      EXPECT_EQ(added().size(), 1u) << "only the first start adds a node";
      EXPECT_TRUE(log.messages().empty()) << log.dump();

      TearDown();
      SetUp();
   }
}

// What a start changes on nodes it did not make it says at the default level.
TEST_F(ManagementNodeTest, FlagChangesAreLoggedAtTheDefaultLevel)
{
   HostAddresses host;
   host.set({L"10.0.0.5"});
   enter(Mode::NORMAL);
   auto own = Insert(std::make_shared<Node>(L"own", Address(L"10.0.0.5"), 0));
   auto stray = Insert(std::make_shared<Node>(L"stray", Address(L"10.0.0.7"), 0));
   stray->setCapabilities(NC_IS_LOCAL_MGMT);
   g_dwMgmtNode = 0;
   LogCapture log(0);
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_dwMgmtNode, stray->getId()) << "the node that already is the management node stays it";
   EXPECT_TRUE(log.messages().empty()) << log.dump();

   // g_dwMgmtNode still names stray here, so the check that follows also shows that a remembered
   // identifier does not outweigh the capability.
   stray->setCapabilities(0);
   own->setCapabilities(NC_IS_LOCAL_MGMT);
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.0.0.8"), 0));
   other->setCapabilities(NC_IS_LOCAL_MGMT);
   log.clear();
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_dwMgmtNode, own->getId()) << "of two management nodes the one of the host's addresses stays it";
   EXPECT_EQ(flaggedNodes(), std::vector<std::shared_ptr<Node>>{own});
   // The text stops at the opening bracket, so the match does not depend on what the message puts
   // inside it.
   EXPECT_EQ(log.messagesStartingWith(L"I [poll.manager] Incorrectly set flag NC_IS_LOCAL_MGMT cleared from node other [").size(), 1u)
       << log.dump();

   own->setCapabilities(0);
   g_dwMgmtNode = 0;
   log.clear();
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_dwMgmtNode, own->getId()) << "without a management node the node of the host's address becomes it";
   EXPECT_EQ(log.messagesStartingWith(L"I [poll.manager] Local management node own [").size(), 1u) << log.dump();
   // Covers the three starts together: each one settled on an existing node.
   EXPECT_TRUE(added().empty());
}

TEST_F(ManagementNodeTest, AClusterNodeFoundOnLoopbackTakesTheAdvertisedAddressOnce)
{
   LoadClusterConfig("[CLUSTER]\nClusterMode = yes\nNodeName = alpha\nNodeAddress = 127.0.0.2\n");
   auto node = Insert(std::make_shared<Node>(L"alpha", Address(L"127.0.0.1"), 0));
   node->setPrimaryHostName(L"localhost");
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_dwMgmtNode, node->getId());
   EXPECT_TRUE(node->getCapabilities() & NC_IS_LOCAL_MGMT);
   EXPECT_STREQ(node->getPrimaryHostName().cstr(), L"127.0.0.2");
   ASSERT_TRUE(EnsureLocalManagementNode());
   EXPECT_EQ(g_idxNodeById.size(), 1u);
   EXPECT_TRUE(added().empty());
}
} // namespace
