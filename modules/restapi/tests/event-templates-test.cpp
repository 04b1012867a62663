// Event templates through the web API: a template created, read by code in
// decimal and hexadecimal, listed, changed and deleted with its audit
// records, the rights that read and edit templates, and the refusals of
// names, codes and the system's own templates.
#include "event-server-fixture.h"

#include <ovcore-security-system-rights.h>

#include <cstdio>
#include <string>

namespace
{
// Editor and viewer are separate users, so that the tests show reading works with the view right
// alone and that it does not allow changes.
class TemplateTest : public EventServerTest
{
 protected:
   void SetUp() override
   {
      m_editor = NewUser(SYSTEM_ACCESS_EDIT_EVENT_DB);
      m_viewer = NewUser(SYSTEM_ACCESS_VIEW_EVENT_DB);
   }
   // Writes the code in hexadecimal, for example 100000 as 0x186A0. The buffer is ample: 20
   // characters of path, "0x" and at most 8 digits.
   static std::string hexPath(uint32_t code)
   {
      char path[64];
      snprintf(path, sizeof(path), "/v1/event-templates/0x%X", code);
      return path;
   }

   ApiUser m_editor, m_viewer;
};
} // namespace

TEST_F(TemplateTest, ATemplateIsCreatedReadChangedAndDeletedWithItsAuditRecords)
{
   // Made before the request, because a trail counts only the records written after its
   // construction. The same holds for the two trails further down.
   AuditTrail created;
   ApiReply reply = Post(m_editor, "/v1/event-templates", R"({"name":"WEB_TEMPLATE_ONE","severity":2,"message":"Disk %1 full"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   uint32_t code = static_cast<uint32_t>(Number(reply.json.get(), "code"));
   // Codes given to new templates start at 100000; the refusals in the next test treat 99999 as a
   // system template.
   EXPECT_GE(code, 100000u);
   EXPECT_EQ(Text(reply.json.get(), "name"), "WEB_TEMPLATE_ONE");
   created.expectOne(m_editor, true, L"Event template " + std::to_wstring(code) + L" created");

   std::string path = "/v1/event-templates/" + std::to_string(code);
   ApiReply read = Get(m_viewer, hexPath(code));
   ASSERT_EQ(read.status, 200) << hexPath(code);
   EXPECT_EQ(Number(read.json.get(), "code"), code);
   EXPECT_EQ(Text(read.json.get(), "message"), "Disk %1 full");
   ApiReply list = Get(m_viewer, "/v1/event-templates");
   ASSERT_EQ(list.status, 200);
   // The list is searched for the code and its length is not checked, as it also holds templates
   // this test did not make.
   bool listed = false;
   for (size_t i = 0; i < json_array_size(list.json.get()); i++)
      listed = listed || (Number(json_array_get(list.json.get(), i), "code") == code);
   EXPECT_TRUE(listed);

   AuditTrail updated;
   // Only the message is sent, and the name must come back unchanged: members left out of the
   // document keep their values.
   reply = Request(m_editor, "PUT", path, R"({"message":"Disk %1 nearly full"})");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "message"), "Disk %1 nearly full");
   EXPECT_EQ(Text(reply.json.get(), "name"), "WEB_TEMPLATE_ONE");
   // The rows are read directly because expectOne compares the whole message, whereas here only
   // its beginning is fixed. It also leaves out the old and new values, which this test checks.
   std::vector<AuditRow> rows = updated.rows();
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].userId, m_editor.id);
   // A result of 0 from rfind with start position 0 means that the message begins with this text.
   EXPECT_EQ(rows[0].message.rfind(L"Event template " + std::to_wstring(code) + L" updated", 0), 0u) << Narrow(rows[0].message.c_str());
   EXPECT_NE(rows[0].oldValue.find(L"Disk %1 full"), std::wstring::npos);
   EXPECT_NE(rows[0].newValue.find(L"Disk %1 nearly full"), std::wstring::npos);

   AuditTrail deleted;
   EXPECT_EQ(Request(m_editor, "DELETE", path).status, 204);
   deleted.expectOne(m_editor, true, L"Event template " + std::to_wstring(code) + L" deleted");
   EXPECT_EQ(Get(m_viewer, path).status, 404);
}

TEST_F(TemplateTest, RefusedRequestsChangeNoTemplate)
{
   // Takes the name that the two 409 cases collide with. It is created before the trail below, so
   // its own audit record is not counted there.
   ApiReply taken = Post(m_editor, "/v1/event-templates", R"({"name":"WEB_TEMPLATE_TAKEN"})");
   ASSERT_EQ(taken.status, 201);
   // Holds a system right, but neither of the two for templates, so the 403 answers show that an
   // unrelated right does not help.
   ApiUser outsider = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // Malformed codes such as 12abc get 400, while 4000000000 is well formed and gets 404. Codes
   // 99999 and 1 are refused for deletion as system templates, yet a PUT to code 1 gets as far as
   // the check for a taken name.
   std::vector<ExpectedAnswer> cases = {
       {&outsider, "GET", "/v1/event-templates", "", 403, ""},
       {&outsider, "GET", "/v1/event-templates/1", "", 403, ""},
       {&m_viewer, "POST", "/v1/event-templates", R"({"name":"WEB_TEMPLATE_X"})", 403, ""},
       {&m_viewer, "PUT", "/v1/event-templates/100000", R"({"message":"x"})", 403, ""},
       {&m_viewer, "DELETE", "/v1/event-templates/100000", "", 403, ""},
       {&m_editor, "POST", "/v1/event-templates", "", 400, ""},
       {&m_editor, "POST", "/v1/event-templates", R"({"name":"WEB_TEMPLATE_TAKEN"})", 409, "Event with this name already exists"},
       {&m_editor, "POST", "/v1/event-templates", R"({"name":" padded "})", 400, "Invalid event name"},
       {&m_editor, "GET", "/v1/event-templates/12abc", "", 400, "Invalid event code"},
       {&m_editor, "GET", "/v1/event-templates/0", "", 400, "Invalid event code"},
       {&m_editor, "GET", "/v1/event-templates/4000000000", "", 404, ""},
       {&m_editor, "PUT", "/v1/event-templates/4000000000", R"({"message":"x"})", 404, ""},
       {&m_editor, "PUT", "/v1/event-templates/1", "", 400, ""},
       {&m_editor, "PUT", "/v1/event-templates/1", R"({"name":"WEB_TEMPLATE_TAKEN"})", 409, "Event with this name already exists"},
       {&m_editor, "DELETE", "/v1/event-templates/99999", "", 400, "Cannot delete system event template"},
       {&m_editor, "DELETE", "/v1/event-templates/1", "", 400, "Cannot delete system event template"},
       {&m_editor, "DELETE", "/v1/event-templates/4000000000", "", 404, ""},
   };
   AuditTrail trail;
   ExpectAnswers(cases);
   // The refused requests, those without the right included, must leave no audit record either.
   EXPECT_TRUE(trail.rows().empty());

   // 0x186A0 is 100000. The two answers are compared with each other and not with a fixed status,
   // so the check holds whether or not a template with that code exists.
   ApiReply decimal = Get(m_viewer, "/v1/event-templates/100000");
   ApiReply hexadecimal = Get(m_viewer, "/v1/event-templates/0x186A0");
   EXPECT_EQ(hexadecimal.status, decimal.status);
   EXPECT_EQ(hexadecimal.body, decimal.body);
   // Removes the template again and at the same time shows that DELETE takes a hexadecimal code
   // too.
   EXPECT_EQ(Request(m_editor, "DELETE", hexPath(static_cast<uint32_t>(Number(taken.json.get(), "code")))).status, 204);
}
