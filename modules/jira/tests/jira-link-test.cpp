// The Jira link against the fake: the requests it sends to open and comment
// on issues (body, component, credentials, encoded paths; an issue's state
// is not asked), the result codes of Jira's refusals, the issue address, a
// server address longer than any fixed buffer, and the links' credentials
// kept out of the settings' answers and audit records.
#include "jira-fixture.h"

#include <ovcore-security-system-rights.h>
#include <ovrcc.h>

namespace
{
using JiraLinkTest = JiraTest;

TEST_F(JiraLinkTest, IssueIsOpenedWithComponentAndCommentedThroughEncodedPaths)
{
   // Left unencoded, the slash would split the path segment and the question mark would start a
   // query.
   SetVariable(L"Jira.ProjectCode", "A/B?C");
   SetVariable(L"Jira.ProjectComponent", "network");
   // The match ignores letter case, so "network" finds "NETWORK", and its id "0x2A" has to come
   // out as 42 in the request. The entry without an id must not disturb the search.
   SetFake(R"({"components":[{"id":"7","name":"Storage"},{"id":"0x2A","name":"NETWORK"},{"name":"no id"}]})");
   std::wstring description(300, L'd');
   // Four characters replace four, so the length stays 300. Two of them take two bytes in UTF-8,
   // which tells a cut by characters from a cut by bytes.
   description.replace(0, 4, L"Ünïc");
   wchar_t reference[MAX_HELPDESK_REF_LEN];

   ASSERT_EQ(link().openIssue(description.c_str(), reference), static_cast<uint32_t>(RCC_SUCCESS));
   // The reference keeps the key as Jira gave it; encoding belongs to the request path alone.
   EXPECT_STREQ(reference, L"A/B?C-1");
   ASSERT_EQ(link().addComment(reference, L"disk replaced"), static_cast<uint32_t>(RCC_SUCCESS));
   bool open = false;
   // JiraLink does not override getIssueState, so this result comes from the base class.
   EXPECT_EQ(link().getIssueState(reference, &open), static_cast<uint32_t>(RCC_NOT_IMPLEMENTED)) << "Jira's side comes through the hook";

   JsonDocument received = Received();
   json_t *requests = json_object_get(received.get(), "requests");
   std::vector<std::string> paths;
   size_t index;
   json_t *request;
   json_array_foreach(requests, index, request)
   {
      paths.push_back(Member(request, "method") + " " + Member(request, "path"));
      EXPECT_EQ(Member(request, "contentType"), "application/json;codepage=utf8");
   }
   EXPECT_EQ(paths, (std::vector<std::string>{"GET /rest/api/2/myself", "GET /rest/api/2/project/A%2FB%3FC/components",
                                              "POST /rest/api/2/issue", "GET /rest/api/2/myself",
                                              "POST /rest/api/2/issue/A%2FB%3FC-1/comment"}))
       << "one login, then a check before each operation; the project code and key stay one path segment each";
   // The summary holds the first 255 characters, which are 257 bytes here, while the description
   // goes out whole.
   std::string summary = WideToUTF8(description.substr(0, 255).c_str());
   std::string expected = R"({"fields":{"components":[{"id":"42"}],"project":{"key":"A/B?C"},"summary":")" + summary +
                          R"(","description":")" + WideToUTF8(description.c_str()) + R"(","issuetype":{"name":"Incident"}}})";
   // Bodies are compared as text, so the order of the members counts as well as their values.
   // Request 2 is the creation and request 4 the comment, as in the path list above.
   EXPECT_EQ(Member(json_array_get(requests, 2), "body"), expected);
   EXPECT_EQ(Member(json_array_get(requests, 4), "body"), R"({"body":"disk replaced"})");
}

// A component that Jira does not know does not stop the issue: the "components" member is left out
// altogether and not sent as an empty array. A description below the summary limit appears
// unchanged in both fields.
TEST_F(JiraLinkTest, WithoutMatchingComponentTheIssueHasNone)
{
   SetVariable(L"Jira.ProjectComponent", "database");
   SetFake(R"({"components":[{"id":"7","name":"Storage"}]})");
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   ASSERT_EQ(link().openIssue(L"short", reference), static_cast<uint32_t>(RCC_SUCCESS));
   JsonDocument received = Received();
   EXPECT_EQ(Member(LastRequest(received.get()), "body"),
             R"({"fields":{"project":{"key":"OPS"},"summary":"short","description":"short","issuetype":{"name":"Incident"}}})");
}

TEST_F(JiraLinkTest, RefusalsGiveTheirResultCodesAndNoReference)
{
   // Only 201 counts as a created issue, so even 200 is an error. The same 403 means access denied
   // when the creation is refused, but a communication failure when the login is. The refused
   // login has to stay the last case, because the checks after the loop rely on it.
   struct Case
   {
      const char *name;
      std::string fake;
      uint32_t result;
   } cases[] = {
       {"creation answered 200", R"({"createStatus":200})", RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"creation refused 403", R"({"createStatus":403})", RCC_HELPDESK_LINK_ACCESS_DENIED},
       {"creation answered 500", R"({"createStatus":500})", RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"answer not JSON", R"({"createBody":"<html>"})", RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"answer without key", R"({"createBody":"{\"id\":\"5\"}"})", RCC_HELPDESK_LINK_INTERNAL_ERROR},
       {"login refused 403", R"({"loginStatus":403})", RCC_HELPDESK_LINK_COMM_FAILURE},
   };
   for (const Case &c : cases)
   {
      // Puts the fake back to its defaults, since SetFake changes only the settings it names.
      // Otherwise the 500 of one case would still be in force when the next one tests a body that
      // is not JSON.
      SetUp();
      SetFake(c.fake);
      // A marker value, which shows that a failed call leaves the caller's buffer as it was.
      wchar_t reference[MAX_HELPDESK_REF_LEN] = L"untouched";
      EXPECT_EQ(link().openIssue(L"disk full", reference), c.result) << c.name;
      EXPECT_STREQ(reference, L"untouched") << c.name;
   }
   // The fake still has the settings of the last case, so no new set-up is needed here.
   EXPECT_FALSE(link().checkConnection()) << "the login is still refused";
   EXPECT_EQ(link().addComment(L"OPS-1", L"x"), static_cast<uint32_t>(RCC_HELPDESK_LINK_COMM_FAILURE));
   // The same link object has to recover once the login is accepted again; a refusal must not
   // stick to it.
   SetFake(R"({"loginStatus":null})");
   EXPECT_TRUE(link().checkConnection());
}

TEST_F(JiraLinkTest, AnUnreachableServerIsACommunicationFailure)
{
   // The test relies on nothing listening on port 1, so that the connection itself fails and no
   // HTTP status comes back.
   SetVariable(L"Jira.ServerURL", "http://127.0.0.1:1");
   EXPECT_FALSE(link().checkConnection());
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   EXPECT_EQ(link().openIssue(L"disk full", reference), static_cast<uint32_t>(RCC_HELPDESK_LINK_COMM_FAILURE));
}

TEST_F(JiraLinkTest, TheIssueAddressJoinsThePartsAndIsCutToTheBuffer)
{
   // The slash at the end is deliberate: the parts are joined as they are, hence the double slash
   // in the expected address.
   SetVariable(L"Jira.ServerURL", "https://jira.test/");
   wchar_t url[64];
   EXPECT_TRUE(link().getIssueUrl(L"OPS-12", url, 64));
   EXPECT_STREQ(url, L"https://jira.test//browse/OPS-12");
   EXPECT_TRUE(link().getIssueUrl(L"OPS-12", url, 10));
   EXPECT_STREQ(url, L"https://j");
   wchar_t viaServer[64];
   // Goes through the server's registered link, which the fixture made the same object, so the
   // same settings apply.
   EXPECT_EQ(GetHelpdeskIssueUrlFromLink(L"OPS-7", viaServer, 64), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(viaServer, L"https://jira.test//browse/OPS-7");
}

// A fixed buffer would cut the address inside the server's own path and
// send the request somewhere else.
TEST_F(JiraLinkTest, ALongServerAddressReachesItsPathWhole)
{
   // 281 characters with the slash. The fake is given the same prefix, so that it recognises the
   // paths below it.
   std::string prefix = "/" + std::string(280, 'p');
   SetVariable(L"Jira.ServerURL", fake().url(prefix));
   SetFake(R"({"prefix":")" + prefix + R"("})");
   wchar_t reference[MAX_HELPDESK_REF_LEN];
   ASSERT_EQ(link().openIssue(L"disk full", reference), static_cast<uint32_t>(RCC_SUCCESS));
   JsonDocument received = Received();
   // The whole path is compared; a cut anywhere in the prefix would show here.
   EXPECT_EQ(Member(LastRequest(received.get()), "path"), prefix + "/rest/api/2/issue");
}
// The links' credentials are settings like any other: they must not show
// where settings are read or their changes audited.
TEST_F(JiraLinkTest, CredentialsOfTheLinksAreNeverShown)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // Taken before the first change, so that the rows read at the end are those of this test.
   int32_t mark = AuditMark();
   for (const char *name : {"Jira.Password", "Jira.Webhook.Secret", "Redmine.ApiKey"})
   {
      std::string path = std::string("/v1/server-config/") + name;
      ApiReply set = Request(admin, "PUT", path, R"({"value":"visible-secret-1"})");
      // The write must succeed, or the value's absence from the later answers would prove nothing.
      ASSERT_EQ(set.status, 200) << name << ": " << set.body;
      ApiReply details = Request(admin, "GET", path);
      EXPECT_EQ(details.status, 200) << name;
      EXPECT_EQ(details.body.find("visible-secret-1"), std::string::npos) << name << ": " << details.body;
   }
   // The list of all settings is a separate answer from the single ones read above and could show
   // the value by itself.
   ApiReply all = Request(admin, "GET", "/v1/server-config");
   EXPECT_EQ(all.body.find("visible-secret-1"), std::string::npos);
   std::vector<AuditRow> rows = AuditSince(mark);
   // One row for each of the three changes; the reads add none. The count also keeps the loop
   // below from passing on an empty list.
   EXPECT_EQ(rows.size(), 3u);
   for (const AuditRow &row : rows)
   {
      EXPECT_EQ(row.newValue.find(L"visible-secret-1"), std::wstring::npos) << row.message;
      EXPECT_EQ(row.message.find(L"visible-secret-1"), std::wstring::npos) << row.message;
   }
}
} // namespace
