// Changes of objects from a client over a real connection: modification
// with the access list guarded by its own right and the holder of a taken
// address named, management status, maintenance, anonymous read access
// with its reused token, and object queries that see only the caller's
// objects and cannot change them.
#include "audit-recorder.h"
#include "log-capture.h"
#include "object-session-fixture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-query-store.h>
#include <ovcore-security-tokens.h>

#include <ovstrlist.h>

namespace
{
// The lambda keeps the pointer and not the text, so the name must live until the request is built;
// the callers pass literals.
std::function<void(OVCPMessage &)> Renamed(const wchar_t *name)
{
   return [name](OVCPMessage &msg) { msg.setField(VID_OBJECT_NAME, name); };
}

// An access list of one entry.
std::function<void(OVCPMessage &)> WithAccessList(uint32_t userId, uint64_t rights)
{
   return [userId, rights](OVCPMessage &msg)
   {
      // The casts choose the width in which each field is written: 32 bits for the size, 16 for
      // the inherit flag. With a size of 1, the single entry takes the first slot of both ranges:
      // its user at VID_ACL_USER_BASE and its rights at VID_ACL_BASE.
      msg.setField(VID_ACL_SIZE, static_cast<uint32_t>(1));
      msg.setField(VID_INHERIT_RIGHTS, static_cast<uint16_t>(1));
      msg.setField(VID_ACL_USER_BASE, userId);
      msg.setField(VID_ACL_BASE, rights);
   };
}

std::function<void(OVCPMessage &)> Managed(bool managed)
{
   return [managed](OVCPMessage &msg) { msg.setField(VID_MGMT_STATUS, static_cast<uint16_t>(managed ? 1 : 0)); };
}

// The text is copied into the returned string before the local buffer goes away. The buffer holds
// 1023 characters and the terminator, enough for the names, tokens and messages compared here.
std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return msg.getFieldAsString(field, text, 1024);
}
} // namespace

class ObjectModifyRequestTest : public ObjectSessionTest
{
 protected:
   // The two addresses must differ and stay as they are: one test moves the second node to the
   // first one's address by its literal text.
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      node = Insert(std::make_shared<Node>(L"node", Address(L"10.30.0.1"), 0));
      other = Insert(std::make_shared<Node>(L"other", Address(L"10.30.0.2"), 0));
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> other;
};

// The three users form a ladder: read, then modify as well, then the right on the access list as
// well. Each refusal can thus be put down to the one right that is lacking.
TEST_F(ObjectModifyRequestTest, AModificationNeedsModifyAndTheAccessListAlsoItsOwnRight)
{
   uint32_t readerId = NewUser(L"reader");
   uint32_t modifierId = NewUser(L"modifier");
   uint32_t ownerId = NewUser(L"owner");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   node->setUserAccess(modifierId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   node->setUserAccess(ownerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_ACL);
   LoggedInClient &reader = connectAs(readerId);
   LoggedInClient &modifier = connectAs(modifierId);
   LoggedInClient &owner = connectAs(ownerId);

   // Created after the logins, so the records compared below come from the modification requests.
   AuditRecorder audit;
   EXPECT_EQ(reader.rcc(CMD_MODIFY_OBJECT, node->getId(), Renamed(L"by-reader")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on object modification")) << audit.dump();
   size_t recordsBefore = audit.records().size();
   // UINT32_MAX sets the low 32 bits and with them the access list right. Had the entry been
   // applied, the check of that right two steps below would find it.
   EXPECT_EQ(modifier.rcc(CMD_MODIFY_OBJECT, node->getId(), WithAccessList(modifierId, UINT32_MAX)), RCC_ACCESS_DENIED);
   EXPECT_EQ(audit.records().size(), recordsBefore) << "a refused access list is not audited";
   EXPECT_FALSE(node->checkAccessRights(modifierId, OBJECT_ACCESS_ACL)) << "the refused access list changed nothing";
   EXPECT_STREQ(node->getName(), L"node");

   // The same user may rename the same object, so the refusal above came from the access list in
   // the message and not from a lack of modify access.
   EXPECT_EQ(modifier.rcc(CMD_MODIFY_OBJECT, node->getId(), Renamed(L"renamed")), RCC_SUCCESS);
   EXPECT_STREQ(node->getName(), L"renamed");
   // The effect is checked on the reader, who could not modify the node at the start of the test
   // and can do so once the list is applied.
   EXPECT_EQ(owner.rcc(CMD_MODIFY_OBJECT, node->getId(), WithAccessList(readerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY)), RCC_SUCCESS);
   EXPECT_TRUE(node->checkAccessRights(readerId, OBJECT_ACCESS_MODIFY));
   EXPECT_EQ(owner.rcc(CMD_MODIFY_OBJECT, 999999, Renamed(L"x")), RCC_INVALID_OBJECT_ID);
}

TEST_F(ObjectModifyRequestTest, ATakenAddressIsRefusedWithTheNameOfItsHolder)
{
   // User 0 is the system user and needs no grant on the nodes, so the refusal can only be about
   // the address.
   LoggedInClient &admin = connectAs(0);
   std::unique_ptr<OVCPMessage> reply =
       admin.request(CMD_MODIFY_OBJECT, other->getId(), [](OVCPMessage &msg) { msg.setField(VID_PRIMARY_NAME, L"10.30.0.1"); });
   // Without a reply the pointer is null, so this has to stop the test before the fields are read.
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_ADDRESS_IN_USE);
   EXPECT_EQ(Text(*reply, VID_VALUE), L"node");
}

TEST_F(ObjectModifyRequestTest, ManagementStatusChangesOnObjectsThatHaveOne)
{
   // The template serves as an object without a management status; the admin's request for it at
   // the end fails for its type, not for rights.
   auto templateObject = Insert(std::make_shared<TestTemplate>(L"template"));
   uint32_t readerId = NewUser(L"reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &admin = connectAs(0);
   LoggedInClient &reader = connectAs(readerId);

   EXPECT_EQ(reader.rcc(CMD_CHANGE_OBJECT_MGMT_STATUS, node->getId(), Managed(false)), RCC_ACCESS_DENIED);
   // A managed node may have one of several statuses, so the tests ask that it is not unmanaged
   // instead of naming one.
   EXPECT_NE(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(admin.rcc(CMD_CHANGE_OBJECT_MGMT_STATUS, node->getId(), Managed(false)), RCC_SUCCESS);
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(admin.rcc(CMD_CHANGE_OBJECT_MGMT_STATUS, node->getId(), Managed(true)), RCC_SUCCESS);
   EXPECT_NE(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(admin.rcc(CMD_CHANGE_OBJECT_MGMT_STATUS, templateObject->getId(), Managed(false)), RCC_INCOMPATIBLE_OPERATION);
}

TEST_F(ObjectModifyRequestTest, MaintenanceIsEnteredAndLeftWhereItAppliesWithItsRight)
{
   auto templateObject = Insert(std::make_shared<TestTemplate>(L"template"));
   uint32_t maintainerId = NewUser(L"maintainer");
   uint32_t readerId = NewUser(L"reader");
   node->setUserAccess(maintainerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
   // The maintainer has the maintenance right on the template too, so the refusal there is due to
   // the type of object.
   templateObject->setUserAccess(maintainerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &maintainer = connectAs(maintainerId);
   LoggedInClient &reader = connectAs(readerId);
   auto comments = [](OVCPMessage &msg) { msg.setField(VID_COMMENTS, L"disk swap"); };

   EXPECT_EQ(reader.rcc(CMD_ENTER_MAINTENANCE_MODE, node->getId(), comments), RCC_ACCESS_DENIED);
   // The initiator doubles as the sign of maintenance: 0 while the node is not in it, otherwise
   // the id of the user who started it.
   EXPECT_EQ(node->getMaintenanceInitiator(), 0u);
   EXPECT_EQ(maintainer.rcc(CMD_ENTER_MAINTENANCE_MODE, templateObject->getId(), comments), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(maintainer.rcc(CMD_ENTER_MAINTENANCE_MODE, 999999), RCC_INVALID_OBJECT_ID);

   EXPECT_EQ(maintainer.rcc(CMD_ENTER_MAINTENANCE_MODE, node->getId(), comments), RCC_SUCCESS);
   EXPECT_EQ(node->getMaintenanceInitiator(), maintainerId);
   // Leaving needs the right as much as entering does. The initiator is checked again afterwards,
   // because a refused request must leave the node in maintenance.
   EXPECT_EQ(reader.rcc(CMD_LEAVE_MAINTENANCE_MODE, node->getId()), RCC_ACCESS_DENIED);
   EXPECT_EQ(node->getMaintenanceInitiator(), maintainerId);
   EXPECT_EQ(maintainer.rcc(CMD_LEAVE_MAINTENANCE_MODE, node->getId()), RCC_SUCCESS);
   EXPECT_EQ(node->getMaintenanceInitiator(), 0u);
}

// One test, in this order: the user "anonymous" exists only once it is made.
TEST_F(ObjectModifyRequestTest, AnonymousAccessGrantsReadToTheAnonymousUserWithOneLastingToken)
{
   // Capturing has to start before a token is issued, or the later check that the token is not in
   // the log would miss the moment that matters.
   LogCapture log;
   uint32_t aclHolderId = NewUser(L"acl-holder");
   uint32_t readerId = NewUser(L"reader");
   node->setUserAccess(aclHolderId, OBJECT_ACCESS_READ | OBJECT_ACCESS_ACL);
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &aclHolder = connectAs(aclHolderId);
   LoggedInClient &reader = connectAs(readerId);

   // 0xFFFFFFFF is the answer for a name that no user has. The test depends on it: if the user
   // already existed, the next request would not fail for want of it.
   ASSERT_EQ(ResolveUserName(L"anonymous"), 0xFFFFFFFFu);
   EXPECT_EQ(aclHolder.rcc(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, node->getId()), RCC_RESOURCE_NOT_AVAILABLE);

   uint32_t anonymousId = 0;
   // The user is created only after the failed request. The id returned here then makes it
   // possible to ask whether that request left any grant behind.
   ASSERT_EQ(CreateNewUser(L"anonymous", false, &anonymousId), RCC_SUCCESS);
   EXPECT_FALSE(node->checkAccessRights(anonymousId, OBJECT_ACCESS_READ)) << "nothing was granted by the failed request";
   // Read access to the node is not enough to open it to others; the user whose requests succeed
   // holds the access list right.
   EXPECT_EQ(reader.rcc(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, node->getId()), RCC_ACCESS_DENIED);

   std::unique_ptr<OVCPMessage> first = aclHolder.request(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, node->getId());
   ASSERT_NE(first, nullptr);
   ASSERT_EQ(first->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring token = Text(*first, VID_TOKEN);
   uint32_t owner = 0;
   // The token is parsed back from its text, as a client would present it, and must lead to the
   // anonymous user and not to the one who asked for it.
   EXPECT_TRUE(ValidateAuthenticationToken(UserAuthenticationToken::parseW(token.c_str()), &owner, 0, nullptr, nullptr));
   EXPECT_EQ(owner, anonymousId);
   // Comparing the whole set of rights catches any bit beyond read, which checkAccessRights for
   // read alone would let pass.
   EXPECT_EQ(node->getUserRights(anonymousId), OBJECT_ACCESS_READ) << "exactly read access";

   std::unique_ptr<OVCPMessage> second = aclHolder.request(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, node->getId());
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(Text(*second, VID_TOKEN), token) << "the live token is handed out again";
   // The log is examined after both requests, so it covers the issuing of the token as well as
   // handing it out again.
   EXPECT_FALSE(log.contains(token)) << "no token in the log";

   // A token of another user in the attribute is revoked and replaced.
   auto foreign = IssueAuthenticationToken(readerId, 3600, TOKEN_TYPE_PERSISTENT, L"foreign", 0);
   ASSERT_NE(foreign, nullptr);
   wchar_t foreignText[AUTH_TOKEN_TEXT_SIZE];
   foreign->token.toStringW(foreignText);
   // The attribute is where the request looks for a token to reuse. This one is valid but belongs
   // to the reader, so handing it out would give its receiver the reader's identity; being valid
   // is therefore not enough, the owner has to match too.
   node->setCustomAttribute(L"$anonymousAccessToken", SharedString(foreignText), 0, StateChange::CLEAR);
   std::unique_ptr<OVCPMessage> third = aclHolder.request(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, node->getId());
   ASSERT_NE(third, nullptr);
   EXPECT_NE(Text(*third, VID_TOKEN), foreignText);
   // Comparing the texts shows a new token was given; validating the old one shows that it was
   // also revoked and not merely dropped from the attribute.
   EXPECT_FALSE(ValidateAuthenticationToken(foreign->token, &owner, 0, nullptr, nullptr)) << "the foreign token is revoked";
}

TEST_F(ObjectModifyRequestTest, AQuerySeesOnlyTheCallersObjectsAndCannotChangeThem)
{
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, iface);
   uint32_t readerId = NewUser(L"reader");
   // Modify access is granted on purpose, and the interface inherits it. The unchanged state
   // further down can then be explained only by the query being read-only.
   node->setUserAccess(readerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   LoggedInClient &reader = connectAs(readerId);
   auto query = [](const wchar_t *script) { return [script](OVCPMessage &msg) { msg.setField(VID_QUERY, script); }; };

   std::unique_ptr<OVCPMessage> all = reader.request(CMD_QUERY_OBJECTS, 0, query(L"return true;"));
   ASSERT_NE(all, nullptr);
   EXPECT_FALSE(all->isFieldExist(VID_RCC)) << "success is told by the missing code";
   uint32_t ids[8];
   size_t count = all->getFieldAsInt32Array(VID_OBJECT_LIST, 8, ids);
   // The comparison is sensitive to order: the node first, then its interface. The second node is
   // missing although the script returns true for whatever it is given.
   EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{node->getId(), iface->getId()}))
       << "the objects the user may read, and no other";

   // Below the node only its interface, which the user may modify too.
   std::unique_ptr<OVCPMessage> change = reader.request(CMD_QUERY_OBJECTS, 0,
                                                        [&](OVCPMessage &msg)
                                                        {
                                                           // query() returns a filler that is called at once on
                                                           // this message, so the script and the root object
                                                           // end up in the same request. The root limits the
                                                           // search to what lies below the node, so the node
                                                           // itself is not in the result.
                                                           query(L"$object.setExpectedState(2); return true;")(msg);
                                                           msg.setField(VID_ROOT_OBJECT_ID, node->getId());
                                                        });
   ASSERT_NE(change, nullptr);
   count = change->getFieldAsInt32Array(VID_OBJECT_LIST, 8, ids);
   // The interface is listed, so the script ran on it and reached its return; the failed change
   // did not end it with an error.
   EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), std::vector<uint32_t>{iface->getId()});
   EXPECT_EQ(iface->getExpectedState(), IF_EXPECTED_STATE_UP) << "the query ran read-only, although the user may modify the interface";

   // The script cannot be compiled. Here the code field is present, unlike in a successful reply,
   // where it is missing.
   std::unique_ptr<OVCPMessage> broken = reader.request(CMD_QUERY_OBJECTS, 0, query(L"return (;"));
   ASSERT_NE(broken, nullptr);
   EXPECT_EQ(broken->getFieldAsUInt32(VID_RCC), RCC_SCRIPT_EXECUTION_ERROR);
}

// Both query requests run the script as their user: a node that user may not read is neither
// found, listed nor given as the context, so neither its name nor its comment is read.
TEST_F(ObjectModifyRequestTest, AQueryScriptReadsNoObjectItsUserMayNotRead)
{
   other->setComments(L"secret comment");
   uint32_t readerId = NewUser(L"reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &reader = connectAs(readerId);
   // The script tries two ways to the unreadable node: by its id, then as the context. If either
   // worked, seen would hold its name and comment; if both give null it holds "nothing". The count
   // of nodes tests a third way: 1 when just the readable node is listed, 2 if the other one were.
   std::wstring script = L"hidden = FindObject(" + std::to_wstring(other->getId()) +
                         L"); if (hidden == null) hidden = $context; global seen = (hidden == null) ? \"nothing\" : hidden->name .. hidden->comments; "
                         L"global nodes = GetAllNodes()->size;";

   // The added return value carries the result out: the readable node is listed only if the
   // script, run for it, found the other one by neither way.
   std::unique_ptr<OVCPMessage> selected =
       reader.request(CMD_QUERY_OBJECTS, 0, [&](OVCPMessage &msg) { msg.setField(VID_QUERY, (script + L" return hidden == null;").c_str()); });
   ASSERT_NE(selected, nullptr);
   uint32_t ids[8];
   size_t count = selected->getFieldAsInt32Array(VID_OBJECT_LIST, 8, ids);
   EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), std::vector<uint32_t>{node->getId()});

   OVCPMessage msg(CMD_QUERY_OBJECT_DETAILS, reader.client.newRequestId());
   msg.setField(VID_QUERY, (script + L" return true;").c_str());
   // Naming the unreadable node as the context is the attempt itself; the request still succeeds,
   // but the script sees null in $context.
   msg.setField(VID_CONTEXT_OBJECT_ID, other->getId());
   StringList columns;
   // The order of the columns fixes the order of the pairs in the reply, on which the field
   // numbers below depend.
   columns.add(L"seen");
   columns.add(L"nodes");
   columns.fillMessage(&msg, 0x70000000, VID_NUM_MEMBERS);
   ASSERT_TRUE(reader.client.send(msg));
   std::vector<std::unique_ptr<OVCPMessage>> stream =
       StreamUntil(reader.client, msg.getId(), [](const OVCPMessage &m) { return m.getCode() == CMD_REQUEST_COMPLETED; });
   const OVCPMessage &reply = *stream.back();
   ASSERT_FALSE(reply.isFieldExist(VID_RCC)) << Text(reply, VID_ERROR_TEXT);
   // The row starts with its number of pairs, followed by name and value in turn. With two
   // columns, 0x10000001 is the name seen and 0x10000002 its value, 0x10000003 the name nodes and
   // 0x10000004 its value.
   EXPECT_EQ(reply.getFieldAsUInt32(0x10000000), 2u) << "two pairs in the row";
   EXPECT_EQ(Text(reply, 0x10000002), L"nothing");
   EXPECT_EQ(Text(reply, 0x10000004), L"1");
}

TEST_F(ObjectModifyRequestTest, QueryDetailsStreamTheOutputEndedBeforeTheRows)
{
   uint32_t readerId = NewUser(L"reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   // The script reads this custom attribute as a plain variable named site, so the expected texts
   // derive from it: "north" is printed, and "north" .. "!" gives the label "north!".
   node->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::CLEAR);
   LoggedInClient &reader = connectAs(readerId);
   OVCPMessage msg(CMD_QUERY_OBJECT_DETAILS, reader.client.newRequestId());
   // println feeds the output stream, while a column takes its value from the global variable of
   // the same name. One script thus exercises both parts of the reply.
   msg.setField(VID_QUERY, L"println(site); global label = site .. \"!\"; return true;");
   StringList columns;
   columns.add(L"label");
   columns.fillMessage(&msg, 0x70000000, VID_NUM_MEMBERS);
   ASSERT_TRUE(reader.client.send(msg));

   std::vector<std::unique_ptr<OVCPMessage>> stream =
       StreamUntil(reader.client, msg.getId(), [](const OVCPMessage &m) { return m.getCode() == CMD_REQUEST_COMPLETED; });
   // The least that can come is one output message, the end of the output and the reply. The
   // assertion also guards the index size() - 2 below, which would wrap around for a shorter
   // stream.
   ASSERT_GE(stream.size(), 3u) << Text(*stream.back(), VID_ERROR_TEXT);
   EXPECT_EQ(Text(*stream[0], VID_MESSAGE), L"north");
   // The message just before the reply closes the output. With three messages this is index 1,
   // between the text at 0 and the rows at 2.
   const OVCPMessage &end = *stream[stream.size() - 2];
   EXPECT_EQ(end.getCode(), CMD_EXECUTE_SCRIPT_UPDATE);
   EXPECT_TRUE(end.isEndOfSequence());
   const OVCPMessage &reply = *stream.back();
   EXPECT_FALSE(reply.isFieldExist(VID_RCC));
   EXPECT_EQ(reply.getFieldAsUInt32(0x10000000), 1u) << "one pair in the row";
   EXPECT_EQ(Text(reply, 0x10000001), L"label");
   EXPECT_EQ(Text(reply, 0x10000002), L"north!");
}

TEST_F(ObjectModifyRequestTest, StoredQueriesAreChangedOnlyWithTheirRight)
{
   LoggedInClient &plain = connectAs(NewUser(L"plain"));
   LoggedInClient &manager = connectAs(NewUser(L"manager"), SYSTEM_ACCESS_MANAGE_OBJECT_QUERIES);
   // No query id is set, so the request creates a new query, whose id comes back in the reply.
   auto stored = [](OVCPMessage &msg)
   {
      msg.setField(VID_NAME, L"all nodes");
      msg.setField(VID_SCRIPT_CODE, L"return true;");
   };

   // Tried before the query exists, so the count of 1 further down also shows that the refused
   // request stored nothing.
   EXPECT_EQ(plain.rcc(CMD_MODIFY_OBJECT_QUERY, 0, stored), RCC_ACCESS_DENIED);
   std::unique_ptr<OVCPMessage> created = manager.request(CMD_MODIFY_OBJECT_QUERY, 0, stored);
   ASSERT_NE(created, nullptr);
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t queryId = created->getFieldAsUInt32(VID_QUERY_ID);
   EXPECT_NE(queryId, 0u);

   // Listing needs no special right: the user who may not change queries still receives them.
   std::unique_ptr<OVCPMessage> list = plain.request(CMD_GET_OBJECT_QUERIES, 0);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);

   auto byId = [queryId](OVCPMessage &msg) { msg.setField(VID_QUERY_ID, queryId); };
   // The refused deletion comes first and the manager's succeeds after it, which shows that the
   // query was still there. The last call repeats the deletion and finds the id gone.
   EXPECT_EQ(plain.rcc(CMD_DELETE_OBJECT_QUERY, 0, byId), RCC_ACCESS_DENIED);
   EXPECT_EQ(manager.rcc(CMD_DELETE_OBJECT_QUERY, 0, byId), RCC_SUCCESS);
   EXPECT_EQ(manager.rcc(CMD_DELETE_OBJECT_QUERY, 0, byId), RCC_INVALID_OBJECT_QUERY_ID);
}
