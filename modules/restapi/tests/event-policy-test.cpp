// Event processing policy chains and rules through the web API: chains
// created, listed, read, changed and deleted with their audit records, the
// main chain kept as it is, chain identifiers read strictly, rules replaced
// under the version the client read, rule and caller reads, and every
// refusal by chain rights.
#include "event-server-fixture.h"

#include <ovcore-security-system-rights.h>

#include <string>

namespace
{
// Sets up three callers: an administrator with the system right for event policies, an editor with
// no system right who gets access through a chain's access list, and a stranger whom no list
// names. The helpers create chains as the administrator and build the paths and access entries the
// tests combine.
class PolicyTest : public EventServerTest
{
 protected:
   void SetUp() override
   {
      m_admin = NewUser(SYSTEM_ACCESS_EPP);
      m_editor = NewUser();
      m_stranger = NewUser();
   }

   // A chain made by the administrator with the access list's entries;
   // its identifier.
   uint32_t createChain(const std::string &name, const std::string &accessList = "[]")
   {
      // The access list is pasted in as JSON text, so callers wrap the entries in brackets
      // themselves, as in "[" + grant(m_editor, 3) + "]".
      ApiReply reply = Post(m_admin, "/v1/event-processing-policy/chains", R"({"name":")" + name + R"(","accessList":)" + accessList + "}");
      // The ASSERT macros need a function returning void, so a failed creation is recorded here
      // and the test runs on with whatever number the reply yields.
      EXPECT_EQ(reply.status, 201) << reply.body;
      return static_cast<uint32_t>(Number(reply.json.get(), "id"));
   }
   // Builds one access list entry; user 7 with rights 3 gives {"userId":7,"accessRights":3}. In
   // these tests 3 lets the editor replace a chain's rules, while 1 is not enough for that.
   std::string grant(const ApiUser &user, uint32_t rights)
   {
      return R"({"userId":)" + std::to_string(user.id) + R"(,"accessRights":)" + std::to_string(rights) + "}";
   }
   // The tail needs its own leading slash: chain 5 with "/rules" gives
   // /v1/event-processing-policy/chains/5/rules.
   static std::string chainPath(uint32_t chainId, const char *tail = "")
   {
      return "/v1/event-processing-policy/chains/" + std::to_string(chainId) + tail;
   }
   // Read as the administrator, so it works for chains whose access list names nobody.
   uint32_t version(uint32_t chainId) { return static_cast<uint32_t>(Number(Get(m_admin, chainPath(chainId)).json.get(), "version")); }

   ApiUser m_admin, m_editor, m_stranger;
};

// Searches by identifier, so the order of the list does not matter; an answer that is not an array
// counts as empty.
bool ListsChain(json_t *list, uint32_t chainId)
{
   for (size_t i = 0; i < json_array_size(list); i++)
      if (json_integer_value(json_object_get(json_array_get(list, i), "id")) == chainId)
         return true;
   return false;
}
} // namespace

TEST_F(PolicyTest, AChainIsCreatedListedReadAndChangedWithItsAuditRecords)
{
   AuditTrail created;
   ApiReply reply = Post(m_admin, "/v1/event-processing-policy/chains",
                         R"({"name":"Web chain","description":"first","accessList":[)" + grant(m_editor, 3) + "]}");
   ASSERT_EQ(reply.status, 201) << reply.body;
   uint32_t chainId = static_cast<uint32_t>(Number(reply.json.get(), "id"));
   EXPECT_EQ(Text(reply.json.get(), "name"), "Web chain");
   EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "rules")), 0u);
   // The administrator is not on the access list, which names only the editor, so these rights
   // come from the system right.
   EXPECT_EQ(Number(reply.json.get(), "effectiveRights"), 3);
   created.expectOne(m_admin, true, L"Event processing policy chain \"Web chain\" [" + std::to_wstring(chainId) + L"] created");

   ApiReply all = Get(m_admin, "/v1/event-processing-policy/chains");
   ASSERT_EQ(all.status, 200);
   EXPECT_EQ(Number(json_array_get(all.json.get(), 0), "id"), 0) << "the main chain comes first for holders of the right";
   EXPECT_TRUE(ListsChain(all.json.get(), chainId));
   ApiReply own = Get(m_editor, "/v1/event-processing-policy/chains");
   ASSERT_EQ(own.status, 200);
   EXPECT_FALSE(ListsChain(own.json.get(), 0));
   ASSERT_TRUE(ListsChain(own.json.get(), chainId));
   // A user who may see no chain at all is refused, not answered with an empty list.
   EXPECT_EQ(Get(m_stranger, "/v1/event-processing-policy/chains").status, 403);

   ApiReply read = Get(m_editor, chainPath(chainId));
   ASSERT_EQ(read.status, 200);
   EXPECT_EQ(json_object_get(read.json.get(), "accessList"), nullptr) << "only holders of the right see access lists";
   EXPECT_NE(json_object_get(read.json.get(), "rules"), nullptr);

   // Only the description changes; name and access list stay.
   AuditTrail modified;
   reply = Request(m_admin, "PUT", chainPath(chainId), R"({"description":"second"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "name"), "Web chain");
   EXPECT_EQ(Text(reply.json.get(), "description"), "second");
   // Counted in the administrator's reply, since the editor is not shown access lists.
   EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "accessList")), 1u);
   modified.expectOne(m_admin, true, L"Event processing policy chain \"Web chain\" [" + std::to_wstring(chainId) + L"] modified");
   EXPECT_EQ(Get(m_editor, chainPath(chainId)).status, 200);

   // An empty access list differs from one left out: the request before kept the entry by not
   // mentioning it, while this one removes it.
   reply = Request(m_admin, "PUT", chainPath(chainId), R"({"name":"Renamed","accessList":[]})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "name"), "Renamed");
   EXPECT_EQ(Get(m_editor, chainPath(chainId)).status, 403) << "the new access list left the editor out";
}

TEST_F(PolicyTest, ChainRequestsOutsideWhatTheyMayDoAreRefused)
{
   // The editor holds rights 3 on this chain, so the 403 answers to his changes, deletion and
   // caller reads show that chain rights do not reach that far.
   uint32_t chainId = createChain("Refusing", "[" + grant(m_editor, 3) + "]");
   std::string path = chainPath(chainId);
   // The malformed identifiers cover a hexadecimal prefix, a trailing space, a trailing letter and
   // 4294967296, which is 2^32 and would wrap to 0, the main chain, if cut to 32 bits. The main
   // chain's PUT has an empty body yet expects 405 and not 400, so the chain must be refused
   // before the body is judged.
   std::vector<ExpectedAnswer> cases = {
       {&m_admin, "POST", "/v1/event-processing-policy/chains", R"({"description":"no name"})", 400, "Chain name is required"},
       {&m_admin, "POST", "/v1/event-processing-policy/chains", R"({"name":"x","accessList":[{"userId":"5"}]})", 400,
        "Invalid access list"},
       {&m_admin, "POST", "/v1/event-processing-policy/chains", R"({"name":"x","accessList":{}})", 400, "Invalid access list"},
       {&m_admin, "POST", "/v1/event-processing-policy/chains", "", 400, ""},
       {&m_editor, "POST", "/v1/event-processing-policy/chains", R"({"name":"x"})", 403, ""},
       {&m_admin, "PUT", path, R"({"name":""})", 400, "Chain name cannot be empty"},
       {&m_admin, "PUT", path, R"({"accessList":[5]})", 400, "Invalid access list"},
       {&m_admin, "PUT", chainPath(999999), R"({"name":"x"})", 404, ""},
       {&m_editor, "PUT", path, R"({"name":"x"})", 403, ""},
       {&m_admin, "PUT", chainPath(0), "", 405, "Main chain has fixed name and no access list"},
       {&m_admin, "DELETE", chainPath(0), "", 405, "Main chain cannot be deleted"},
       {&m_admin, "DELETE", chainPath(999999), "", 404, ""},
       {&m_editor, "DELETE", path, "", 403, ""},
       {&m_editor, "GET", chainPath(0), "", 403, ""},
       {&m_stranger, "GET", path, "", 403, ""},
       {&m_admin, "GET", chainPath(999999), "", 404, ""},
       {&m_admin, "GET", "/v1/event-processing-policy/chains/0x10", "", 400, ""},
       {&m_admin, "GET", path + "%20", "", 400, ""},
       {&m_admin, "GET", path + "a", "", 400, ""},
       {&m_admin, "GET", "/v1/event-processing-policy/chains/4294967296", "", 400, ""},
       {&m_admin, "GET", chainPath(999999, "/callers"), "", 404, ""},
       {&m_editor, "GET", chainPath(chainId, "/callers"), "", 403, ""},
   };
   // Opened after createChain, whose own record would otherwise be counted.
   AuditTrail trail;
   ExpectAnswers(cases);
   EXPECT_TRUE(trail.rows().empty()) << "a refused change writes no record";
}

TEST_F(PolicyTest, RulesAreReplacedOnlyUnderTheVersionTheClientRead)
{
   uint32_t chainId = createChain("Versioned", "[" + grant(m_editor, 3) + "]");
   // The version a client would have read before editing; the body below carries it.
   uint32_t read = version(chainId);
   // The same body is sent twice. If the version read was 1, the first request matches and raises
   // it to 2; the second still carries 1 and must be answered 409 with currentVersion 2.
   std::string rules =
       R"({"rules":[{"guid":"0c5b3a4e-1d2f-4e6a-9b7c-000000000001","comments":"first rule"}],"version":)" + std::to_string(read) + "}";

   AuditTrail updated;
   ApiReply reply = Request(m_editor, "PUT", chainPath(chainId, "/rules"), rules);
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Number(reply.json.get(), "chainId"), chainId);
   EXPECT_EQ(Number(reply.json.get(), "version"), read + 1);
   EXPECT_EQ(Number(reply.json.get(), "ruleCount"), 1);
   updated.expectOne(m_editor, true,
                     L"Event processing policy chain [" + std::to_wstring(chainId) + L"] rules updated (1 rules, version " +
                         std::to_wstring(read + 1) + L")");

   AuditTrail conflict;
   reply = Request(m_editor, "PUT", chainPath(chainId, "/rules"), rules);
   ASSERT_EQ(reply.status, 409) << reply.body;
   EXPECT_EQ(Number(reply.json.get(), "currentVersion"), read + 1);
   EXPECT_EQ(Text(reply.json.get(), "error"), "Event processing policy chain was modified by another client; re-read it and retry");
   conflict.expectOne(m_editor, false,
                      L"Event processing policy chain [" + std::to_wstring(chainId) + L"] update rejected due to version conflict");
   // Read again from the server, because the refused request must not have raised the version
   // either.
   EXPECT_EQ(version(chainId), read + 1);

   ApiReply chain = Get(m_editor, chainPath(chainId));
   json_t *rule = json_array_get(json_object_get(chain.json.get(), "rules"), 0);
   EXPECT_EQ(Text(rule, "comments"), "first rule");
   // Rule numbers count from 1, while the array index is 0.
   EXPECT_EQ(Number(rule, "ruleNumber"), 1);

   // A rule is found by its GUID alone, without naming the chain, yet the rights on its chain
   // still decide: the stranger gets 403 for the same path.
   ApiReply single = Get(m_editor, "/v1/event-processing-policy/rules/0c5b3a4e-1d2f-4e6a-9b7c-000000000001");
   ASSERT_EQ(single.status, 200) << single.body;
   EXPECT_EQ(Text(single.json.get(), "comments"), "first rule");
   EXPECT_EQ(Get(m_stranger, "/v1/event-processing-policy/rules/0c5b3a4e-1d2f-4e6a-9b7c-000000000001").status, 403);
   EXPECT_EQ(Get(m_admin, "/v1/event-processing-policy/rules/0c5b3a4e-1d2f-4e6a-9b7c-0000000000ff").status, 404);
   // The second value is well formed but null, and it is refused like text that is no GUID, not
   // answered 404 like an unknown rule.
   for (const char *guid : {"not-a-guid", "00000000-0000-0000-0000-000000000000"})
   {
      ApiReply refused = Get(m_admin, std::string("/v1/event-processing-policy/rules/") + guid);
      EXPECT_EQ(refused.status, 400) << guid;
      EXPECT_EQ(Reason(refused), "Invalid rule GUID") << guid;
   }
}

TEST_F(PolicyTest, ARuleListIsRefusedForWhatItCallsAndWhatItIs)
{
   // Three chains for the editor: one he may change, one he has no rights on and one where rights
   // 1 do not allow changes.
   uint32_t target = createChain("Target", "[" + grant(m_editor, 3) + "]");
   uint32_t hidden = createChain("Hidden");
   uint32_t readOnly = createChain("Read only", "[" + grant(m_editor, 1) + "]");
   // Builds a list of one rule that calls the given chain; for 5 it gives
   // {"rules":[{"chainCalls":[5]}]}.
   auto calling = [](uint32_t called) { return R"({"rules":[{"chainCalls":[)" + std::to_string(called) + "]}]}"; };
   // The rows separate bad data from denied access. Calling a chain that does not exist is bad
   // data, answered 400 without a record; calling one that exists but is closed to the editor is
   // answered 403 and audited. That record names the chain being changed, not the one called.
   struct Case
   {
      uint32_t chainId;
      std::string body;
      int status;
      const char *reason;
      const wchar_t *audit; // the failure record's text, after the chain's identifier
   } cases[] = {
       {target, R"({"rules":[],"version":"1"})", 400, "Invalid event processing policy data", nullptr},
       {target, R"({"rules":[5]})", 400, "Invalid event processing policy data", nullptr},
       {target, R"({"version":1})", 400, "Invalid event processing policy data", nullptr},
       {target, calling(999999), 400, "Invalid event processing policy data", nullptr},
       {target, "", 400, "", nullptr},
       {999999, R"({"rules":[]})", 404, "", nullptr},
       {target, calling(hidden), 403, "", L"] update"},
       {readOnly, R"({"rules":[]})", 403, "", L"] update"},
   };
   for (const Case &c : cases)
   {
      // A new trail for each row, so a record written for one row cannot satisfy or spoil the
      // check of another.
      AuditTrail trail;
      ApiReply reply = Request(m_editor, "PUT", chainPath(c.chainId, "/rules"), c.body);
      EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
      if (c.audit != nullptr)
         trail.expectOne(m_editor, false, L"Access denied on event processing policy chain [" + std::to_wstring(c.chainId) + c.audit);
      else
         EXPECT_TRUE(trail.rows().empty()) << c.body;
   }
   // No refused list may have been stored even in part, so the target still has no rules.
   EXPECT_EQ(Number(Get(m_admin, chainPath(target)).json.get(), "ruleCount"), 0);
}

TEST_F(PolicyTest, DeletingAChainTellsTheVersionsOfTheChainsThatCalledIt)
{
   uint32_t called = createChain("Called");
   uint32_t caller = createChain("Caller");
   // The request names no version and is still accepted, so the version check applies when the
   // client sends one. Of the two rules only the second makes the call, which lets the caller list
   // prove that it reports the rule's position.
   ApiReply put = Request(m_admin, "PUT", chainPath(caller, "/rules"),
                          R"({"rules":[{"comments":"none"},{"comments":"calls","chainCalls":[)" + std::to_string(called) + "]}]}");
   ASSERT_EQ(put.status, 200) << put.body;

   ApiReply callers = Get(m_admin, chainPath(called, "/callers"));
   ASSERT_EQ(callers.status, 200);
   ASSERT_EQ(json_array_size(callers.json.get()), 1u);
   json_t *entry = json_array_get(callers.json.get(), 0);
   EXPECT_EQ(Number(entry, "chainId"), caller);
   EXPECT_EQ(Number(entry, "ruleNumber"), 2);
   EXPECT_EQ(Text(entry, "comments"), "calls");
   // The request gave the rules no GUID, so the server must have assigned one.
   EXPECT_FALSE(Text(entry, "ruleGuid").empty());

   AuditTrail deleted;
   ApiReply reply = Request(m_admin, "DELETE", chainPath(called));
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *updated = json_object_get(reply.json.get(), "updatedChains");
   ASSERT_EQ(json_array_size(updated), 1u);
   EXPECT_EQ(Number(json_array_get(updated, 0), "chainId"), caller);
   // The version in the reply must equal the one read after the deletion, so a client holding the
   // calling chain can take it over for its next change.
   EXPECT_EQ(Number(json_array_get(updated, 0), "version"), version(caller));
   deleted.expectOne(m_admin, true, L"Event processing policy chain [" + std::to_wstring(called) + L"] deleted");
   EXPECT_EQ(Get(m_admin, chainPath(called)).status, 404);

   reply = Request(m_admin, "DELETE", chainPath(caller));
   ASSERT_EQ(reply.status, 200);
   // No chain calls this one, so its deletion changes no other chain and the list is empty.
   EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "updatedChains")), 0u);
}
