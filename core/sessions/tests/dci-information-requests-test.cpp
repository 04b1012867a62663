// An item's thresholds read directly or through a dashboard that shows the
// item, the requests on an object's items by kind of object, and the items
// found by name patterns for a user.
#include "dc-read-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-template.h>
#include <ovcore-nodes-node.h>


// The fixture gives each test one node with two items, so that a dashboard or a pattern can match
// one and leave out the other. Tests send requests or pattern lookups through the inherited
// session, or through a user's session whose rights on the node are set step by step.
class DciInformationRequestTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      node = Insert(std::make_shared<Node>(L"dc-node", Address(L"10.70.0.1"), 0));
      shown = AddItem(node, L"CPU.Usage");
      unshown = AddItem(node, L"Memory.Free");
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCObject> shown;
   std::shared_ptr<DCObject> unshown;
};

TEST_F(DciInformationRequestTest, ThresholdsAreReadWithTheConfigurationRightDirectlyOrForAShownItem)
{
   auto user = userSession();
   uint32_t userId = user->getUserId();
   auto dashboard = DashboardShowing(shown->getId());
   // Read access to the dashboard itself is granted from the start, so a later refusal comes from
   // the node's rights or from what the dashboard shows.
   dashboard->setUserAccess(userId, OBJECT_ACCESS_READ);
   // Sends one threshold request and gives back its result code. A delegateId of 0 stands for a
   // direct read with no dashboard.
   auto thresholds = [&](uint32_t dciId, uint32_t delegateId)
   {
      return request(*user, CMD_GET_DCI_THRESHOLDS, node->getId(),
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_DCI_ID, dciId);
                        msg.setField(VID_DELEGATE_OBJECT_ID, delegateId);
                     })
          ->getFieldAsUInt32(VID_RCC);
   };

   node->setUserAccess(userId, OBJECT_ACCESS_READ);
   EXPECT_EQ(thresholds(shown->getId(), 0), RCC_ACCESS_DENIED) << "reading the object is not reading its configuration";
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_EQ(user->audit()[0].text, L"Access denied on reading data collection configuration for object dc-node");
   EXPECT_FALSE(user->audit()[0].success);

   // Each setUserAccess call states the user's whole set of rights on the node: the last case
   // below relies on the configuration right granted before being gone again.
   node->setUserAccess(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG);
   EXPECT_EQ(thresholds(shown->getId(), 0), RCC_SUCCESS);
   EXPECT_EQ(thresholds(999999, 0), RCC_INVALID_DCI_ID);

   // Plain read is left out here, so the success for the shown item can come only by way of the
   // dashboard.
   node->setUserAccess(userId, OBJECT_ACCESS_DELEGATED_READ | OBJECT_ACCESS_READ_DC_CONFIG);
   EXPECT_EQ(thresholds(shown->getId(), dashboard->getId()), RCC_SUCCESS) << "delegated through the dashboard that shows it";
   EXPECT_EQ(thresholds(unshown->getId(), dashboard->getId()), RCC_ACCESS_DENIED) << "the dashboard does not show that item";
   node->setUserAccess(userId, OBJECT_ACCESS_DELEGATED_READ);
   EXPECT_EQ(thresholds(shown->getId(), dashboard->getId()), RCC_ACCESS_DENIED) << "delegation still needs the configuration right";
}

TEST_F(DciInformationRequestTest, EachItemRequestServesItsKindsOfObjects)
{
   auto tmpl = Insert(std::make_shared<Template>(L"template"));
   auto container = Insert(std::make_shared<Container>(L"container"));
   auto table = AddTable(node, L"Table");
   auto user = userSession();
   // The inner function copies dciId, because it runs later, when the request is filled and
   // withItem has already returned.
   auto withItem = [](uint32_t dciId) { return [dciId](OVCPMessage &msg) { msg.setField(VID_DCI_ID, dciId); }; };
   // Item 1 is never created on the template, yet the expected code names the kind of object, not
   // the item: the kind is judged first. The user is granted nothing on the node, which gives the
   // one denial.
   expectResults({
       {"thresholds of a table", &session, CMD_GET_DCI_THRESHOLDS, node->getId(), withItem(table->getId()), RCC_INVALID_DCI_ID},
       {"thresholds of a template's item", &session, CMD_GET_DCI_THRESHOLDS, tmpl->getId(), withItem(1), RCC_INCOMPATIBLE_OPERATION},
       {"related events of a template", &session, CMD_GET_RELATED_EVENT_LIST, tmpl->getId(), nullptr, RCC_SUCCESS},
       {"related events of a container", &session, CMD_GET_RELATED_EVENT_LIST, container->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"related events without read right", user.get(), CMD_GET_RELATED_EVENT_LIST, node->getId(), nullptr, RCC_ACCESS_DENIED},
       {"performance tab of a node", &session, CMD_GET_PERF_TAB_DCI_LIST, node->getId(), nullptr, RCC_SUCCESS},
       {"performance tab of a template", &session, CMD_GET_PERF_TAB_DCI_LIST, tmpl->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
   });
}

TEST_F(DciInformationRequestTest, PatternsFindTheItemsOfReadableObjectsOnly)
{
   auto other = Insert(std::make_shared<Node>(L"dc-other", Address(L"10.70.0.2"), 0));
   auto otherCpu = AddItem(other, L"CPU.Idle");
   Insert(std::make_shared<Node>(L"elsewhere", Address(L"10.70.0.3"), 0));
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   // Puts the ids in a set so that the order of the result doesn't matter. A null result also
   // becomes an empty set, which is why the patterns that don't compile are compared with nullptr
   // directly.
   auto ids = [](const std::unique_ptr<SharedObjectArray<DCObject>> &items)
   {
      std::set<uint32_t> result;
      for (int i = 0; (items != nullptr) && (i < items->size()); i++)
         result.insert(items->get(i)->getId());
      return result;
   };

   // The lower-case pattern must find CPU.Usage and CPU.Idle, so matching ignores case.
   // Memory.Free sits on a matching node but fails the item pattern.
   EXPECT_EQ(ids(session.resolveDCOsByRegex(0, L"^dc-", L"^cpu\\.", true)), (std::set<uint32_t>{shown->getId(), otherCpu->getId()}));
   EXPECT_EQ(ids(user->resolveDCOsByRegex(0, L"^dc-", L"^cpu\\.", true)), std::set<uint32_t>{shown->getId()}) << "only what he may read";
   EXPECT_EQ(ids(user->resolveDCOsByRegex(node->getId(), nullptr, L"free", true)), std::set<uint32_t>{unshown->getId()})
       << "without an object pattern, the one object";
   EXPECT_TRUE(ids(user->resolveDCOsByRegex(node->getId(), nullptr, L"free", false)).empty()) << "descriptions, not names";
   EXPECT_EQ(session.resolveDCOsByRegex(0, L"(", L"cpu", true), nullptr) << "a pattern that does not compile";
   EXPECT_EQ(session.resolveDCOsByRegex(node->getId(), nullptr, L"(", true), nullptr);
}
