// Walks, snapshots and scans: subtrees as a reference bulk walk sees them, v3, handler stop codes,
// end of view, large tables, failures, OIDs that do not increase, and agents found in a range.
#include "snmp-peer.h"
#include "test-responder.h"
#include <stdio.h>

namespace
{
const uint32_t SYSTEM[] = {1, 3, 6, 1, 2, 1, 1};
// Serves only as the root for snapshots that are expected to fail, so its rows are never compared
// and may change freely.
const wchar_t *IF_TABLE = L".1.3.6.1.2.1.2.2";
// A table the agent's own code serves whose rows hold still (the users its
// configuration creates), for reads that are compared: the machine's
// interfaces come and go while other tests run.
const wchar_t *USER_TABLE = L".1.3.6.1.6.3.15.1.2.2";
// USER_TABLE followed by .1 for the row entry and .3 for the column, so a walk from here yields
// one variable for each user.
const uint32_t USER_NAME_COLUMN[] = {1, 3, 6, 1, 6, 3, 15, 1, 2, 2, 1, 3};
const wchar_t *HR_STORAGE = L".1.3.6.1.2.1.25.2";

std::string OidText(const SNMP_ObjectId &oid)
{
   char text[512];
   return oid.toStringA(text, sizeof(text));
}

// Names come back in the order the handler received them. After a failure the names gathered so
// far are still returned, so the caller has to check *rc as well as the list.
std::vector<std::string> OurWalk(SNMP_Transport *t, const wchar_t *root, uint32_t *rc)
{
   std::vector<std::string> oids;
   *rc = SnmpWalk(t, root,
                  [&oids](SNMP_Variable *v) -> uint32_t
                  {
                     oids.push_back(OidText(v->getName()));
                     return SNMP_ERR_SUCCESS;
                  });
   return oids;
}
} // namespace

TEST(SnmpWalk, SubtreesMatchTheReferenceWalk)
{
   REQUIRE_SNMP_PEER();
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
   {
      auto t = SnmpPeer::get().community(version);
      for (const wchar_t *root : {L".1.3.6.1.2.1.1", USER_TABLE, HR_STORAGE})
      {
         std::vector<std::string> reference = ReferenceWalkNames(root);
         // An empty reference would equal an empty walk, and the comparison below would then pass
         // without having tested anything.
         ASSERT_FALSE(reference.empty());
         uint32_t rc;
         // v1 agents hide Counter64 objects, so v1 may see fewer; never other ones.
         std::vector<std::string> ours = OurWalk(t.get(), root, &rc);
         EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
         // The v2c comparison covers order as well as content, since both sides are plain vectors
         // of names.
         if (version == SNMP_VERSION_2C)
            EXPECT_EQ(reference, ours);
         else
            EXPECT_FALSE(ours.empty());
      }
   }
}

TEST(SnmpWalk, OverV3)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().v3(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128);
   uint32_t rc;
   // rc is written while the arguments of this check are evaluated, so it can be tested only in a
   // later statement.
   EXPECT_EQ(ReferenceWalkNames(USER_TABLE), OurWalk(t.get(), USER_TABLE, &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
}

TEST(SnmpWalk, HandlerStopCodes)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   // The handler's own code ends the walk and becomes its result, whether it is a known code or an
   // arbitrary one such as 77. The exception is SNMP_ERR_COMPLETED, which means "enough seen" and
   // is turned into success.
   struct Case
   {
      uint32_t stopCode;
      uint32_t expected;
   } cases[] = {{SNMP_ERR_ABORTED, SNMP_ERR_ABORTED}, {SNMP_ERR_COMPLETED, SNMP_ERR_SUCCESS}, {77, 77}};
   for (const Case &c : cases)
   {
      int calls = 0;
      uint32_t rc =
          SnmpWalk(t.get(), SYSTEM, countof(SYSTEM), [&](SNMP_Variable *) -> uint32_t { return (++calls == 2) ? c.stopCode : 0; });
      EXPECT_EQ(c.expected, rc) << c.stopCode;
      // Exactly two calls show that the walk stops at once, even if the response that held the
      // second object held more of them. The subtree must have at least two objects for this.
      EXPECT_EQ(2, calls);
   }
}

TEST(SnmpWalk, CountAndEndOfView)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   EXPECT_EQ(ReferenceWalkNames(HR_STORAGE).size(), SnmpWalkCount(t.get(), HR_STORAGE));
   // A root that is itself an instance has nothing beneath it, and the walk does not count the
   // root.
   EXPECT_EQ(0u, SnmpWalkCount(t.get(), L".1.3.6.1.2.1.1.5.0"));
   // Past the last object of the view: endOfMibView (v2c) or noSuchName (v1) ends the walk cleanly.
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
   {
      auto tv = SnmpPeer::get().community(version);
      EXPECT_EQ(0u, SnmpWalkCount(tv.get(), L".2.99"));
      uint32_t rc;
      // A count of 0 also results from a failed walk, as the silent agent below shows, so a second
      // walk checks the result code to tell the two apart.
      OurWalk(tv.get(), L".2.99", &rc);
      EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   }
   auto silent = SnmpPeer::get().community(SNMP_VERSION_2C, "not-the-community");
   // These defaults are global and apply to requests that name no time-out of their own. With 0
   // retries a request is sent once, so the silent agent costs about 200 ms. They are put back
   // below because later tests in the process share them.
   SnmpSetDefaultTimeout(200);
   SnmpSetDefaultRetryCount(0);
   EXPECT_EQ(0u, SnmpWalkCount(silent.get(), HR_STORAGE));
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
}

TEST(SnmpSnapshot, BulkReadMatchesTheWalkAndLooksUp)
{
   REQUIRE_SNMP_PEER();
   for (SNMP_Version version : {SNMP_VERSION_2C, SNMP_VERSION_1})
   {
      auto t = SnmpPeer::get().community(version);
      std::unique_ptr<SNMP_Snapshot> snapshot(SNMP_Snapshot::create(t.get(), USER_TABLE));
      ASSERT_NE(nullptr, snapshot);
      uint32_t rc;
      std::vector<std::string> walked = OurWalk(t.get(), USER_TABLE, &rc);
      ASSERT_EQ(walked.size(), snapshot->size()) << version;
      for (size_t i = 0; i < walked.size(); i++)
         EXPECT_EQ(walked[i], OidText(snapshot->getVariable(i)->getName()));

      // The table's root is not a variable in the snapshot; getNext accepts a name that is absent
      // and gives the first one after it.
      const SNMP_Variable *first = snapshot->getNext(USER_TABLE);
      ASSERT_NE(nullptr, first);
      // Pointers are compared, not names: a lookup must give the very object the snapshot holds,
      // the same one that getVariable returns by index.
      EXPECT_EQ(first, snapshot->get(first->getName()));
      EXPECT_EQ(snapshot->getVariable(1), snapshot->getNext(first->getName()));
      EXPECT_EQ(nullptr, snapshot->getNext(snapshot->getVariable(snapshot->size() - 1)->getName()));
      // get matches exactly: a name that is absent gives null and not its successor, unlike
      // getNext.
      EXPECT_EQ(nullptr, snapshot->get(L".1.3.6.1.6.3.15.1.2.2.1.3.99"));

      // The user name column only, through the snapshot's own walk.
      size_t indexes = 0;
      snapshot->walk(SNMP_ObjectId(USER_NAME_COLUMN, countof(USER_NAME_COLUMN)),
                     [&indexes](const SNMP_Variable *) -> uint32_t
                     {
                        indexes++;
                        return 0;
                     });
      EXPECT_GT(indexes, 0u);
      // Every user fills the same columns, so the total is a multiple of the rows: 3 users with 10
      // readable columns would give 30 variables, and 30 % 3 is 0. A column cut short would
      // usually leave a remainder.
      EXPECT_EQ(0u, snapshot->size() % indexes);
   }

   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   std::unique_ptr<SNMP_Snapshot> limited(SNMP_Snapshot::create(t.get(), HR_STORAGE, 5));
   ASSERT_NE(nullptr, limited);
   EXPECT_EQ(5u, limited->size());
}

TEST(SnmpSnapshot, LargeTableOverManyResponses)
{
   REQUIRE_SNMP_PEER();
   std::string column = SnmpPeer::get().value("ORVANE_TEST_SNMP_TABLE");
   // Widening character by character is enough here, as a dotted OID has only digits and dots.
   std::wstring root(column.begin(), column.end());
   std::vector<std::string> reference = ReferenceWalkNames(root.c_str());
   // Checks the reference against the row count the peer declares, so that a reference walk cut
   // short cannot pass for the whole table.
   ASSERT_EQ(std::stoul(SnmpPeer::get().value("ORVANE_TEST_SNMP_TABLE_ROWS")), reference.size());
   for (SNMP_Version version : {SNMP_VERSION_2C, SNMP_VERSION_3})
   {
      auto t = (version == SNMP_VERSION_3) ? SnmpPeer::get().v3(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128) : SnmpPeer::get().community(version);
      // Starts at a value other than success, so that a create which never sets the code is
      // noticed.
      uint32_t rc = 99;
      std::unique_ptr<SNMP_Snapshot> snapshot(SNMP_Snapshot::create(t.get(), root.c_str(), 0, false, &rc));
      ASSERT_NE(nullptr, snapshot);
      EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
      ASSERT_EQ(reference.size(), snapshot->size());
      for (size_t i = 0; i < reference.size(); i++)
         ASSERT_EQ(reference[i], OidText(snapshot->getVariable(i)->getName())) << i;
      EXPECT_STREQ(L"row 00001 value", snapshot->getVariable(0)->getValueAsString().cstr());
      // The first and last values show that values stay with their names from the first response
      // to the last.
      EXPECT_STREQ(L"row 05000 value", snapshot->getVariable(reference.size() - 1)->getValueAsString().cstr());
   }
}

TEST(SnmpSnapshot, FailuresGiveTheirResultCode)
{
   REQUIRE_SNMP_PEER();
   TestResponder failing(
       [](const SNMP_PDU &request)
       {
          // The request ID has to be copied: awaitResponse drops an answer with another ID, and
          // the case would end in a time-out instead of the agent's error.
          auto *answer = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
          answer->setErrorCode(SNMP_PDU_ERR_GENERIC);
          answer->setErrorIndex(1);
          return answer;
       });
   SnmpSetDefaultTimeout(300);
   SnmpSetDefaultRetryCount(0);
   struct Case
   {
      const char *what;
      std::unique_ptr<SNMP_UDPTransport> transport;
      const wchar_t *root;
      uint32_t expected;
   } cases[] = {
       {"silent agent", SnmpPeer::get().community(SNMP_VERSION_2C, "not-the-community"), IF_TABLE, SNMP_ERR_TIMEOUT},
       {"wrong password",
        SnmpPeer::get().transport(SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128, "not-the-password")),
        IF_TABLE, SNMP_ERR_AUTH_FAILURE},
       {"agent error status", SnmpPeer::get().community(SNMP_VERSION_2C, "public", failing.port()), IF_TABLE, SNMP_ERR_AGENT},
       {"bad root", SnmpPeer::get().community(SNMP_VERSION_2C), L"1..3", SNMP_ERR_BAD_OID},
   };
   // doRequest returns success for a response with an error status, so SNMP_ERR_AGENT in the third
   // case must come from the code above it. The wrong password arrives as a report, which
   // checkReport maps to SNMP_ERR_AUTH_FAILURE without a resend.
   for (Case &c : cases)
   {
      uint32_t rc = 99;
      EXPECT_EQ(nullptr, SNMP_Snapshot::create(c.transport.get(), c.root, 0, false, &rc)) << c.what;
      EXPECT_EQ(c.expected, rc) << c.what;
   }
   uint32_t rc = 99;
   EXPECT_EQ(nullptr, SNMP_Snapshot::create(nullptr, IF_TABLE, 0, false, &rc));
   EXPECT_EQ(SNMP_ERR_PARAM, rc);
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
}

namespace
{
const uint32_t ODD_AGENT_ROOT[] = {1, 3, 6, 1, 4, 1, 99999};

// An agent whose subtree has two objects, .1 and .2, but whose next object
// after .2 is the one given: an earlier one or .2 itself.
SNMP_PDU *AnswerWithOidAfterSecond(const SNMP_PDU &request, uint32_t afterSecond)
{
   SNMP_ObjectId first(ODD_AGENT_ROOT, countof(ODD_AGENT_ROOT)), second = first;
   first.extend(1);
   second.extend(2);
   // With afterSecond 1 the names run .1, .2, .1, .2 and so on; with 2 they run .1, .2, .2.
   // Neither sequence ever leaves the subtree, so a walk that did not compare names would never
   // end.
   auto next = [&](const SNMP_ObjectId &name) -> SNMP_ObjectId
   {
      if (name < first)
         return first;
      if (name == first)
         return second;
      SNMP_ObjectId odd(ODD_AGENT_ROOT, countof(ODD_AGENT_ROOT));
      odd.extend(afterSecond);
      return odd;
   };
   auto *answer = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
   SNMP_ObjectId name = request.getVariable(0)->getName();
   // A bulk request can meet the odd name inside a single answer, while GETNEXT, which v1 has to
   // use, meets it in the third answer. The test thus covers the check both within and between
   // responses.
   uint32_t count = (request.getCommand() == SNMP_GET_BULK_REQUEST) ? request.getMaxRepetitions() : 1;
   for (uint32_t i = 0; i < count; i++)
   {
      name = next(name);
      auto *v = new SNMP_Variable(name);
      v->setValueFromInt32(ASN_INTEGER, static_cast<int32_t>(name.getLastElement()));
      answer->bindVariable(v);
   }
   return answer;
}
} // namespace

TEST(SnmpWalk, OidThatDoesNotIncreaseFailsWalkAndSnapshot)
{
   for (uint32_t afterSecond : {1u, 2u})
   {
      TestResponder odd([afterSecond](const SNMP_PDU &request) { return AnswerWithOidAfterSecond(request, afterSecond); });
      for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
      {
         auto t = SnmpPeer::get().community(version, "public", odd.port());
         std::vector<uint32_t> seen;
         uint32_t rc = SnmpWalk(t.get(), ODD_AGENT_ROOT, countof(ODD_AGENT_ROOT),
                                [&seen](SNMP_Variable *v) -> uint32_t
                                {
                                   seen.push_back(v->getName().getLastElement());
                                   return SNMP_ERR_SUCCESS;
                                });
         EXPECT_EQ(SNMP_ERR_BAD_RESPONSE, rc) << afterSecond << " v" << version;
         // The two good objects reach the handler before the failure; the one that does not
         // increase is never handed over.
         EXPECT_EQ(std::vector<uint32_t>({1, 2}), seen);

         rc = 99;
         // A snapshot is all or nothing here: the two good objects are not returned as a partial
         // result.
         EXPECT_EQ(nullptr, SNMP_Snapshot::create(t.get(), ODD_AGENT_ROOT, countof(ODD_AGENT_ROOT), 0, false, &rc));
         EXPECT_EQ(SNMP_ERR_BAD_RESPONSE, rc) << afterSecond << " v" << version;
      }
   }
}

TEST(SnmpScan, FindsTheAgentInARange)
{
   REQUIRE_SNMP_PEER();
   struct Found
   {
      std::vector<InetAddress> addresses;
   } found;
   // The lambda captures nothing, so that it can serve as a plain function pointer; the results
   // travel through the context argument instead.
   auto callback = [](const InetAddress &address, uint16_t, SNMP_Version, uint32_t, void *context)
   { static_cast<Found *>(context)->addresses.push_back(address); };
   SnmpSetDefaultTimeout(500);
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C, SNMP_VERSION_3})
   {
      // The list is shared by all three versions; without this the second scan would end with two
      // addresses and fail the count below.
      found.addresses.clear();
      EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpScanAddressRange(InetAddress::parse("127.0.0.1"), InetAddress::parse("127.0.0.3"),
                                                       SnmpPeer::get().agentPort(), version, "public", callback, &found));
      ASSERT_EQ(1u, found.addresses.size()) << version;
      EXPECT_EQ(InetAddress::LOOPBACK, found.addresses[0]);
   }
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
}
