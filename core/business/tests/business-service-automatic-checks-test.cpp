// A business service's configuration poll: object checks made and removed
// by filter 0 within the admitted classes, item checks by filter 1, each
// only while its bind (unbind) flag is on, and the thresholds they take
// from the service.
#include "business-service-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-container.h>
#include <ovcore-nodes-node.h>

#include <ovrcc.h>

#include <algorithm>

namespace
{
// Filter 0 matches on the name alone, so a test picks its matches by naming objects "web". No bind
// flag is set in the setup; each test turns on the flags it needs.
class AutomaticCheckTest : public BusinessServiceTest
{
 protected:
   void SetUp() override
   {
      BusinessServiceTest::SetUp();
      // The filter is server configuration and one test below rewrites it, so each test starts
      // from the empty list, which admits every class. The plain objects made by object() depend
      // on that.
      ConfigWriteStr(L"BusinessServices.Check.AutobindClassFilter", L"", true);
      s = service(L"shop");
      s->setAutoBindFilter(0, L"return $object->name == \"web\";");
   }

   // The related objects' names of the automatic checks, sorted.
   std::vector<std::wstring> automaticChecks()
   {
      // An automatic check carries the id of its own service as its prototype service, which tells
      // it from a user's check. Each entry joins description and threshold, as in "web/3", so one
      // comparison covers the number of checks, their names and their thresholds. Sorting makes
      // the result independent of list order.
      std::vector<std::wstring> names;
      for (const auto &check : s->getChecks())
      {
         if (check->getPrototypeServiceId() == s->getId())
            names.push_back(std::wstring(check->getDescription().cstr()) + L"/" + std::to_wstring(check->getStatusThreshold()));
      }
      std::sort(names.begin(), names.end());
      return names;
   }

   // Made anew for each test, with filter 0 set and no checks.
   std::shared_ptr<BusinessService> s;
};
} // namespace

TEST_F(AutomaticCheckTest, TheFlagsDecideWhetherChecksAreMadeAndRemoved)
{
   auto web = object(L"web", 0);
   object(L"db", 0);
   configurationPoll(s);
   EXPECT_TRUE(automaticChecks().empty());
   // take() also empties the log, so the search for the deletion line at the end of the test sees
   // only what later polls wrote.
   EXPECT_NE(log.take().find(L"Automatic creation of object based checks is disabled\r\n"), std::wstring::npos);

   // The user's check is on the very object the filter matches, and its threshold of 1 differs
   // from the service's values 3 and 2, so a mix-up of the two checks would show.
   uint32_t userCheck = addCheck(*s, BusinessServiceCheckType::OBJECT, web->getId(), 1);
   OVCPMessage threshold;
   threshold.setField(VID_OBJECT_STATUS_THRESHOLD, static_cast<uint32_t>(3));
   ASSERT_EQ(s->modifyFromMessage(threshold, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   s->setAutoBindMode(0, true, false);
   configurationPoll(s);
   // The second poll finds the check already there and must not add another; a duplicate would
   // give two "web/3" entries.
   configurationPoll(s);
   EXPECT_EQ(automaticChecks(), std::vector<std::wstring>{L"web/3"}) << "made once, beside the user check on the same object";

   std::shared_ptr<BusinessServiceCheck> automatic;
   // The list holds the user's check and one automatic check, so the loop ends with the latter
   // whatever their order.
   for (const auto &check : s->getChecks())
      automatic = check->isAutomatic() ? check : automatic;
   OVCPMessage change;
   change.setField(VID_CHECK_ID, automatic->getId());
   change.setField(VID_DESCRIPTION, L"mine now");
   // The refused change leaves the description alone: the next comparison still reads "web/2", not
   // "mine now/2".
   EXPECT_EQ(s->modifyCheckFromMessage(change), static_cast<uint32_t>(RCC_CHECK_NOT_EDITABLE));

   threshold.setField(VID_OBJECT_STATUS_THRESHOLD, static_cast<uint32_t>(2));
   ASSERT_EQ(s->modifyFromMessage(threshold, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   // No poll runs between the change and this line: a new threshold on the service reaches its
   // existing automatic checks at once.
   EXPECT_EQ(automaticChecks(), std::vector<std::wstring>{L"web/2"});
   EXPECT_EQ(s->getCheck(userCheck)->getStatusThreshold(), 1) << "a user check keeps its threshold";

   s->setAutoBindFilter(0, L"return false;");
   configurationPoll(s);
   EXPECT_EQ(automaticChecks(), std::vector<std::wstring>{L"web/2"}) << "unbinding is off";
   // The last argument is the unbind flag. With the same rejecting filter as before, it alone
   // makes the difference between keeping the check and deleting it.
   s->setAutoBindMode(0, true, true);
   configurationPoll(s);
   EXPECT_TRUE(automaticChecks().empty());
   EXPECT_NE(s->getCheck(userCheck), nullptr) << "only automatic checks go";
   EXPECT_NE(log.take().find(L"   Object based check \"web\" deleted\r\n"), std::wstring::npos);
}

TEST_F(AutomaticCheckTest, TheClassFilterAdmitsItsClassesOrAllWhenItNamesNone)
{
   // Three real classes share one name, so filter 0 accepts them all and the number of checks
   // depends on the class filter alone.
   Insert(std::make_shared<Node>(L"web", InetAddress::LOOPBACK, 0));
   Insert(std::make_shared<Cluster>(L"web", 0));
   Insert(std::make_shared<Container>(L"web"));
   // The cases run in turn on one service, so unbinding must be on: going from two checks to one
   // means deleting the cluster's check, and the third case then adds two again.
   s->setAutoBindMode(0, true, true);
   struct Case
   {
      const wchar_t *filter;
      size_t checks;
   };
   // Blanks around a name are ignored. Unknown names are dropped, and a list left with no known
   // class admits all three objects, just as the empty one does.
   const Case cases[] = {{L" Cluster ,  Node", 2}, {L"Node", 1}, {L"Nonsense, Bogus", 3}, {L"", 3}};
   for (const Case &c : cases)
   {
      ConfigWriteStr(L"BusinessServices.Check.AutobindClassFilter", c.filter, true);
      configurationPoll(s);
      EXPECT_EQ(automaticChecks().size(), c.checks) << "\"" << c.filter << "\"";
   }
}

TEST_F(AutomaticCheckTest, TheCheckOfADeletedObjectStays)
{
   auto web = object(L"web", 4);
   s->setAutoBindMode(0, true, true);
   configurationPoll(s);
   ASSERT_EQ(automaticChecks().size(), 1u);
   // This poll gives the check state 4 while the object still exists; without it there would be no
   // failed state to keep.
   statusPoll(s);
   web->deleteObject();
   // Unbinding is on, yet the check stays: a deleted object is not treated as one the filter
   // rejects.
   configurationPoll(s);
   ASSERT_EQ(automaticChecks().size(), 1u);
   statusPoll(s);
   EXPECT_EQ(s->getChecks()[0]->getState(), 4) << "its last state";
}

TEST_F(AutomaticCheckTest, ItemChecksFollowTheSecondFilter)
{
   auto node = Insert(std::make_shared<Node>(L"db", InetAddress::LOOPBACK, 0));
   for (uint32_t itemId : {601u, 602u})
   {
      // The item's name and its description, "item", differ, which shows that both the filter and
      // the text "db: Load" of the check use the name.
      auto item = new DCItem(itemId, (itemId == 601) ? L"Load" : L"Uptime", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"item");
      ASSERT_TRUE(node->addDCObject(item, false, false));
   }
   OVCPMessage threshold;
   // Item checks take their threshold from a field of their own, separate from the one for object
   // checks.
   threshold.setField(VID_DCI_STATUS_THRESHOLD, static_cast<uint32_t>(2));
   ASSERT_EQ(s->modifyFromMessage(threshold, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   s->setAutoBindFilter(1, L"return $dci->name == \"Load\";");
   // Index 1 is the item filter. The flags of filter 0 stay off, so object checks cannot mix into
   // the results.
   s->setAutoBindMode(1, true, false);
   configurationPoll(s);
   EXPECT_EQ(automaticChecks(), std::vector<std::wstring>{L"db: Load/2"});
   EXPECT_EQ(s->getChecks()[0]->getRelatedDci(), 601u);
   s->setAutoBindFilter(1, L"return false;");
   configurationPoll(s);
   EXPECT_EQ(automaticChecks().size(), 1u);
   s->setAutoBindMode(1, true, true);
   configurationPoll(s);
   EXPECT_TRUE(automaticChecks().empty());
}
