// Trap mappings on a database made by the creation script: the choice of a
// mapping for a trap OID, the round trip through the tables, client
// messages, JSON and export, and changes the database refuses, which must
// leave memory and clients as they were.
#include "json-dump.h"
#include "registry-test-support.h"

#include <ovcore-comm-trap-mappings.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-reference.h>
#include <ovcore-events-templates.h>

#include <ovarray.h>
#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs trap mappings through their life: created from JSON or by a client, matched to a trap OID,
// changed, exported, reloaded and deleted. The mappings live both in memory and in two tables, so
// tests compare the live JSON, call LoadTrapMappings and compare again, which shows that both
// copies agree. Messages to clients are collected by m_client, both replies and change notices.
// Each test starts with empty tables and an empty list in memory.
class TrapMappings : public testing::Test
{
 protected:
   // Runs once for the suite. The templates have to be loaded before a mapping is created, because
   // an event code without a template is refused.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadEventTemplates());
   }
   void SetUp() override
   {
      ClearTables({L"snmp_trap_cfg", L"snmp_trap_pmap"});
      // Emptying the tables does not touch the list in memory; loading from the empty tables drops
      // what the test before left there.
      LoadTrapMappings();
   }

   RecordingClient m_client;
   // Replies go into the same recorder as change notices, so a test that counts messages calls
   // m_client.clear() first.
   ClientReply m_reply = [this](const OVCPMessage &msg) { m_client.sendMessage(msg); };
};

// Returns 0 when the creation is refused. A wrong result is reported with the JSON text, and the
// test goes on.
uint32_t CreateFromJson(const char *text, uint32_t expected = RCC_SUCCESS)
{
   json_t *json = json_loads(text, 0, nullptr);
   uint32_t id = 0;
   EXPECT_EQ(CreateTrapMappingFromJson(json, &id), expected) << text;
   json_decref(json);
   return id;
}

// The JSON from before and after the change belongs to the caller and is released here. Both start
// as null, which json_decref accepts, so a refused change needs no path of its own.
uint32_t Modify(uint32_t id, const char *text)
{
   json_t *json = json_loads(text, 0, nullptr);
   json_t *before = nullptr;
   json_t *after = nullptr;
   uint32_t rcc = ModifyTrapMappingFromJson(id, json, &before, &after);
   json_decref(json);
   json_decref(before);
   json_decref(after);
   return rcc;
}

// The mapping in memory as text. Only after LoadTrapMappings does it tell what the tables hold.
std::string Live(uint32_t id)
{
   return Dump(GetTrapMappingAsJson(id));
}

// Gives 0 when no mapping fits, so a table row can state "no match" as an expected id.
uint32_t MatchedId(const char *oid)
{
   std::shared_ptr<SNMPTrapMapping> mapping = FindTrapMappingByOid(SNMP_ObjectId::parseA(oid));
   return (mapping != nullptr) ? mapping->id : 0;
}

// The client's full record: parameter fields in the order the client writes them.
OVCPMessage ClientRecord(uint32_t id, std::vector<uint32_t> oid, const wchar_t *description)
{
   OVCPMessage msg;
   msg.setField(VID_TRAP_ID, id);
   msg.setField(VID_TRAP_MAPPING_OID_LENGTH, static_cast<uint32_t>(oid.size()));
   msg.setFieldFromInt32Array(VID_TRAP_MAPPING_OID, oid.size(), oid.data());
   msg.setField(VID_EVENT_CODE, static_cast<uint32_t>(SNMP_UNMATCHED_TRAP));
   msg.setField(VID_DESCRIPTION, description);
   msg.setField(VID_USER_TAG, L"tag");
   msg.setField(VID_TRANSFORMATION_SCRIPT, L"");
   // Each parameter takes a block of ten field ids: the first starts at the base, the second at
   // base + 10. Within a block come the by-position mark, description, flags, then the position or
   // the OID with its length. The server's own records use another order, with the position at +1
   // and the flags at +3.
   msg.setField(VID_TRAP_PARAMETER_COUNT, static_cast<uint32_t>(2));
   msg.setField(VID_TRAP_PARAM_LIST_BASE, static_cast<uint32_t>(1));
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 1, L"by position");
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 2, static_cast<uint32_t>(1));
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 3, static_cast<uint32_t>(3));
   std::vector<uint32_t> parameterOid = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 10, static_cast<uint32_t>(0));
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 11, L"by OID");
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 12, static_cast<uint32_t>(0));
   msg.setFieldFromInt32Array(VID_TRAP_PARAM_LIST_BASE + 13, parameterOid.size(), parameterOid.data());
   msg.setField(VID_TRAP_PARAM_LIST_BASE + 14, static_cast<uint32_t>(parameterOid.size()));
   return msg;
}

// Counts change notices alone; replies and other messages in the recorder are passed over.
size_t NoticeCount(RecordingClient &client)
{
   size_t count = 0;
   for (const std::shared_ptr<OVCPMessage> &msg : client.messages())
      count += (msg->getCode() == CMD_TRAP_CFG_UPDATE) ? 1 : 0;
   return count;
}

TEST_F(TrapMappings, ChoiceOfMappingForTrapOid)
{
   uint32_t empty = 0;
   ASSERT_EQ(CreateNewTrapMapping(&empty), RCC_SUCCESS);
   uint32_t vendor = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9"})");
   uint32_t product = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9.9"})");
   uint32_t productAgain = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9.9"})");
   uint32_t shortPrefix = CreateFromJson(R"({"oid":".1.3.6.1.4.1.30"})");
   uint32_t exact = CreateFromJson(R"({"oid":".1.3.6.1.4.1.30.1.2"})");
   // Two siblings under .40: a trap under .40.1 fits the first, while .40.3 fits neither, because
   // a shared parent is not a match.
   uint32_t tieFirst = CreateFromJson(R"({"oid":".1.3.6.1.4.1.40.1"})");
   CreateFromJson(R"({"oid":".1.3.6.1.4.1.40.2"})");

   const struct
   {
      const char *trap;
      uint32_t expected;
   } cases[] = {
       {".1.3.6.1.4.1.9.9.41.2", product}, // longest prefix, first of two equal ones
       {".1.3.6.1.4.1.9.9", product},      // exact match, first in list order
       {".1.3.6.1.4.1.9", vendor},
       {".1.3.6.1.4.1.9.1", vendor},
       {".1.3.6.1.4.1.91", 0},             // a prefix by elements, not by text
       {".1.3.6.1.4", 0},                  // shorter than every mapping; the empty one never matches
       {".1.3.6.1.4.1.30.1.2", exact},
       {".1.3.6.1.4.1.30.1", shortPrefix},
       {".1.3.6.1.4.1.40.1.7", tieFirst},
       {".1.3.6.1.4.1.40.3", 0},
   };
   for (const auto &c : cases)
      EXPECT_EQ(MatchedId(c.trap), c.expected) << c.trap;
   // The "first of two equal ones" rows mean something only if the second mapping got an id of its
   // own.
   EXPECT_NE(productAgain, product);
}

TEST_F(TrapMappings, RecordsRoundTripThroughTablesMessagesJsonAndExport)
{
   // The event code is given as hexadecimal text: 0x1F4 is 256 + 240 + 4 = 500. The bare 7 among
   // the parameters is not an object and is skipped, so the two real ones are numbered 1 and 2
   // without a gap.
   uint32_t id = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9.9.41.2","description":"link","eventTag":"net","eventCode":"0x1F4",
      "transformationScript":"return 1;",
      "parameters":[{"position":3,"description":"third","flags":1},7,{"oid":".1.3.6.1.2.1.2.2.1.1"}]})");
   ASSERT_NE(id, 0u);
   // A parameter chosen by position shares the OID column with the others and is stored there as
   // "POS:" and the number.
   EXPECT_EQ(QueryValue((L"SELECT snmp_oid FROM snmp_trap_pmap WHERE parameter=1 AND trap_id=" + std::to_wstring(id)).c_str()), L"POS:3");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM snmp_trap_pmap WHERE trap_id=" + std::to_wstring(id)).c_str()), L"2");
   std::string live = Live(id);
   json_t *liveJson = GetTrapMappingAsJson(id);
   std::string guid = json_string_value(json_object_get(liveJson, "guid"));
   json_decref(liveJson);
   // The whole text is compared, so key order counts too. Fields left out of a parameter come back
   // as a null description and flags 0.
   EXPECT_EQ(live, R"({"description":"link","eventCode":500,"eventTag":"net","guid":")" + guid +
                       R"(","id":)" + std::to_string(id) +
                       R"(,"oid":".1.3.6.1.4.1.9.9.41.2","parameters":[{"description":"third","flags":1,"id":1,"position":3},)"
                       R"({"description":null,"flags":0,"id":2,"oid":".1.3.6.1.2.1.2.2.1.1"}],"transformationScript":"return 1;"})");
   ASSERT_NE(FindTrapMappingByOid(SNMP_ObjectId::parseA(".1.3.6.1.4.1.9.9.41.2"))->script(), nullptr);

   // Replaces the list in memory with what the tables hold; a field that was not saved would make
   // the text differ.
   LoadTrapMappings();
   EXPECT_EQ(Live(id), live) << "read back from the tables";

   // An export names the event instead of giving its code, and leaves out the parameters' ids.
   json_t *exported = CreateTrapMappingExportRecord(id);
   EXPECT_STREQ(json_string_value(json_object_get(exported, "event")), "SNMP_UNMATCHED_TRAP");
   EXPECT_EQ(json_object_get(exported, "eventCode"), nullptr);
   EXPECT_EQ(json_object_get(json_array_get(json_object_get(exported, "parameters"), 0), "id"), nullptr);
   json_decref(exported);

   m_client.clear();
   // The request id 41 must come back in the record. One mapping gives two messages: its record,
   // then an end marker with trap id 0 and no OID.
   SendTrapMappingsToClient(m_reply, 41);
   std::vector<std::shared_ptr<OVCPMessage>> sent = m_client.messages();
   ASSERT_EQ(sent.size(), 2u);
   const OVCPMessage &record = *sent[0];
   EXPECT_EQ(record.getCode(), CMD_TRAP_CFG_RECORD);
   EXPECT_EQ(record.getId(), 41u);
   EXPECT_EQ(record.getFieldAsUInt32(VID_TRAP_MAPPING_OID_LENGTH), 10u);
   EXPECT_EQ(record.getFieldAsUInt32(VID_TRAP_PARAMETER_COUNT), 2u);
   EXPECT_EQ(record.getFieldAsInt16(VID_TRAP_PARAM_LIST_BASE), 1);
   EXPECT_EQ(record.getFieldAsUInt32(VID_TRAP_PARAM_LIST_BASE + 1), 3u);
   EXPECT_EQ(record.getFieldAsUInt32(VID_TRAP_PARAM_LIST_BASE + 3), 1u);
   EXPECT_EQ(record.getFieldAsInt16(VID_TRAP_PARAM_LIST_BASE + 10), 0);
   uint32_t parameterOid[16];
   // The return value is the number of elements, 10 here, which has to fit the buffer of 16.
   EXPECT_EQ(record.getFieldAsInt32Array(VID_TRAP_PARAM_LIST_BASE + 11, 16, parameterOid), 10u);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_TRAP_ID), 0u);
   EXPECT_FALSE(sent[1]->isFieldExist(VID_TRAP_MAPPING_OID));

   OVCPMessage list;
   // The short list packs the mappings into one message; for the first, the id is at the list base
   // and the event code at base + 3.
   CreateTrapMappingMessage(&list);
   EXPECT_EQ(list.getFieldAsUInt32(VID_TRAP_MAPPING_COUNT), 1u);
   EXPECT_EQ(list.getFieldAsUInt32(VID_LIST_BASE), id);
   EXPECT_EQ(list.getFieldAsUInt32(VID_LIST_BASE + 3), 500u);
}

TEST_F(TrapMappings, ClientUpdateKeepsGuidAndNotifiesAfterCommit)
{
   uint32_t id = 0;
   ASSERT_EQ(CreateNewTrapMapping(&id), RCC_SUCCESS);
   json_t *before = GetTrapMappingAsJson(id);
   std::string guid = json_string_value(json_object_get(before, "guid"));
   json_decref(before);
   // From here on each message counted comes from the update or the deletion.
   m_client.clear();

   ASSERT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id, {1, 3, 6, 1, 4, 1, 9}, L"changed")), RCC_SUCCESS);
   // Reloading first means the GUID and parameters checked below come from the tables. The
   // client's record carries no GUID, so the update must have kept the old one.
   LoadTrapMappings();
   json_t *exported = CreateTrapMappingExportRecord(id);
   EXPECT_EQ(json_string_value(json_object_get(exported, "guid")), guid);
   EXPECT_STREQ(json_string_value(json_object_get(exported, "oid")), ".1.3.6.1.4.1.9");
   // json_object_get only lends its reference, while Dump is otherwise handed values of the
   // caller's own, so it gets a copy.
   EXPECT_EQ(Dump(json_deep_copy(json_object_get(exported, "parameters"))),
             R"([{"description":"by position","flags":1,"position":3},{"description":"by OID","flags":0,"oid":".1.3.6.1.2.1.2.2.1.1"}])");
   json_decref(exported);
   std::vector<std::shared_ptr<OVCPMessage>> sent = m_client.messages();
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_NOTIFICATION_CODE), 17u);
   // The notice of an update carries the new mapping itself: .1.3.6.1.4.1.9 has 7 elements. The
   // notice of a deletion, checked below, has only the id.
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_TRAP_MAPPING_OID_LENGTH), 7u);

   EXPECT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id + 1000, {1, 3}, L"x")), RCC_NO_SUCH_TRAP_MAPPING);
   // An OID longer than any OID can be is refused, not cut.
   EXPECT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id, std::vector<uint32_t>(SNMP_MAX_OID_LENGTH + 1, 1), L"long")), RCC_INVALID_ARGUMENT);
   OVCPMessage longParameter = ClientRecord(id, {1, 3, 6}, L"long parameter");
   // Only the stated length goes past the limit, the array still has 10 elements; the length field
   // alone must be enough for a refusal.
   longParameter.setField(VID_TRAP_PARAM_LIST_BASE + 14, static_cast<uint32_t>(SNMP_MAX_OID_LENGTH + 1));
   EXPECT_EQ(UpdateTrapMappingFromMsg(longParameter), RCC_INVALID_ARGUMENT);
   // Still the one notice of the first update: none of the three refused updates sent anything.
   EXPECT_EQ(m_client.messages().size(), 1u);
   ASSERT_EQ(DeleteTrapMapping(id), RCC_SUCCESS);
   EXPECT_EQ(DeleteTrapMapping(id), RCC_NO_SUCH_TRAP_MAPPING);
   sent = m_client.messages();
   ASSERT_EQ(sent.size(), 2u) << "a refused delete sends nothing";
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_NOTIFICATION_CODE), 18u);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_TRAP_ID), id);
   EXPECT_FALSE(sent[1]->isFieldExist(VID_TRAP_MAPPING_OID));
   // Deleting the mapping must take its parameter rows along.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_pmap"), L"0");
}

TEST_F(TrapMappings, JsonChangesCheckEventsAndOids)
{
   uint32_t id = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9","eventTag":"t","transformationScript":"return 2;",
                                    "parameters":[{"position":1}]})");
   std::string original = Live(id);
   // A missing event code falls back to a default, but one that is present and unusable, such as
   // false, is refused. One bad parameter OID refuses the whole mapping.
   const struct
   {
      const char *create;
      uint32_t rcc;
   } creates[] = {
       {R"({"oid":".1.3.6.1.4.1.9.1","eventCode":99999})", RCC_EVENT_CODE_NOT_FOUND},
       {R"({"oid":"not an oid"})", RCC_INVALID_ARGUMENT},
       {R"({"description":"no oid"})", RCC_INVALID_ARGUMENT},
       {R"({"oid":".1.3.6.1.4.1.9.2","parameters":[{"oid":""}]})", RCC_INVALID_ARGUMENT},
       {R"({"oid":".1.3.6.1.4.1.9.3","eventCode":false})", RCC_EVENT_CODE_NOT_FOUND},
   };
   for (const auto &c : creates)
      CreateFromJson(c.create, c.rcc);
   // The one row is the mapping made at the top, so no refused creation left a row behind.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_cfg"), L"1");

   const struct
   {
      const char *change;
      uint32_t rcc;
   } refused[] = {
       {R"({"eventCode":99999})", RCC_EVENT_CODE_NOT_FOUND},
       {R"({"eventCode":null})", RCC_EVENT_CODE_NOT_FOUND},
       {R"({"oid":""})", RCC_INVALID_ARGUMENT},
       {R"({"parameters":[{"oid":"x"}]})", RCC_INVALID_ARGUMENT},
   };
   for (const auto &c : refused)
   {
      EXPECT_EQ(Modify(id, c.change), c.rcc) << c.change;
      // Checked after each refusal, so a half-applied change is pinned to the row that caused it.
      EXPECT_EQ(Live(id), original) << c.change;
   }
   EXPECT_EQ(Modify(id + 1000, R"({"description":"x"})"), RCC_NO_SUCH_TRAP_MAPPING);

   // The id and GUID in a change are ignored, and fields it does not name keep their values: the
   // expected JSON is the original with only the description replaced.
   ASSERT_EQ(Modify(id, R"({"description":"x","id":77,"guid":"00000000-0000-0000-0000-000000000001"})"), RCC_SUCCESS);
   json_t *expected = json_loads(original.c_str(), 0, nullptr);
   json_object_set_new(expected, "description", json_string("x"));
   EXPECT_EQ(Live(id), Dump(expected));
   // The same comparison again after a reload, to show that the tables took the change as memory
   // did.
   LoadTrapMappings();
   json_t *reloaded = json_loads(original.c_str(), 0, nullptr);
   json_object_set_new(reloaded, "description", json_string("x"));
   EXPECT_EQ(Live(id), Dump(reloaded));
}

// Each block below makes the database refuse one kind of write, and the refusal ends with the
// block's scope. Memory is compared before the reload and the tables after it, so a failure tells
// which of the two was changed.
TEST_F(TrapMappings, RefusedWritesLeaveMemoryAndClientsAsTheyWere)
{
   uint32_t id = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9","parameters":[{"position":2}]})");
   std::string original = Live(id);
   m_client.clear();
   {
      // The value is written as SQL text, hence the inner quotes. Both the client update and the
      // JSON change set this description, so both run into it.
      RefusedValue refused(L"snmp_trap_cfg", L"description", L"'changed'");
      EXPECT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id, {1, 3, 6, 1, 4, 1, 11}, L"changed")), RCC_DB_FAILURE);
      EXPECT_EQ(Modify(id, R"({"description":"changed"})"), RCC_DB_FAILURE);
   }
   {
      // The mapping's own row is acceptable this time. The record's first parameter has flags 1,
      // so the failure comes from the parameter rows and the mapping's row must be undone with
      // them.
      RefusedValue refused(L"snmp_trap_pmap", L"flags", L"1");
      EXPECT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id, {1, 3, 6, 1, 4, 1, 11}, L"parameters refused")), RCC_DB_FAILURE);
   }
   {
      TableAway away(L"snmp_trap_cfg");
      EXPECT_EQ(UpdateTrapMappingFromMsg(ClientRecord(id, {1, 3, 6, 1, 4, 1, 11}, L"table away")), RCC_DB_FAILURE);
   }
   {
      RefusedDeletion refused(L"snmp_trap_pmap");
      EXPECT_EQ(DeleteTrapMapping(id), RCC_DB_FAILURE);
   }
   EXPECT_EQ(Live(id), original);
   EXPECT_EQ(NoticeCount(m_client), 0u);
   LoadTrapMappings();
   EXPECT_EQ(Live(id), original) << "every refused change was rolled back";
   // Matching still works by the old OID; the refused updates would have moved the mapping to .11.
   EXPECT_EQ(MatchedId(".1.3.6.1.4.1.9.5"), id);
}

TEST_F(TrapMappings, GuidsAndEventReferences)
{
   // The template must exist before the second mapping names its code, or the creation would be
   // refused.
   DefineEventTemplates({90001});
   uint32_t first = CreateFromJson(R"({"oid":".1.3.6.1.4.1.9","description":"first"})");
   // The code may also be given as decimal text.
   uint32_t other = CreateFromJson(R"({"oid":".1.3.6.1.4.1.10","eventCode":"90001"})");
   ObjectArray<EventReference> references;
   GetTrapMappingEventReferences(SNMP_UNMATCHED_TRAP, &references);
   // Only the first mapping is listed: it named no event and so got SNMP_UNMATCHED_TRAP, while the
   // other uses 90001.
   ASSERT_EQ(references.size(), 1);
   EXPECT_EQ(references.get(0)->type, EVENT_REFERENCE_SNMP_TRAP);
   EXPECT_EQ(references.get(0)->id, first);
   EXPECT_STREQ(references.get(0)->name.cstr(), L".1.3.6.1.4.1.9");
   EXPECT_STREQ(references.get(0)->description.cstr(), L"first");
   EXPECT_EQ(ResolveTrapMappingGuid(references.get(0)->guid), first);
   // A GUID that no mapping has resolves to 0, not to an error.
   EXPECT_EQ(ResolveTrapMappingGuid(uuid::generate()), 0u);
   json_t *exported = CreateTrapMappingExportRecord(other);
   EXPECT_STREQ(json_string_value(json_object_get(exported, "event")), "TEST_EVENT_90001");
   json_decref(exported);
}

// A client waiting for the list still needs its end, so the message with trap id 0 comes even when
// there is nothing before it.
TEST_F(TrapMappings, NoMappingsSendsOnlyTheEndMarker)
{
   SendTrapMappingsToClient(m_reply, 5);
   std::vector<std::shared_ptr<OVCPMessage>> sent = m_client.messages();
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_TRAP_ID), 0u);
   EXPECT_EQ(Dump(GetTrapMappingsAsJson()), "[]");
}
} // namespace

namespace
{
TEST_F(TrapMappings, OlderImportEntriesReadTheirFieldsAndConvertOldScripts)
{
   // The parameters stand in the order 2, 1, 3 and must come out by their id attribute. The third
   // has position 0 and an OID that cannot be parsed; it keeps its place with a null OID.
   const std::string xml = "<trap>"
                           "<oid>.1.3.6.1.4.1.9.9.41.2</oid><description>syslog</description><userTag>legacy</userTag>"
                           "<transformationScript>return \"a\" . \"b\";</transformationScript>"
                           "<parameters>"
                           "<parameter id=\"2\"><oid>.1.3.6.1.2.1.1.5</oid><description>by OID</description></parameter>"
                           "<parameter id=\"1\"><position>4</position><flags>1</flags></parameter>"
                           "<parameter id=\"3\"><position>0</position><oid>bad</oid></parameter>"
                           "</parameters></trap>";
   Config config;
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "trap", true));
   const ConfigEntry &entry = *config.getEntry(L"/");
   uuid guid = uuid::generate();
   // The GUID, id and event code come from the caller, not from the entry. The last argument asks
   // for the script to be converted, which turns the old concatenation "." into "..".
   auto mapping = std::make_shared<SNMPTrapMapping>(entry, guid, 77, SNMP_UNMATCHED_TRAP, true);
   EXPECT_EQ(Dump(mapping->createExportRecord()),
             R"({"description":"syslog","event":"SNMP_UNMATCHED_TRAP","eventTag":"legacy","guid":")" + Narrow(guid.toString().cstr()) +
                 R"(","id":77,"oid":".1.3.6.1.4.1.9.9.41.2","parameters":[{"description":null,"flags":1,"position":4},)"
                 R"({"description":"by OID","flags":0,"oid":".1.3.6.1.2.1.1.5"},{"description":null,"flags":0,"oid":null}],)"
                 R"("transformationScript":"return \"a\" .. \"b\";"})");
   EXPECT_NE(mapping->script(), nullptr);

   // With both tags present, eventTag wins; userTag is read only when it is the one there, as in
   // the first entry.
   const std::string tagged = "<trap><oid>.1.3.6.1.4.1.9</oid><eventTag>new</eventTag><userTag>old</userTag>"
                              "<transformationScript>return \"a\" . \"b\";</transformationScript></trap>";
   Config second;
   ASSERT_TRUE(second.loadXmlConfigFromMemory(tagged.c_str(), tagged.size(), nullptr, "trap", true));
   SNMPTrapMapping current(*second.getEntry(L"/"), guid, 78, SNMP_UNMATCHED_TRAP, false);
   EXPECT_STREQ(current.eventTag.cstr(), L"new");
   EXPECT_STREQ(current.scriptSource.cstr(), L"return \"a\" . \"b\";") << "a script of the current syntax stays as it is";
}
} // namespace
