// The Redmine link against the fake (fake-redmine.py): the issue body with
// the default and configured identifiers, the state of open, closed and
// unlisted issues, the result codes of refusals and bad answers, the
// issue address, and query values and server addresses that reach the
// server whole.
#include <core-db-environment.h>
#include <script-peer.h>

#include "redmine-link.h"

#include <ovcore-kernel-configvars.h>
#include <ovrcc.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Made of characters that are reserved in a query string, so a key sent unencoded would break up
// the address. The tests expect it as k%26ey%3D1%2F%3F%23, and the fake gets the same text as its
// start argument.
const char *const API_KEY = "k&ey=1/?#";

// One fake server process is shared by the tests. Each test resets it through /_fake/set, points
// the configuration at it and then builds its own link. What reached the fake is read back from
// /_fake/requests; the /_fake/ calls themselves are not in that list.
class RedmineLinkTest : public testing::Test
{
 protected:
   // A function-local static, so the process is started once and kept until the test program ends.
   static ScriptPeer &fake()
   {
      static ScriptPeer peer;
      return peer;
   }

   static void SetUpTestSuite()
   {
      // The suite set-up runs again when the tests are repeated in one process; a peer that
      // already has a port is kept.
      if (fake().port() == 0)
      {
         ASSERT_TRUE(fake().start({"python3", FAKE_REDMINE, API_KEY}));
      }
   }

   void SetUp() override
   {
      // Names the full set of members because a later SetFake with fewer leaves the others as they
      // were. Emptying "requests" lets a test count from zero, and "issues" at 0 makes the first
      // reference "1".
      SetFake(R"({"createStatus":201,"createBody":null,"listBody":null,"closed":[],"requests":[],"issues":0,"prefix":""})");
      // The configuration outlives a test, so values such as project 12 would otherwise replace
      // the defaults in the next one.
      for (const wchar_t *name : {L"Redmine.ProjectId", L"Redmine.TrackerId", L"Redmine.StatusId", L"Redmine.PriorityId"})
         ConfigDelete(name);
      Configure(fake().url(), API_KEY);
   }

   // Has to run before a RedmineLink is constructed, since the link takes its address and key
   // then. A failed assertion leaves only this helper; the calling test goes on.
   static void Configure(const std::string &url, const char *key)
   {
      ASSERT_TRUE(ConfigWriteStr(L"Redmine.ServerURL", UTF8ToWide(url.c_str()).c_str(), true));
      ASSERT_TRUE(ConfigWriteStr(L"Redmine.ApiKey", UTF8ToWide(key).c_str(), true));
   }
   static void SetFake(const std::string &settings) { ASSERT_EQ(fake().call("POST", "/_fake/set", settings).status, 200); }

   struct Request
   {
      std::string method, path, body, contentType, accept;
   };
   // The requests in order of arrival. An answer that is not JSON gives an empty list, because
   // jansson treats a null document as having no elements.
   static std::vector<Request> Received()
   {
      PeerReply reply = fake().call("GET", "/_fake/requests");
      json_t *document = json_loads(reply.body.c_str(), 0, nullptr);
      std::vector<Request> requests;
      size_t index;
      json_t *r;
      json_array_foreach(json_object_get(document, "requests"), index, r)
      {
         // A member that is absent or not a string becomes an empty string. The text is copied, as
         // jansson's pointer ends with the document released below.
         auto text = [r](const char *name) {
            const char *value = json_string_value(json_object_get(r, name));
            return std::string((value != nullptr) ? value : "");
         };
         requests.push_back({text("method"), text("path"), text("body"), text("contentType"), text("accept")});
      }
      json_decref(document);
      return requests;
   }
};

// Seven requests are expected: one POST for the creation, then a check of /users/current.json and
// a list query for each of the three state reads.
TEST_F(RedmineLinkTest, IssueIsOpenedWithTheDefaultIdentifiersAndItsStateFollowed)
{
   RedmineLink link;
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   ASSERT_EQ(link.openIssue(L"disk full on nöde", reference), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(reference, L"1");
   bool open = false;
   ASSERT_EQ(link.getIssueState(reference, &open), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(open);
   SetFake(R"({"closed":[1]})");
   ASSERT_EQ(link.getIssueState(reference, &open), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(open);
   // Set to true again so that the false expected below can only come from the call.
   open = true;
   ASSERT_EQ(link.getIssueState(L"99", &open), static_cast<uint32_t>(RCC_SUCCESS)) << "an unlisted issue";
   EXPECT_FALSE(open);

   std::vector<Request> requests = Received();
   ASSERT_EQ(requests.size(), 7u) << "the first operation makes the handle without a request, the others check first";
   EXPECT_EQ(requests[0].method, "POST");
   EXPECT_EQ(requests[0].path, "/issues.json?key=k%26ey%3D1%2F%3F%23");
   EXPECT_EQ(requests[0].body, R"({"issue":{"project_id":1,"tracker_id":3,"status_id":1,"priority_id":2,"subject":"disk full on nöde"}})");
   EXPECT_EQ(requests[0].contentType, "application/json; charset=UTF-8");
   EXPECT_EQ(requests[0].accept, "application/json");
   EXPECT_EQ(requests[1].method + " " + requests[1].path, "GET /users/current.json?key=k%26ey%3D1%2F%3F%23");
   // Index 1 was the check, so index 2 is the first state query. The key comes first and the issue
   // filter is added after it.
   EXPECT_EQ(requests[2].path, "/issues.json?key=k%26ey%3D1%2F%3F%23&issue_id=1");

   // RedmineLink does not override addComment, so this result comes from the base class.
   EXPECT_EQ(link.addComment(reference, L"comment"), static_cast<uint32_t>(RCC_NOT_IMPLEMENTED));
   EXPECT_EQ(Received().size(), 7u) << "a comment sends nothing";
}

TEST_F(RedmineLinkTest, ConfiguredIdentifiersAreReadAtEachCreation)
{
   // Built before the identifiers are written: the values 12, 4, 2 and 5 can reach the body only
   // if openIssue reads them itself.
   RedmineLink link;
   ASSERT_TRUE(ConfigWriteInt(L"Redmine.ProjectId", 12, true));
   ASSERT_TRUE(ConfigWriteInt(L"Redmine.TrackerId", 4, true));
   ASSERT_TRUE(ConfigWriteInt(L"Redmine.StatusId", 2, true));
   ASSERT_TRUE(ConfigWriteInt(L"Redmine.PriorityId", 5, true));
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   ASSERT_EQ(link.openIssue(L"x", reference), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Received()[0].body, R"({"issue":{"project_id":12,"tracker_id":4,"status_id":2,"priority_id":5,"subject":"x"}})");
}

TEST_F(RedmineLinkTest, RefusalsAndBadAnswersGiveTheirResultCodes)
{
   // "fake" holds the settings that spoil the answer; "created" and "state" are the codes expected
   // from openIssue and getIssueState under them.
   struct Case
   {
      const char *name;
      std::string fake;
      uint32_t created, state;
   } cases[] = {
       {"unprocessable", R"({"createStatus":422})", RCC_HELPDESK_LINK_INTERNAL_ERROR, RCC_SUCCESS},
       {"forbidden", R"({"createStatus":403})", RCC_HELPDESK_LINK_ACCESS_DENIED, RCC_SUCCESS},
       {"not JSON", R"({"createBody":"<html>","listBody":"<html>"})", RCC_HELPDESK_LINK_INTERNAL_ERROR, RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"no issue", R"({"createBody":"{}","listBody":"{}"})", RCC_HELPDESK_LINK_INTERNAL_ERROR, RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"id not a number", R"({"createBody":"{\"issue\":{\"id\":\"7\"}}","listBody":"{\"issues\":[{\"status\":{}}]}"})",
        RCC_HELPDESK_LINK_INTERNAL_ERROR, RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"first issue not an object", R"({"listBody":"{\"issues\":[5]}"})", RCC_SUCCESS, RCC_HELPDESK_LINK_INTERNAL_ERROR},
   };
   // One link serves all the cases, so a refusal or a bad answer must leave it usable for the
   // next.
   RedmineLink link;
   for (const Case &c : cases)
   {
      // Drops the previous case's settings. The last case sets only "listBody" and expects the
      // creation to succeed, which the "createBody" left by the case before it would prevent.
      SetUp();
      SetFake(c.fake);
      wchar_t reference[MAX_HELPDESK_REF_LEN] = L"untouched";
      EXPECT_EQ(link.openIssue(L"disk full", reference), c.created) << c.name;
      bool open = true;
      // The reference is fixed, so the state is asked even where no issue was created. An unlisted
      // issue is a successful answer, hence RCC_SUCCESS after a 422 or 403.
      EXPECT_EQ(link.getIssueState(L"1", &open), c.state) << c.name;
   }
}

TEST_F(RedmineLinkTest, AFailedCheckOnlyRebuildsTheHandle)
{
   // Port 1 of the local host normally has no listener, so transfers fail at once instead of
   // waiting for a timeout.
   Configure("http://127.0.0.1:1", API_KEY);
   RedmineLink link;
   // True means that a handle is ready, not that the server answered. The outage shows only in the
   // result codes of the operations below.
   EXPECT_TRUE(link.checkConnection()) << "a new handle";
   EXPECT_TRUE(link.checkConnection()) << "the check failed, and a new handle was made again";
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   EXPECT_EQ(link.openIssue(L"disk full", reference), static_cast<uint32_t>(RCC_HELPDESK_LINK_COMM_FAILURE));
   bool open;
   EXPECT_EQ(link.getIssueState(L"1", &open), static_cast<uint32_t>(RCC_HELPDESK_LINK_COMM_FAILURE));
}

// A fixed buffer would cut the key off a long address and ask another
// address; a reference holding "&" would add a query parameter.
TEST_F(RedmineLinkTest, LongAddressesAndReservedCharactersReachTheServerWhole)
{
   // 281 characters with the slash, before the host, path and key are added.
   std::string prefix = "/" + std::string(280, 'p');
   Configure(fake().url(prefix), API_KEY);
   // The pieces join into {"prefix":"/ppp..."}, so the fake expects the same path prefix as the
   // link is configured with.
   SetFake(R"({"prefix":")" + prefix + R"("})");
   RedmineLink link;
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   ASSERT_EQ(link.openIssue(L"disk full", reference), static_cast<uint32_t>(RCC_SUCCESS));
   bool open = true;
   // Issue 1 exists and is open. Sent unencoded, this reference would ask for it and leave "open"
   // true; encoded, it is a single value that matches nothing.
   ASSERT_EQ(link.getIssueState(L"1&issue_id=1", &open), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(open) << "no issue has that identifier";
   std::vector<Request> requests = Received();
   ASSERT_EQ(requests.size(), 3u);
   EXPECT_EQ(requests[2].path, prefix + "/issues.json?key=k%26ey%3D1%2F%3F%23&issue_id=1%26issue_id%3D1");

   wchar_t url[512];
   EXPECT_TRUE(link.getIssueUrl(L"1", url, 512));
   EXPECT_EQ(std::wstring(url), UTF8ToWide(fake().url(prefix).c_str()) + L"/issues/1");
   EXPECT_TRUE(link.getIssueUrl(L"1", url, 8));
   EXPECT_STREQ(url, L"http://");
}
} // namespace
