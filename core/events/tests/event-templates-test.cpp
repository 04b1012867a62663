// Event templates on a database made by the creation script: the system
// rows loaded at activation, the look-ups by code, name and GUID, edits from
// JSON and from client messages read back after a reload, and failed saves
// that must leave memory as it was.
#include "core-db-environment.h"
#include "json-dump.h"
#include "refused-writes.h"

#include <ovcore-events-codes.h>
#include <ovcore-events.h>
#include <ovcore-kernel-ids.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Renders the whole template as text, so two calls can be compared in one check over every field
// the JSON carries. An unknown code gives "none", so a template that disappeared shows up as a
// mismatch and not as a null dereference.
std::string TemplateJson(uint32_t code)
{
   std::shared_ptr<EventTemplate> t = FindEventTemplateByCode(code);
   return (t != nullptr) ? Dump(t->toJson()) : "none";
}

std::wstring StoredColumn(const wchar_t *column, uint32_t code)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM event_cfg WHERE event_code=" + std::to_wstring(code)).c_str());
}

json_t *Parse(const char *text)
{
   return json_loads(text, 0, nullptr);
}

// Returns the new template's code, or 0 for any refusal. Tests that need the exact result code
// call CreateEventTemplateFromJson or UpdateEventTemplate themselves.
uint32_t CreateFromJson(const char *text)
{
   json_t *json = Parse(text);
   json_t *created = nullptr;
   uint32_t rcc = CreateEventTemplateFromJson(json, &created);
   json_decref(json);
   // The code has to be read before the release below. json_decref accepts null, so the failure
   // path needs no branch of its own.
   uint32_t code = (rcc == RCC_SUCCESS) ? static_cast<uint32_t>(json_integer_value(json_object_get(created, "code"))) : 0;
   json_decref(created);
   return code;
}

uint32_t ModifyFromJson(uint32_t code, const char *text)
{
   json_t *json = Parse(text);
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = ModifyEventTemplateFromJson(code, json, &oldValue, &newValue);
   json_decref(json);
   // Old and new value come as a pair: both set on success, both null on any failure. Because the
   // check sits in the helper, each ModifyFromJson call in the suite repeats it.
   EXPECT_EQ(oldValue == nullptr, rcc != RCC_SUCCESS);
   EXPECT_EQ(newValue == nullptr, rcc != RCC_SUCCESS);
   json_decref(oldValue);
   json_decref(newValue);
   return rcc;
}

class EventTemplates : public testing::Test
{
 protected:
   // Runs once for the suite, and the fixture clears nothing between tests. Templates made by one
   // test are therefore still there for the next, which is why each test uses event names of its
   // own.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(InitEventSubsystem());
   }
};

TEST_F(EventTemplates, SystemRowsAreLoadedAndFoundByCodeNameAndGuid)
{
   std::shared_ptr<EventTemplate> started = FindEventTemplateByCode(SYS_SERVER_STARTED);
   ASSERT_NE(started, nullptr);
   EXPECT_STREQ(started->getName(), L"SYS_SERVER_STARTED");
   EXPECT_STREQ(started->getMessage().cstr(), L"Server started");
   EXPECT_EQ(started->getSeverity(), 0);
   EXPECT_EQ(FindEventTemplateByCode(SYS_AP_DOWN)->getSeverity(), 4);
   // Two rows with different flags show that the value comes from the row and is not a default
   // applied at load time.
   EXPECT_EQ(FindEventTemplateByCode(SYS_NODE_DELETED)->getFlags(), 0u);
   EXPECT_EQ(FindEventTemplateByCode(SYS_NODE_DOWN)->getFlags(), static_cast<uint32_t>(EF_LOG));
   // An exact count of the whole table: this test has to run before those that create templates,
   // and the number changes when the creation script gains or loses an event.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_cfg"), L"186");

   // Copied into a local because toString() gives a temporary, while the table below keeps a bare
   // pointer to the text until the loop ends.
   const std::wstring guid = started->getGuid().toString().cstr();
   // Text counts as a code only if all of it is a number and a template has that code: "28" finds
   // SYS_NODE_DOWN, while "28abc" and "99999" give 0, as do an unknown name and null.
   struct
   {
      const wchar_t *text;
      uint32_t code;
   } cases[] = {
       {L"28", SYS_NODE_DOWN}, {L"SYS_NODE_DOWN", SYS_NODE_DOWN},  {L"28abc", 0},
       {L"99999", 0},          {guid.c_str(), SYS_SERVER_STARTED}, {L"NO_SUCH_EVENT", 0},
       {nullptr, 0},
   };
   for (const auto &c : cases)
      EXPECT_EQ(EventCodeFromName(c.text, 0), c.code) << ((c.text != nullptr) ? Narrow(c.text) : "null");

   wchar_t name[MAX_EVENT_NAME];
   EXPECT_TRUE(EventNameFromCode(SNMP_DISCARD_TRAP, name));
   EXPECT_STREQ(name, L"SNMP_DISCARD_TRAP");
   // No template has code 44. The call returns false but still fills the buffer, so the name left
   // by the look-up above is replaced and callers never print stale text.
   EXPECT_FALSE(EventNameFromCode(44, name));
   EXPECT_STREQ(name, L"UNKNOWN_EVENT");
}

TEST_F(EventTemplates, JsonCreatesAndChangesTemplatesThatReadBackAfterReload)
{
   uint32_t code = CreateFromJson(R"({"name": "APP_BACKUP_DONE", "message": "Backup of %1 done", "tags": "backup,app"})");
   // Codes given to new templates start at 100000, clear of the system ones. The check also stops
   // the test on 0, the helper's sign of failure.
   ASSERT_GE(code, 100000u);
   std::shared_ptr<EventTemplate> created = FindEventTemplateByCode(code);
   ASSERT_NE(created, nullptr);
   // The JSON names neither flags nor severity, so these are the defaults: logged, with severity
   // 0.
   EXPECT_EQ(created->getFlags(), static_cast<uint32_t>(EF_LOG));
   EXPECT_EQ(created->getSeverity(), 0);
   EXPECT_EQ(EventCodeFromName(L"APP_BACKUP_DONE", 0), code);
   EXPECT_EQ(StoredColumn(L"message", code), L"Backup of %1 done");

   json_t *json = created->toJson();
   // json_object_get lends its reference, and Dump is handed one to use up, as in TemplateJson, so
   // the incref supplies it. Without it the later release of the parent would touch a freed array.
   // The comma-separated text given at creation comes out as an array in the same order.
   EXPECT_EQ(Dump(json_incref(json_object_get(json, "tags"))), R"(["backup","app"])");
   json_decref(json);
   json_t *records = json_array();
   CreateEventTemplateExportRecord(records, code);
   // An unknown code adds no record, so two calls leave an array of one. Export writes the tags as
   // comma-separated text again, unlike toJson().
   CreateEventTemplateExportRecord(records, 44);
   ASSERT_EQ(json_array_size(records), 1u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(records, 0), "tags")), "backup,app");
   json_decref(records);

   // Only the named fields change. Severity may be hexadecimal text, "0x2" giving 2, and an empty
   // tags text clears the list, while the message, left out here, stays as it was.
   EXPECT_EQ(ModifyFromJson(code, R"({"name": "APP_BACKUP_FINISHED", "severity": "0x2", "flags": true, "tags": ""})"), RCC_SUCCESS);
   // A change puts a new object in the place of the old one and does not alter the shared one.
   // Code that holds a template across a change sees the old values until it looks the template up
   // again; code and GUID stay the same.
   EXPECT_STREQ(created->getName(), L"APP_BACKUP_DONE") << "a holder keeps the template it found";
   EXPECT_EQ(EventCodeFromName(L"APP_BACKUP_DONE", 0), 0u);
   std::shared_ptr<EventTemplate> changed = FindEventTemplateByCode(code);
   EXPECT_STREQ(changed->getName(), L"APP_BACKUP_FINISHED");
   EXPECT_EQ(changed->getSeverity(), 2);
   EXPECT_EQ(changed->getGuid(), created->getGuid());
   EXPECT_STREQ(changed->getMessage().cstr(), L"Backup of %1 done");
   json = changed->toJson();
   EXPECT_EQ(Dump(json_incref(json_object_get(json, "tags"))), "[]");
   json_decref(json);

   // Taken from memory before the reload and compared with what the database gives after it, so a
   // field that was changed in memory but not saved makes the two differ.
   const std::string before = TemplateJson(code);
   ReloadEvents();
   EXPECT_EQ(TemplateJson(code), before);
   EXPECT_EQ(FindEventTemplate(changed->getGuid().toString().cstr())->getCode(), code);
}

TEST_F(EventTemplates, NamesMustBeValidAndUnique)
{
   uint32_t first = CreateFromJson(R"({"name": "APP_FIRST"})");
   uint32_t second = CreateFromJson(R"({"name": "APP_SECOND"})");
   ASSERT_NE(first, 0u);
   ASSERT_NE(second, 0u);
   const std::string firstJson = TemplateJson(first);
   const std::string secondJson = TemplateJson(second);

   // Set to null once and not reset in the loop, so a refused creation that still hands out an
   // object is caught. The three cases are a name in use, an empty name and no name at all.
   json_t *created = nullptr;
   for (const char *text : {R"({"name": "APP_FIRST"})", R"({"name": ""})", R"({"message": "no name"})"})
   {
      json_t *json = Parse(text);
      EXPECT_NE(CreateEventTemplateFromJson(json, &created), RCC_SUCCESS) << text;
      EXPECT_EQ(created, nullptr);
      json_decref(json);
   }
   // Another template's name is refused, but sending a template its own name is accepted, so the
   // uniqueness check has to leave out the template being changed.
   EXPECT_EQ(ModifyFromJson(second, R"({"name": "APP_FIRST"})"), RCC_EVENT_NAME_EXISTS);
   EXPECT_EQ(ModifyFromJson(second, R"({"name": "APP_SECOND"})"), RCC_SUCCESS);
   EXPECT_EQ(ModifyFromJson(second, R"({"name": ""})"), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(ModifyFromJson(44, R"({"severity": 1})"), RCC_INVALID_EVENT_CODE);
   // Three refusals and one save under the same name lie behind these checks; neither template may
   // differ in any field of its JSON.
   EXPECT_EQ(TemplateJson(first), firstJson);
   EXPECT_EQ(TemplateJson(second), secondJson);
}

TEST_F(EventTemplates, ClientMessagesCreateChangeAndListTemplates)
{
   OVCPMessage request;
   // Code 0 asks for a new template. Any other code has to exist already, as the 99999 case
   // further down shows.
   request.setField(VID_EVENT_CODE, 0u);
   // Overlong text is cut, not refused: the name of 70 characters is kept as 63, and the message
   // of 2100 is stored as 1999.
   request.setField(VID_NAME, std::wstring(70, L'M').c_str());
   request.setField(VID_SEVERITY, 3u);
   request.setField(VID_FLAGS, 2u);
   request.setField(VID_MESSAGE, std::wstring(2100, L'x').c_str());
   OVCPMessage response;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   ASSERT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_SUCCESS);
   // A creation has no earlier state to report, so only the new value is set, and the caller
   // releases it.
   EXPECT_EQ(oldValue, nullptr);
   json_decref(newValue);
   // The reply carries the code and the GUID that were given to the template, which the client
   // could not know when it asked.
   uint32_t code = response.getFieldAsUInt32(VID_EVENT_CODE);
   std::shared_ptr<EventTemplate> created = FindEventTemplateByCode(code);
   ASSERT_NE(created, nullptr);
   EXPECT_EQ(response.getFieldAsGUID(VID_GUID), created->getGuid());
   EXPECT_EQ(std::wstring(created->getName()), std::wstring(63, L'M'));
   EXPECT_TRUE(created->getDescription().isNull());
   EXPECT_EQ(StoredColumn(L"message", code).length(), 1999u);

   // The same message is used again with its code and name replaced. Severity 3 and flags 2 are
   // still in it from the creation, which is why the list below shows them.
   request.setField(VID_EVENT_CODE, code);
   request.setField(VID_NAME, L"APP_FROM_CLIENT");
   request.setField(VID_DESCRIPTION, L"made by a client");
   ASSERT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_SUCCESS);
   EXPECT_EQ(Dump(json_incref(json_object_get(oldValue, "name"))), "\"" + std::string(63, 'M') + "\"");
   json_decref(oldValue);
   json_decref(newValue);
   EXPECT_EQ(StoredColumn(L"description", code), L"made by a client");

   // The order of the checks shows here. APP_FROM_CLIENT is in use, so the name is refused before
   // the unknown code is noticed; with a free name the code is reported, and an empty name again
   // comes first.
   request.setField(VID_EVENT_CODE, 99999u);
   EXPECT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_EVENT_NAME_EXISTS);
   request.setField(VID_NAME, L"APP_NOWHERE");
   EXPECT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_INVALID_EVENT_CODE);
   request.setField(VID_NAME, L"");
   EXPECT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_INVALID_OBJECT_NAME);

   OVCPMessage list;
   GetEventTemplates(&list);
   uint32_t count = list.getFieldAsUInt32(VID_NUM_EVENTS);
   json_t *all = GetEventTemplatesAsJson();
   EXPECT_EQ(count, json_array_size(all));
   json_decref(all);
   bool listed = false;
   // Each template takes a block of ten field IDs, so the third one starts at VID_LIST_BASE + 20.
   // Within a block, code is at 1, name at 3, severity at 4, flags at 5 and GUID at 8.
   for (uint32_t i = 0, base = VID_LIST_BASE; i < count; i++, base += 10)
   {
      if (list.getFieldAsUInt32(base + 1) != code)
         continue;
      listed = true;
      wchar_t name[MAX_EVENT_NAME];
      EXPECT_STREQ(list.getFieldAsString(base + 3, name, MAX_EVENT_NAME), L"APP_FROM_CLIENT");
      EXPECT_EQ(list.getFieldAsUInt32(base + 4), 3u);
      EXPECT_EQ(list.getFieldAsUInt32(base + 5), 2u);
      EXPECT_EQ(list.getFieldAsGUID(base + 8), created->getGuid());
   }
   // Without this the loop would pass silently if the template were missing from the list.
   EXPECT_TRUE(listed);
}

TEST_F(EventTemplates, FailedSavesAndDeletesChangeNothing)
{
   uint32_t code = CreateFromJson(R"({"name": "APP_KEPT", "severity": 1})");
   ASSERT_NE(code, 0u);
   const std::string before = TemplateJson(code);
   {
      // The table is out of reach only while this object lives. The inner scope ends before the
      // later checks, because the delete that must succeed needs the table back.
      TableAway away(L"event_cfg");
      EXPECT_EQ(ModifyFromJson(code, R"({"name": "APP_RENAMED", "severity": 4})"), RCC_DB_FAILURE);
      EXPECT_EQ(CreateFromJson(R"({"name": "APP_UNSAVED"})"), 0u);
      OVCPMessage request;
      request.setField(VID_EVENT_CODE, code);
      request.setField(VID_NAME, L"APP_RENAMED_BY_CLIENT");
      OVCPMessage response;
      json_t *oldValue = nullptr;
      json_t *newValue = nullptr;
      EXPECT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_DB_FAILURE);
      EXPECT_EQ(oldValue, nullptr);
      EXPECT_EQ(newValue, nullptr);
      // A failed save must not give the client a code, which it could take for a success.
      EXPECT_FALSE(response.isFieldExist(VID_EVENT_CODE));
      EXPECT_EQ(DeleteEventTemplate(code), RCC_DB_FAILURE);
   }
   // Memory has to match the state before the failures, and none of the three refused names may be
   // left in the look-up by name.
   EXPECT_EQ(TemplateJson(code), before);
   EXPECT_EQ(EventCodeFromName(L"APP_KEPT", 0), code);
   for (const wchar_t *name : {L"APP_RENAMED", L"APP_UNSAVED", L"APP_RENAMED_BY_CLIENT"})
      EXPECT_EQ(FindEventTemplate(name), nullptr) << Narrow(name);

   // Held across the delete so that its GUID is still at hand to show that this look-up is cleared
   // too, along with those by code and by name.
   std::shared_ptr<EventTemplate> kept = FindEventTemplateByCode(code);
   EXPECT_EQ(DeleteEventTemplate(code), RCC_SUCCESS);
   EXPECT_EQ(FindEventTemplateByCode(code), nullptr);
   EXPECT_EQ(FindEventTemplate(L"APP_KEPT"), nullptr);
   EXPECT_EQ(FindEventTemplate(kept->getGuid().toString().cstr()), nullptr);
   EXPECT_EQ(StoredColumn(L"event_name", code), L"<none>");
   EXPECT_EQ(DeleteEventTemplate(code), RCC_INVALID_EVENT_CODE);
}

// Last of the suite: the event code range stays used up for the process.
TEST_F(EventTemplates, UsedUpCodeRangeCreatesNoTemplate)
{
   // The row takes code 2147483646, one below the largest signed 32-bit value. It goes in behind
   // the templates' back, so InitIdTable runs again to take it into account, after which no code
   // is left to give out.
   ExecuteSQL(L"INSERT INTO event_cfg (event_code,event_name,severity,flags,guid) VALUES "
              L"(2147483646,'APP_LAST_CODE',0,1,'7a1d1c1e-5d7e-4f39-9a57-2b7f3c61d001')");
   ASSERT_TRUE(InitIdTable());
   // Counted after the insert above, so an equal count at the end means that neither attempt wrote
   // a row.
   const std::wstring rows = QueryValue(L"SELECT count(*) FROM event_cfg");
   EXPECT_EQ(CreateFromJson(R"({"name": "APP_NO_CODE_LEFT"})"), 0u);
   OVCPMessage request;
   request.setField(VID_EVENT_CODE, 0u);
   request.setField(VID_NAME, L"APP_NO_CODE_LEFT");
   OVCPMessage response;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   EXPECT_EQ(UpdateEventTemplate(request, &response, &oldValue, &newValue), RCC_INTERNAL_ERROR);
   EXPECT_EQ(newValue, nullptr);
   EXPECT_EQ(FindEventTemplate(L"APP_NO_CODE_LEFT"), nullptr);
   // Code 0 means "new" in a request and "not found" in look-ups, so a failed allocation must not
   // leave a template registered under it.
   EXPECT_EQ(FindEventTemplateByCode(0), nullptr);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_cfg"), rows);
}
} // namespace
