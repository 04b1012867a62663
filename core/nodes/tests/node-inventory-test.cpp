// The software inventory and the hardware identity read from the test
// agent: the first read is silent, later ones report what changed, a
// failed read changes nothing.
#include "reconcile-fixture.h"
#include "test-agent.h"

#include <ovcore-events-codes.h>

#include <set>

namespace
{
using Inventory = ReconcileTest;

std::multiset<std::wstring> PackageEvents(const std::vector<SeenEvent> &events)
{
   std::multiset<std::wstring> described;
   for (const SeenEvent &e : events)
   {
      auto p = e.parameters;
      if (e.code == SYS_PACKAGE_INSTALLED)
         described.insert(L"installed " + p[L"name"] + L" " + p[L"version"]);
      else if (e.code == SYS_PACKAGE_REMOVED)
         described.insert(L"removed " + p[L"name"] + L" " + p[L"version"]);
      else if (e.code == SYS_PACKAGE_UPDATED)
         described.insert(L"updated " + p[L"name"] + L" " + p[L"previousVersion"] + L" -> " + p[L"version"]);
   }
   return described;
}

TEST_F(Inventory, PackagesAreSilentFirstThenEachChangeIsOneEvent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());

   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));
   EXPECT_TRUE(PackageEvents(takeEvents()).empty());
   EXPECT_EQ(log.count(L"Got information about 3 installed software packages"), 1) << "the repeated row counts once";

   agent.config().options["table:System.InstalledProducts"] = "500";
   EXPECT_FALSE(node->updateSoftwarePackages(nullptr, 0));
   EXPECT_TRUE(PackageEvents(takeEvents()).empty()) << "a failed read reports no removal";

   agent.config().options.erase("table:System.InstalledProducts");
   agent.config().options["packages"] = "upgraded";
   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));
   EXPECT_EQ(PackageEvents(takeEvents()),
             (std::multiset<std::wstring>{L"updated libssl3 3.0.11 -> 3.0.13", L"removed vim 9.0", L"installed zsh 5.9"}))
       << "the failed read kept the list it had";
}

TEST_F(Inventory, PackagesNeedAnAgent)
{
   auto node = Insert(std::make_shared<Node>(L"bare", InetAddress::LOOPBACK, 0));
   EXPECT_FALSE(node->updateSoftwarePackages(nullptr, 0));
}

TEST_F(Inventory, AnAgentThatAnswersOnlyTheVersionClearsTheOtherIdentityTexts)
{
   TestAgent agent;
   agent.config().options["value:Hardware.System.Manufacturer"] = "ACME";
   agent.config().options["value:Hardware.System.Product"] = "Box 9";
   agent.config().options["value:Hardware.System.Version"] = "1.0";
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   EXPECT_TRUE(node->updateSystemHardwareInformation(nullptr, 0));
   EXPECT_EQ(log.count(L"System hardware vendor set to ACME"), 1);
   EXPECT_FALSE(node->updateSystemHardwareInformation(nullptr, 0)) << "nothing changed";

   agent.config().options.erase("value:Hardware.System.Manufacturer");
   agent.config().options.erase("value:Hardware.System.Product");
   agent.config().options["value:Hardware.System.Version"] = "2.0";
   log.messages.clear();
   EXPECT_TRUE(node->updateSystemHardwareInformation(nullptr, 0));
   EXPECT_EQ(log.count(L"System hardware product version set to 2.0"), 1);
   EXPECT_EQ(log.count(L"System hardware vendor"), 0) << "a cleared text is not announced";
   EXPECT_FALSE(node->updateSystemHardwareInformation(nullptr, 0)) << "the cleared texts stay cleared";
}
} // namespace
