// The "maintenance" and "object-management" skills called through their
// tables: maintenance started and ended on a container and a node, the
// management status and an interface's expected state changed with their
// audit records, and refusals that leave everything as it was: missing
// rights, templates, states already set, and names that only resemble the
// object's.
#include "aikit-fixture.h"
#include "audit-rows.h"
#include "registration.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-objects-status.h>
#include <ovcore-security-audit-counter.h>

namespace
{
// The handler is returned by value, so it does not depend on the table's lifetime. An unknown name
// records a failure that does not stop the test, and the lambda returned then answers "(no
// function)", so later comparisons fail with a readable text instead of calling an empty handler.
AssistantFunctionHandler SkillHandler(const std::vector<AssistantFunction> &table, const char *name)
{
   for (const AssistantFunction &function : table)
      if (function.name == name)
         return function.handler;
   ADD_FAILURE() << "no function " << name;
   return [](json_t *, uint32_t) { return std::string("(no function)"); };
}
} // namespace

class ObjectChangesTest : public AIKitTest
{
 protected:
   // These initialisers run in the fixture's constructor, which GoogleTest calls before SetUp, so
   // both table functions have to work before the base fixture has set anything up. The names must
   // match the tables exactly, as SkillHandler compares them letter for letter.
   AssistantFunctionHandler startMaintenance = SkillHandler(MaintenanceFunctions(), "start-maintenance");
   AssistantFunctionHandler endMaintenance = SkillHandler(MaintenanceFunctions(), "end-maintenance");
   AssistantFunctionHandler manage = SkillHandler(ObjectManagementFunctions(), "manage-object");
   AssistantFunctionHandler unmanage = SkillHandler(ObjectManagementFunctions(), "unmanage-object");
   AssistantFunctionHandler expectedState = SkillHandler(ObjectManagementFunctions(), "set-interface-expected-state");

   // Takes the arguments as std::string because many tests splice an object ID into the JSON; the
   // text outlives the call that reads it.
   std::string CallHandler(const AssistantFunctionHandler &handler, const std::string &arguments, uint32_t user)
   {
      return Call(handler, arguments.c_str(), user);
   }
};

TEST_F(ObjectChangesTest, MaintenanceStartsAndEndsOnlyWithTheRight)
{
   uint32_t user = NewUser();
   uint32_t reader = NewUser();
   auto container = Insert(std::make_shared<Container>(L"maint-group"));
   std::shared_ptr<Node> node = AddNode(L"maint-node");
   // The vector's element type is spelled out because a container and a node share only their base
   // class here, and a plain braced list could not deduce one type for both.
   for (const std::shared_ptr<NetObj> &object : std::vector<std::shared_ptr<NetObj>>{container, node})
   {
      object->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
      object->setUserAccess(reader, OBJECT_ACCESS_READ);
   }

   // The node is not in maintenance yet, but the reader is told "Access denied" for the end as
   // well: the right is checked before the state, so the state is not revealed to a user without
   // the right.
   EXPECT_EQ(CallHandler(startMaintenance, R"({"object": "maint-node"})", reader), "Error: Access denied");
   EXPECT_EQ(CallHandler(endMaintenance, R"({"object": "maint-node"})", reader), "Error: Access denied");
   EXPECT_EQ(CallHandler(endMaintenance, R"({"object": "maint-node"})", user), "Error: Object is not in maintenance mode");
   EXPECT_FALSE(node->isInMaintenanceMode());

   // Taken after the refusals above, so the rows read later belong to the calls from here on.
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(CallHandler(startMaintenance, R"({"object": "maint-node", "message": "disk swap"})", user),
             "Maintenance period started for object");
   EXPECT_TRUE(node->isInMaintenanceMode());
   EXPECT_EQ(CallHandler(startMaintenance, R"({"object": "maint-node"})", user), "Error: Object is already in maintenance mode");
   // The object is given here as a bare JSON number, where the start gave its name; both forms
   // reach the same node.
   EXPECT_EQ(CallHandler(endMaintenance, R"({"object": )" + std::to_string(node->getId()) + "}", user),
             "Maintenance period ended for object");
   EXPECT_FALSE(node->isInMaintenanceMode());
   // A group passes the end on whatever its own state.
   EXPECT_EQ(CallHandler(endMaintenance, R"({"object": "maint-group"})", user), "Maintenance period ended for object");

   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   std::wstring id = std::to_wstring(node->getId());
   std::vector<std::wstring> messages;
   // The call on the group also falls after the mark, so rows are picked by the node's ID. Exactly
   // two must remain, which also shows that the refused second start wrote no record for the node.
   for (const AuditRow &row : audit)
      if (row.objectId == node->getId())
         messages.push_back(row.message);
   EXPECT_EQ(messages, (std::vector<std::wstring>{L"AI assistant started maintenance mode for object maint-node [" + id + L"]",
                                                  L"AI assistant ended maintenance mode for object maint-node [" + id + L"]"}));
}

TEST_F(ObjectChangesTest, UnmanageByExactNameIsAuditedAndANearNameChangesNothing)
{
   uint32_t user = NewUser();
   std::shared_ptr<Node> node = AddNode(L"billing-server");
   node->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);

   int32_t mark = GetLastAuditRecordId();
   // One letter is missing from the name. A call that changes something does not act on a near
   // match; it only offers the match as a candidate with its class and ID, so that the caller can
   // repeat the call.
   std::string nearName = CallHandler(unmanage, R"({"object": "billing-servr"})", user);
   EXPECT_EQ(nearName, "Error: Object not found: no object is named exactly \"billing-servr\"; candidates: \"billing-server\" (Node [" +
                           std::to_string(node->getId()) + "]); repeat the call with the exact name or the object ID");
   EXPECT_NE(node->getStatus(), STATUS_UNMANAGED);
   // Maintenance takes the same exact look-up.
   node->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_MAINTENANCE);
   // Calling rfind with position 0 tests for a prefix: it gives 0 only when the answer starts with
   // the text. The candidates that follow are left out of the comparison.
   EXPECT_EQ(CallHandler(startMaintenance, R"({"object": "Billing-Servr"})", user).rfind("Error: Object not found: no object", 0), 0u);
   EXPECT_FALSE(node->isInMaintenanceMode());

   EXPECT_EQ(CallHandler(manage, R"({"object": "billing-server"})", user), "Error: Object is already managed");
   // "Exactly" leaves letter case aside: the capitals still name billing-server, while a missing
   // letter does not.
   EXPECT_EQ(CallHandler(unmanage, R"({"object": "BILLING-SERVER"})", user), "Object and its child objects set to unmanaged state");
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(CallHandler(unmanage, R"({"object": "billing-server"})", user), "Error: Object is already unmanaged");

   // Five handler calls lie between the mark and this line and only one of them changed the node,
   // so a single row shows that near names and states already set are not audited. The message
   // carries the object's own name, not the capitals the caller typed.
   AuditRow row = OnlyAuditRowAfter(mark);
   EXPECT_EQ(row.subsystem, L"OBJECTS");
   EXPECT_EQ(row.userId, user);
   EXPECT_EQ(row.objectId, node->getId());
   EXPECT_EQ(row.message, L"AI assistant set object billing-server [" + std::to_wstring(node->getId()) + L"] to unmanaged state");
}

TEST_F(ObjectChangesTest, ChangesNeedTheRightsAndAnObjectNamedOnce)
{
   uint32_t user = NewUser();
   uint32_t reader = NewUser();
   std::shared_ptr<Node> first = AddNode(L"twin");
   std::shared_ptr<Node> second = AddNode(L"twin");
   auto hidden = AddNode(L"hidden-host");
   auto templateObject = Insert(std::make_shared<TestTemplate>(L"change-template"));
   // hidden-host is left out of this loop on purpose: neither user gets a right on it, which the
   // cases below depend on.
   for (const std::shared_ptr<NetObj> &object : std::vector<std::shared_ptr<NetObj>>{first, second, templateObject})
   {
      object->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_MAINTENANCE);
      object->setUserAccess(reader, OBJECT_ACCESS_READ);
   }
   int32_t mark = GetLastAuditRecordId();
   std::string twins = CallHandler(unmanage, R"({"object": "twin"})", user);
   // Both nodes match the name exactly, so the call refuses to choose and lists them. The order of
   // the list is not fixed here; only the prefix and the second node's ID are checked.
   EXPECT_EQ(twins.rfind("Error: Several objects are named \"twin\": ", 0), 0u) << twins;
   EXPECT_NE(twins.find("[" + std::to_string(second->getId()) + "]"), std::string::npos) << twins;
   struct Case
   {
      const AssistantFunctionHandler *handler;
      std::string arguments;
      uint32_t user;
      std::string answer;
   };
   // The twins are addressed by ID, because their shared name would be refused before the rights
   // are looked at. The unreadable node is answered as a missing one, and its misspelt name brings
   // no candidates, so neither answer gives away that it exists. The template cases use the user
   // with full rights, so the refusal comes from the kind of object alone.
   const Case cases[] = {
       {&unmanage, R"({"object": )" + std::to_string(first->getId()) + "}", reader, "Error: Access denied"},
       {&unmanage, R"({"object": "hidden-host"})", user, "Error: Object not found"},
       {&unmanage, R"({"object": "hidden-hots"})", user, "Error: Object not found"},
       {&unmanage, R"({"object": "change-template"})", user, "Error: Management status is not applicable to templates"},
       {&startMaintenance, R"({"object": "change-template"})", user, "Error: Maintenance mode is not applicable for this object"},
       {&startMaintenance, R"({"object": )" + std::to_string(second->getId()) + "}", reader, "Error: Access denied"},
       {&manage, R"({"object": ""})", user, "Error: Object not found"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(CallHandler(*c.handler, c.arguments, c.user), c.answer) << c.arguments;
   EXPECT_NE(first->getStatus(), STATUS_UNMANAGED);
   EXPECT_NE(second->getStatus(), STATUS_UNMANAGED);
   EXPECT_FALSE(second->isInMaintenanceMode());
   // Covers the call on the twins and all seven cases: eight refusals, no audit row.
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
}

TEST_F(ObjectChangesTest, AnInterfaceExpectedStateChangesOnTheNodeNamed)
{
   uint32_t user = NewUser();
   std::shared_ptr<Node> node = AddNode(L"edge-router");
   std::shared_ptr<Node> other = AddNode(L"core-router");
   auto iface = Insert(std::make_shared<Interface>(L"uplink0", node->getId(), 0));
   // The link makes the interface a child of its node in the object tree, in addition to the node
   // ID passed to the constructor. Each of the two routers gets one interface, so a reference can
   // point to the wrong node.
   NetObj::linkObjects(node, iface);
   auto foreign = Insert(std::make_shared<Interface>(L"foreign0", other->getId(), 0));
   NetObj::linkObjects(other, foreign);
   // Rights are complete on all four objects, so the refusals below come from the arguments or the
   // present state.
   for (const std::shared_ptr<NetObj> &object : std::vector<std::shared_ptr<NetObj>>{node, other, iface, foreign})
      object->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   std::string id = std::to_string(iface->getId());
   struct Case
   {
      std::string arguments;
      std::string answer;
   };
   // A name needs a node beside it, whereas an ID stands alone, as in the last case. When a node
   // is given with an ID, it still restricts the look-up: foreign0 exists and is readable, but it
   // is not on edge-router. The last case depends on a new interface starting with the expected
   // state up.
   const Case refusals[] = {
       {R"({"interface": "", "state": "down"})", "Error: Interface name or ID must be provided"},
       {R"({"interface": "uplink0", "state": "down"})",
        "Error: Interface names are not unique across nodes - provide node or use interface object ID"},
       {R"({"interface": "uplink0", "node": "edge-routr", "state": "down"})",
        "Error: Node not found: no object is named exactly \"edge-routr\"; candidates: \"edge-router\" (Node [" + std::to_string(node->getId()) +
            "]); repeat the call with the exact name or the object ID"},
       {R"({"interface": ")" + std::to_string(foreign->getId()) + R"(", "node": "edge-router", "state": "down"})",
        "Error: Interface not found on given node"},
       {R"({"interface": "uplink0", "node": "edge-router", "state": "sideways"})",
        "Error: Invalid state - expected one of: up, down, ignore, auto"},
       {R"({"interface": )" + id + R"(, "state": "up"})", "Error: Expected state of interface is already up"},
   };
   for (const Case &c : refusals)
      EXPECT_EQ(CallHandler(expectedState, c.arguments, user), c.answer) << c.arguments;
   // A node the user may not read is answered as a missing one, whichever way the interface is named.
   uint32_t outsider = NewUser();
   // The outsider holds both rights on the interface itself, so only the missing right on
   // edge-router can cause the refusal.
   iface->setUserAccess(outsider, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   // The reference is spliced in unquoted, so the name brings its own quotes and the ID arrives as
   // a JSON number.
   for (const std::string &reference : {std::string("\"uplink0\""), id})
      EXPECT_EQ(CallHandler(expectedState, R"({"interface": )" + reference + R"(, "node": "edge-router", "state": "down"})", outsider),
                "Error: Node not found")
          << reference;
   // None of the refusals above may have touched the state; the change below needs it to be up as
   // its old value.
   EXPECT_EQ(iface->getExpectedState(), IF_EXPECTED_STATE_UP);

   int32_t mark = GetLastAuditRecordId();
   // The state is read without regard to case. The answer gives the states in small letters, while
   // the audit row below holds them in capitals.
   EXPECT_EQ(CallHandler(expectedState, R"({"interface": "uplink0", "node": "edge-router", "state": "DOWN"})", user),
             "Expected state of interface [" + id + "] changed from up to down; interface status will be recalculated on next status poll");
   EXPECT_EQ(iface->getExpectedState(), IF_EXPECTED_STATE_DOWN);
   AuditRow row = OnlyAuditRowAfter(mark);
   EXPECT_EQ(row.objectId, iface->getId());
   EXPECT_EQ(row.oldValue, L"UP");
   EXPECT_EQ(row.newValue, L"DOWN");
   EXPECT_EQ(row.message, L"AI assistant changed expected state of interface uplink0 [" + std::to_wstring(iface->getId()) +
                              L"] on node edge-router");
}

TEST_F(ObjectChangesTest, AChatLoadsTheSkillAndStartsMaintenance)
{
   uint32_t user = NewUser();
   std::shared_ptr<Node> node = AddNode(L"chat-maint-node");
   node->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
   // The calls are made in the order listed, so the skill is loaded before its function is used.
   // Each call gives one entry in toolResults, in the same order, and the size is asserted before
   // index 1 is read.
   Conversation talk = Converse(user,
                                {{"load-skill", R"({"name": "maintenance"})"},
                                 {"start-maintenance", R"({"object": "chat-maint-node", "message": "firmware upgrade"})"}},
                                "Done");
   EXPECT_EQ(talk.answer, "Done");
   ASSERT_EQ(talk.toolResults.size(), 2u);
   EXPECT_EQ(talk.toolResults[1], "Maintenance period started for object");
   EXPECT_TRUE(node->isInMaintenanceMode());
}
