// A prototype's instance discovery from the agent list of a node (the test
// agent on 127.0.0.1): one service per instance below the prototype's
// parent, kept while it is listed, removed once a successful read no longer
// lists it, left alone when the read fails; the filter script; and the
// template checks that reach the services made.
#include "business-service-fixture.h"
#include "test-agent.h"

#include <ovcore-nodes-node.h>

#include <ovrcc.h>

#include <algorithm>
#include <thread>

namespace
{
// Each test starts with a node backed by the started test agent and a prototype whose discovery
// data names the agent list Test.Instances. The prototype has no parent yet: a test that wants
// services made must link it below g_businessServiceRoot before it polls.
class PrototypeTest : public BusinessServiceTest
{
 protected:
   void SetUp() override
   {
      BusinessServiceTest::SetUp();
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<Node>(L"host", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      // The port is asked of the agent once it has started, so start() has to come before this
      // line.
      node->setAgentPort(agent.port());
      prototype = Insert(std::make_shared<BusinessServicePrototype>(L"databases", IDM_AGENT_LIST));
      change([this](OVCPMessage &msg)
             {
                msg.setField(VID_NODE_ID, node->getId());
                msg.setField(VID_INSTD_DATA, L"Test.Instances");
             });
   }
   void TearDown() override
   {
      // Queued updates run on g_mainThreadPool and work on the prototype's services, so they are
      // waited out before the base class takes its state down.
      drainUpdates();
      BusinessServiceTest::TearDown();
   }

   // Sends only the fields that fill sets; the rest of the prototype's settings stay, which is how
   // a test changes the filter and keeps the list name. A failed ASSERT_EQ here leaves this
   // helper, not the calling test.
   void change(const std::function<void(OVCPMessage &)> &fill)
   {
      OVCPMessage msg;
      fill(msg);
      ASSERT_EQ(prototype->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   }
   // The instances of the prototype's services, sorted.
   std::vector<std::wstring> instances()
   {
      std::vector<std::wstring> keys;
      for (const auto &s : prototype->getServices())
         keys.push_back(s->getInstance().cstr());
      std::sort(keys.begin(), keys.end());
      return keys;
   }
   // Waits, with a bound, for the updates queued for the prototype's services.
   void drainUpdates()
   {
      // The task holds its own reference to the promise, so a task that runs after the wait has
      // timed out still finds it alive.
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> finished = done->get_future();
      wchar_t key[32];
      // Tasks under one key run one after another, so this task runs after the updates queued
      // earlier under the same key. The key has to match the one the updates use: a prototype with
      // id 17 gives BSUPDATE_17.
      swprintf(key, 32, L"BSUPDATE_%u", prototype->getId());
      ThreadPoolExecuteSerializedTask(g_mainThreadPool, key, [done] { done->set_value(); });
      ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
   }

   TestAgent agent;
   std::shared_ptr<Node> node;
   std::shared_ptr<BusinessServicePrototype> prototype;
};
} // namespace

TEST_F(PrototypeTest, ListedInstancesGetOneServiceEachUntilASuccessfulReadDropsThem)
{
   NetObj::linkObjects(g_businessServiceRoot, prototype);
   instanceDiscoveryPoll(prototype);
   EXPECT_EQ(instances(), (std::vector<std::wstring>{L"mail", L"web"})) << "a duplicate gives one service";
   for (const auto &s : prototype->getServices())
      EXPECT_TRUE(s->isDirectParent(g_businessServiceRoot->getId()));
   // Takes mail to be the first entry in the order getServices() returns. The id is kept to tell,
   // after the filter change, a service that stayed from one deleted and made again.
   uint32_t mailId = prototype->getServices()[0]->getId();

   // Makes the agent answer this list with an error. The two services must survive it, since a
   // failed read says nothing about which instances are gone.
   agent.config().options["list:Test.Instances"] = "404";
   instanceDiscoveryPoll(prototype);
   EXPECT_EQ(instances(), (std::vector<std::wstring>{L"mail", L"web"})) << "an agent error changes nothing";
   EXPECT_NE(log.take().find(L"   Cannot read list of instances\r\n"), std::wstring::npos);
   agent.config().options.erase("list:Test.Instances");

   // The script gets the instance name as $1: web gives false and is dropped, mail gives true. A
   // filtered instance counts as no longer listed, so its service goes although the agent still
   // reports it.
   change([](OVCPMessage &msg) { msg.setField(VID_INSTD_FILTER, L"return $1 != \"web\";"); });
   instanceDiscoveryPoll(prototype);
   EXPECT_EQ(instances(), std::vector<std::wstring>{L"mail"});
   EXPECT_EQ(prototype->getServices()[0]->getId(), mailId) << "a service still listed stays";

   // This read succeeds with no entries, unlike the failed one above, so mail goes too. The filter
   // is still set but has nothing left to judge.
   change([](OVCPMessage &msg) { msg.setField(VID_INSTD_DATA, L"Test.NoInstances"); });
   instanceDiscoveryPoll(prototype);
   EXPECT_TRUE(instances().empty()) << "an empty list that was read removes every service";
}

// SetUp leaves the prototype unlinked, so the poll has nowhere to put the services for the
// instances it finds; it makes none and says why in the log.
TEST_F(PrototypeTest, APrototypeWithoutParentCreatesNothing)
{
   instanceDiscoveryPoll(prototype);
   EXPECT_TRUE(instances().empty());
   EXPECT_NE(log.take().find(L"not created: prototype has no parent"), std::wstring::npos);
}

TEST_F(PrototypeTest, TemplateChecksReachTheServicesMade)
{
   NetObj::linkObjects(g_businessServiceRoot, prototype);
   uint32_t before = addCheck(*prototype, BusinessServiceCheckType::OBJECT, node->getId(), 2);
   instanceDiscoveryPoll(prototype);
   drainUpdates();
   ASSERT_EQ(prototype->getServices().size(), 2u);
   std::shared_ptr<BusinessService> mail = prototype->getServices()[0];
   // A check of the service's own, added between two template checks. The list then reads: 0 the
   // copy of before, 1 own, and later 2 the copy of after.
   uint32_t own = addCheck(*mail, BusinessServiceCheckType::OBJECT, node->getId());
   ASSERT_EQ(mail->getChecks().size(), 2u);
   // A copy has its own id and names its template through the prototype check id, so the
   // template's id is compared with that field and not with getId().
   EXPECT_EQ(mail->getChecks()[0]->getPrototypeCheckId(), before);
   EXPECT_EQ(mail->getChecks()[0]->getPrototypeServiceId(), prototype->getId());

   // Added when the services already exist, so it reaches them through the queued update and not
   // through discovery. The threshold 3 has to travel with it.
   uint32_t after = addCheck(*prototype, BusinessServiceCheckType::SCRIPT, 0, 3, L"return true;");
   drainUpdates();
   ASSERT_EQ(mail->getChecks().size(), 3u);
   EXPECT_EQ(mail->getChecks()[2]->getPrototypeCheckId(), after);
   EXPECT_EQ(mail->getChecks()[2]->getStatusThreshold(), 3);

   // Deleting the template takes its copy out of the service: 3 checks become 2. The remaining
   // ones are looked up by id, as positions shift after the removal.
   ASSERT_EQ(prototype->deleteCheck(before), static_cast<uint32_t>(RCC_SUCCESS));
   drainUpdates();
   std::vector<uint32_t> left;
   for (const auto &check : mail->getChecks())
      left.push_back(check->getId());
   EXPECT_EQ(left.size(), 2u);
   EXPECT_NE(std::find(left.begin(), left.end(), own), left.end()) << "the service's own check stays";
}
