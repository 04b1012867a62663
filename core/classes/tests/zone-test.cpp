// A zone as clients see and change it: its message and JSON forms, a
// client's new proxy list (refused whole unless the user may configure every
// new proxy's agent), and a proxy node's deletion.
#include "access-test-session.h"
#include "lookup-tree.h"

#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the array into a vector, which the test framework can compare and print.
std::vector<uint32_t> ProxyIds(const Zone &zone)
{
   IntegerArray<uint32_t> ids = zone.getAllProxyNodes();
   return std::vector<uint32_t>(ids.getBuffer(), ids.getBuffer() + ids.size());
}

std::vector<uint32_t> MessageArray(const OVCPMessage &msg, uint32_t fieldId)
{
   IntegerArray<uint32_t> ids = ReadInt32Array(msg, fieldId);
   return std::vector<uint32_t>(ids.getBuffer(), ids.getBuffer() + ids.size());
}

// Returns a member as compact JSON text, or an empty text when it is missing. The flag for
// encoding any value is needed because json_dumps otherwise accepts only arrays and objects, and
// "uin" is a number. The member is a borrowed reference, while the dumped text belongs to the
// caller and must be freed.
std::string JsonMember(json_t *json, const char *name)
{
   char *text = json_dumps(json_object_get(json, name), JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// Holds a zone with three nodes, none of them a proxy yet. All three share one address, since
// these tests tell them apart by id alone.
class ZoneTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_ENABLE_ZONING);
      zone = Insert(std::make_shared<Zone>(12, L"branch"));
      for (const wchar_t *name : {L"proxy-a", L"proxy-b", L"proxy-c"})
         nodes.push_back(Insert(std::make_shared<Node>(name, Address(L"10.12.0.1"), 12)));
   }
   void TearDown() override { ResetObjectStore(); }

   // Goes through the start and end of a save without writing anything, which leaves the zone with
   // no change marks. Marks seen afterwards come from the step under test.
   void clearModified() { zone->endSave(zone->beginSave()); }

   // Sends the list as a client request would, optionally with a new name in the same message, to
   // show whether a refused list also holds back the rest. A null session stands for a change
   // without a user, so no rights are checked.
   uint32_t modifyProxies(const std::vector<uint32_t> &ids, ClientSession *session, const wchar_t *newName = nullptr)
   {
      OVCPMessage msg;
      msg.setFieldFromInt32Array(VID_ZONE_PROXY_LIST, static_cast<uint32_t>(ids.size()), ids.data());
      if (newName != nullptr)
         msg.setField(VID_OBJECT_NAME, newName);
      return zone->modifyFromMessage(msg, session);
   }

   std::shared_ptr<Zone> zone;
   std::vector<std::shared_ptr<Node>> nodes;
};
} // namespace

TEST_F(ZoneTest, TheMessageCarriesTheUinAndTheProxiesInAscendingOrder)
{
   // Added in the order 2, 0 but expected as 0, 2: the message follows the ids, not the order of
   // adding.
   zone->addProxy(*nodes[2]);
   zone->addProxy(*nodes[0]);
   OVCPMessage full;
   zone->fillMessage(&full, 0, true);
   EXPECT_EQ(full.getFieldAsInt32(VID_ZONE_UIN), 12);
   EXPECT_EQ(MessageArray(full, VID_ZONE_PROXY_LIST), (std::vector<uint32_t>{nodes[0]->getId(), nodes[2]->getId()}));
   OVCPMessage essential;
   zone->fillMessage(&essential, 0, false);
   EXPECT_EQ(essential.getFieldAsInt32(VID_ZONE_UIN), 12);
   // The short form of the message keeps the zone's number but leaves out the proxy list.
   EXPECT_FALSE(essential.isFieldExist(VID_ZONE_PROXY_LIST));
}

TEST_F(ZoneTest, TheJsonListsEachProxyAsAnObjectAndNoProxiesAsAnEmptyArray)
{
   // The caller owns the returned JSON and must release it. With no proxies the member is still
   // present, as an empty array.
   json_t *empty = zone->toJson(0);
   EXPECT_EQ(JsonMember(empty, "uin"), "12");
   EXPECT_EQ(JsonMember(empty, "proxyNodeId"), "[]");
   json_decref(empty);

   zone->addProxy(*nodes[1]);
   zone->addProxy(*nodes[0]);
   json_t *json = zone->toJson(0);
   EXPECT_EQ(JsonMember(json, "proxyNodeId"),
             "[{\"nodeId\":" + std::to_string(nodes[0]->getId()) + "},{\"nodeId\":" + std::to_string(nodes[1]->getId()) + "}]");
   json_decref(json);
}

TEST_F(ZoneTest, AddingAProxyTwiceMarksTheZoneOnce)
{
   clearModified();
   zone->addProxy(*nodes[0]);
   EXPECT_EQ(zone->getModified(), CHANGE_CLASS_DATA);
   clearModified();
   zone->addProxy(*nodes[0]);
   // Adding a node that is already a proxy changes nothing, so it must not cause another save of
   // the zone.
   EXPECT_EQ(zone->getModified(), 0u);
   EXPECT_EQ(ProxyIds(*zone), std::vector<uint32_t>{nodes[0]->getId()});
}

TEST_F(ZoneTest, AClientsProxyListAddsTheNewAndDropsTheOmittedOnes)
{
   zone->addProxy(*nodes[0]);
   zone->addProxy(*nodes[1]);
   // Node 2 is named twice but added once, node 1 is kept, and node 0 is dropped because the list
   // leaves it out.
   EXPECT_EQ(modifyProxies({nodes[2]->getId(), nodes[1]->getId(), nodes[2]->getId()}, nullptr), RCC_SUCCESS);
   EXPECT_EQ(ProxyIds(*zone), (std::vector<uint32_t>{nodes[1]->getId(), nodes[2]->getId()}));
}

// The new proxies' agents would get the zone's device credentials, so the
// user must be allowed to configure them; a refused list changes nothing,
// not even the other fields of the request.
TEST_F(ZoneTest, AProxyListIsRefusedWholeUnlessTheUserMayConfigureEveryNewProxy)
{
   constexpr uint32_t userId = 7;
   // Node 0 has both rights. Node 1 lacks the right to configure the agent, which gets the last
   // list refused. Node 2 lacks the right to modify but is already a proxy.
   nodes[0]->setUserAccess(userId, ACCESS_MODIFY | ACCESS_CONFIGURE_AGENT);
   nodes[1]->setUserAccess(userId, ACCESS_MODIFY);
   nodes[2]->setUserAccess(userId, ACCESS_CONFIGURE_AGENT);
   zone->addProxy(*nodes[2]);
   UserSession session(userId);
   struct Case
   {
      const char *what;
      std::vector<uint32_t> ids;
      uint32_t rcc;
   };
   // Two of the lists begin with node 0, which would be accepted by itself. If proxies were added
   // while the list is still being checked, node 0 would show up in the zone after the refusal.
   const Case cases[] = {
       {"an object that is not a node", {nodes[0]->getId(), zone->getId()}, RCC_INVALID_OBJECT_ID},
       {"an identifier of no object", {987654}, RCC_INVALID_OBJECT_ID},
       {"a node the user may not configure", {nodes[0]->getId(), nodes[1]->getId()}, RCC_ACCESS_DENIED},
   };
   for (const Case &refused : cases)
   {
      // Cleared for each case, so that a mark found after the refusal can only come from the
      // refused request.
      clearModified();
      EXPECT_EQ(modifyProxies(refused.ids, &session, L"renamed"), refused.rcc) << refused.what;
      EXPECT_EQ(ProxyIds(*zone), std::vector<uint32_t>{nodes[2]->getId()}) << refused.what;
      EXPECT_STREQ(zone->getName(), L"branch") << refused.what;
      EXPECT_EQ(zone->getModified(), 0u) << refused.what;
   }
   // A proxy the zone already has is kept without a check of its own.
   EXPECT_EQ(modifyProxies({nodes[0]->getId(), nodes[2]->getId()}, &session), RCC_SUCCESS);
   EXPECT_EQ(ProxyIds(*zone), (std::vector<uint32_t>{nodes[0]->getId(), nodes[2]->getId()}));
}

TEST_F(ZoneTest, ADeletedProxyNodeLeavesTheProxyListAndMarksTheZone)
{
   zone->addProxy(*nodes[0]);
   zone->addProxy(*nodes[1]);
   clearModified();
   nodes[0]->deleteObject();
   EXPECT_EQ(ProxyIds(*zone), std::vector<uint32_t>{nodes[1]->getId()});
   // Only the bit for class data is tested, as the deletion may set other marks too. This one
   // makes the next save write the shortened list.
   EXPECT_NE(zone->getModified() & CHANGE_CLASS_DATA, 0u);
}
