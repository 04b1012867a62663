// Web service definitions listed, created, changed and deleted through
// client requests with the web service definitions right, and refused and
// audited without it; what is stored reads back after a reload, with the
// password kept out of the log and out of the table in the clear.
#include "audit-recorder.h"
#include "log-capture.h"
#include "object-session-fixture.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-dc-services.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>

#include <string>

namespace
{
// Sent in the definition, then searched for in the table, the log and the audit. The audit check
// at the end of the test repeats it as a narrow literal, so the two must be changed together or
// that check passes without proving anything.
const wchar_t *const PASSWORD = L"s3cret-Pa55word";

// Fills a request that creates a definition when the id is 0 and changes the one with that id
// otherwise. All fields except id and name are the same for every caller, which lets the test
// check them after several changes.
std::function<void(OVCPMessage &)> Definition(uint32_t id, const wchar_t *name)
{
   // The name is captured as a pointer, not as a copy, so it must outlive the returned function.
   // The callers pass string literals, which do.
   return [id, name](OVCPMessage &msg)
   {
      msg.setField(VID_WEBSVC_ID, id);
      msg.setField(VID_NAME, name);
      msg.setField(VID_DESCRIPTION, L"weather \"now\"");
      msg.setField(VID_URL, L"https://weather.test/{instance}");
      msg.setField(VID_HTTP_REQUEST_METHOD, static_cast<int16_t>(9)); // out of range: becomes GET
      msg.setField(VID_WEBSVC_RESPONSE, L"{\"q\":1}");
      msg.setField(VID_AUTH_TYPE, static_cast<int16_t>(1));
      msg.setField(VID_LOGIN_NAME, L"reader");
      msg.setField(VID_PASSWORD, PASSWORD);
      msg.setField(VID_RETENTION_TIME, static_cast<uint32_t>(30));
      msg.setField(VID_TIMEOUT, static_cast<uint32_t>(2500));
      msg.setField(VID_FLAGS, static_cast<uint32_t>(WS_VERIFY_CERTIFICATE | WS_FOLLOW_LOCATION));
      // Two headers take four fields from VID_LIST_BASE_2: header i has its name at 2 * i and its
      // value at 2 * i + 1, so X-Site is at +2 and its value at +3.
      msg.setField(VID_NUM_HEADERS, static_cast<int32_t>(2));
      msg.setField(VID_LIST_BASE_2, L"Accept");
      msg.setField(VID_LIST_BASE_2 + 1, L"application/json");
      msg.setField(VID_LIST_BASE_2 + 2, L"X-Site");
      msg.setField(VID_LIST_BASE_2 + 3, L"%{site}");
   };
}

std::function<void(OVCPMessage &)> DefinitionId(uint32_t id)
{
   return [id](OVCPMessage &msg) { msg.setField(VID_WEBSVC_ID, id); };
}

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t text[256];
   return msg.getFieldAsString(fieldId, text, 256);
}

// Reads the column straight from the table, past the loaded definitions, to show what is really
// stored. The result stays empty when no row has the id, so a caller looking for the absence of a
// text must also check that the result is not empty.
std::wstring StoredPassword(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::wstring stored;
   DBReadRows(DBSelect(hdb, (L"SELECT password FROM websvc_definitions WHERE id=" + std::to_wstring(id)).c_str()),
              [&stored](db_result_t *result, int row) { stored = DBGetFieldAsString(result, row, 0).cstr(); });
   DBConnectionPoolReleaseConnection(hdb);
   return stored;
}

class WebServiceDefinitionRequestTest : public ObjectSessionTest
{
 protected:
   // Definitions left in the database are loaded and deleted first, because the test later expects
   // exactly one to remain and relies on its names being free.
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      LoadWebServiceDefinitions();
      for (const auto &definition : GetWebServiceDefinitions())
         DeleteWebServiceDefinition(definition->id);
   }
   // Returns the new id, or 0 both when no reply came and when the request was refused, so callers
   // must check for 0 before using it.
   static uint32_t created(LoggedInClient &c, const wchar_t *name)
   {
      std::unique_ptr<OVCPMessage> reply = c.request(CMD_MODIFY_WEB_SERVICE, 0, Definition(0, name));
      return ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? reply->getFieldAsUInt32(VID_WEBSVC_ID) : 0;
   }
};
} // namespace

TEST_F(WebServiceDefinitionRequestTest, DefinitionsChangeOnlyWithTheRightAndNamesStayUnique)
{
   AuditRecorder audit;
   LogCapture log;
   LoggedInClient &editor = connectAs(NewUser(L"websvc"), SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS);
   LoggedInClient &other = connectAs(NewUser(L"no-rights"));
   uint32_t first = created(editor, L"Weather");
   uint32_t second = created(editor, L"Traffic");
   ASSERT_NE(first, 0u);
   ASSERT_NE(second, 0u);
   EXPECT_TRUE(audit.contains(L"Web service definition \"Weather\" [" + std::to_wstring(first) + L"] modified")) << audit.dump();

   // A null auditText means that the audit is not looked at for that row, not that it must stay
   // empty.
   struct Case
   {
      LoggedInClient &client;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *auditText;
   };
   // The rows run in order on shared definitions and depend on each other. At the start first is
   // Weather and second is Traffic, so "traffic" for first and "TRAFFIC" for a new definition
   // clash regardless of case, while second may keep its own name. Deleting second comes last;
   // earlier, it would free the name and the clashes would not occur.
   const Case cases[] = {
       {other, CMD_GET_WEB_SERVICES, nullptr, RCC_ACCESS_DENIED, L"Access denied on reading configured web service definitions"},
       {other, CMD_MODIFY_WEB_SERVICE, Definition(first, L"Taken"), RCC_ACCESS_DENIED, L"Access denied on changing web service definition"},
       {other, CMD_DELETE_WEB_SERVICE, DefinitionId(first), RCC_ACCESS_DENIED, L"Access denied on deleting web service definition"},
       {editor, CMD_MODIFY_WEB_SERVICE, Definition(first, L"traffic"), RCC_EVENT_NAME_EXISTS, nullptr},
       {editor, CMD_MODIFY_WEB_SERVICE, Definition(0, L"TRAFFIC"), RCC_EVENT_NAME_EXISTS, nullptr},
       {editor, CMD_MODIFY_WEB_SERVICE, Definition(second, L"Traffic"), RCC_SUCCESS, nullptr},
       {editor, CMD_MODIFY_WEB_SERVICE, Definition(first, L"Weather v2"), RCC_SUCCESS, L"Web service definition \"Weather v2\""},
       {editor, CMD_DELETE_WEB_SERVICE, DefinitionId(999999), RCC_INVALID_WEB_SERVICE_ID, nullptr},
       {editor, CMD_DELETE_WEB_SERVICE, DefinitionId(second), RCC_SUCCESS, nullptr},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(c.client.rcc(c.code, 0, c.fill), c.rcc) << "code " << c.code;
      if (c.auditText != nullptr)
         EXPECT_TRUE(audit.contains(c.auditText)) << audit.dump();
   }
   EXPECT_TRUE(audit.contains(L"Web service definition [" + std::to_wstring(second) + L"] deleted")) << audit.dump();

   // Loading again makes the checks below look at what the database holds rather than at what the
   // requests left in memory.
   LoadWebServiceDefinitions();
   ASSERT_EQ(GetWebServiceDefinitions().size(), 1u) << "the deletion and the changes are stored";
   // The definition was renamed to "Weather v2"; finding it in lower case shows that the lookup
   // ignores case too.
   std::shared_ptr<WebServiceDefinition> stored = FindWebServiceDefinition(L"weather v2");
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored->id, first) << "a change keeps the id";
   EXPECT_EQ(stored->password, String(PASSWORD)) << "the password reads back in the clear";
   EXPECT_EQ(StoredPassword(first).find(PASSWORD), std::wstring::npos) << "the table holds the password encrypted";
   // An empty column would also pass the search above, so this shows that something was stored.
   EXPECT_FALSE(StoredPassword(first).empty());
   EXPECT_EQ(stored->httpRequestMethod, HttpRequestMethod::GET);
   EXPECT_EQ(stored->authType, WebServiceAuthType::BASIC);
   EXPECT_EQ(stored->description, String(L"weather \"now\""));
   EXPECT_EQ(stored->requestData, String(L"{\"q\":1}"));
   EXPECT_EQ(stored->headers.size(), 2);
   // The macro in the header value is stored as it was sent, not expanded.
   EXPECT_EQ(String(stored->headers.get(L"X-Site")), String(L"%{site}"));
   EXPECT_FALSE(stored->guid.isNull());

   std::unique_ptr<OVCPMessage> list = editor.request(CMD_GET_WEB_SERVICES, 0);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   // The first reply carries only the result and the count. The definition itself follows in a
   // message of its own under the same id, so it is awaited by the id of that reply.
   std::unique_ptr<OVCPMessage> record = editor.client.waitForReply(list->getId());
   ASSERT_NE(record, nullptr);
   EXPECT_EQ(record->getCode(), CMD_WEB_SERVICE_DEFINITION);
   EXPECT_EQ(record->getFieldAsUInt32(VID_WEBSVC_ID), first);
   EXPECT_EQ(Text(*record, VID_NAME), L"Weather v2");
   EXPECT_EQ(Text(*record, VID_URL), L"https://weather.test/{instance}");
   EXPECT_EQ(record->getFieldAsUInt32(VID_TIMEOUT), 2500u);
   EXPECT_EQ(record->getFieldAsUInt32(VID_RETENTION_TIME), 30u);
   EXPECT_EQ(record->getFieldAsUInt32(VID_FLAGS), WS_VERIFY_CERTIFICATE | WS_FOLLOW_LOCATION);
   EXPECT_EQ(record->getFieldAsInt32(VID_NUM_HEADERS), 2);
   EXPECT_EQ(record->getFieldAsGUID(VID_GUID), stored->guid);

   // Without this check, the missing password below would prove nothing if the capture had
   // recorded no lines at all.
   EXPECT_TRUE(log.contains(L"web service definitions loaded")) << "the log was captured";
   EXPECT_FALSE(log.contains(PASSWORD)) << "the password never reaches the log";
   EXPECT_EQ(audit.dump().find("s3cret-Pa55word"), std::string::npos) << "nor the audit";
}
