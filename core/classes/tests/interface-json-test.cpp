// An interface changed through the web API while its new peer is deleted
// between the request's check and the linking: the request is refused and
// changes nothing, on either interface.
#include "json-text.h"
#include "lookup-tree.h"

#include <ovcore-objects-indexes.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <jansson.h>

#include <functional>
#include <string>

namespace
{
// Runs a test's action where another thread could delete the peer: after
// the request was checked under the interface's lock, before the peer is
// linked.
class InterfaceWithAGap : public Interface
{
 public:
   using Interface::Interface;

   uint32_t modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session) override
   {
      if (inTheGap)
         inTheGap();
      return Interface::modifyFromJSONInternalStage2(data, session);
   }

   std::function<void()> inTheGap;
};

class InterfaceJson : public testing::Test
{
 protected:
   // A node with two interfaces in an empty store.
   void buildStore()
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      Insert(std::make_shared<Zone>(0, L"default"));
      node = Insert(std::make_shared<Node>(L"switch", Address(L"10.31.0.1"), 0));
      iface = Insert(std::make_shared<InterfaceWithAGap>(L"ge-1", node->getId(), 0));
      peer = Insert(std::make_shared<Interface>(L"ge-2", node->getId(), 0));
      ASSERT_TRUE(NetObj::linkObjects(node, iface));
      ASSERT_TRUE(NetObj::linkObjects(node, peer));
   }
   void TearDown() override { ResetObjectStore(); }

   static std::string Form(Interface &object)
   {
      json_t *json = object.toJson(0);
      json_object_del(json, "timestamp");
      return Dump(json);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<InterfaceWithAGap> iface;
   std::shared_ptr<Interface> peer;
};
} // namespace

// Deleted, the peer stays in the index until the syncer has deleted its rows.
TEST_F(InterfaceJson, APeerDeletedAfterTheCheckLeavesTheRequestUnapplied)
{
   struct Case
   {
      const char *description;
      bool rowsDeleted;
   };
   for (const Case &c : {Case{"deleted", false}, Case{"deleted with its rows", true}})
   {
      buildStore();
      std::string before = Form(*iface);
      iface->inTheGap = [this, &c]
      {
         peer->deleteObject();
         if (c.rowsDeleted)
            g_idxObjectById.remove(peer->getId());
      };
      std::string document = R"({"name": "uplink", "requiredPollCount": 4, "expectedState": 1, "userFlags": {"includeInIcmpPoll": true},
                                 "peer": )" +
                             std::to_string(peer->getId()) + "}";
      json_t *request = json_loads(document.c_str(), 0, nullptr);
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(iface->modifyFromJSON(request, nullptr), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID)) << c.description;
      json_decref(request);
      EXPECT_EQ(Form(*iface), before) << c.description;
      EXPECT_EQ(peer->getPeerInterfaceId(), 0u) << c.description;
      ResetObjectStore();
   }
}
