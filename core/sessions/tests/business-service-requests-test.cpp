// Business service checks and maintenance journal entries changed and read
// through client requests, each only with its object right; business
// service uptime and tickets read from their tables.
#include "object-request-fixture.h"

#include <ovcore-business-service.h>
#include <ovcore-classes-container.h>
#include <ovcore-nodes-node.h>

#include <jansson.h>

#include <map>

namespace
{
constexpr uint64_t READ = OBJECT_ACCESS_READ;
constexpr uint64_t EDIT = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_EDIT_MAINT_JOURNAL;

class BusinessServiceRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      // Rows left by another test would change the counts and lists read back, and could clash
      // with the rows that tests below insert under fixed ids such as 1 to 3.
      ClearTables({L"maintenance_journal", L"business_service_downtime", L"business_service_tickets"});
   }

   // An id of 0 makes a new check. A null description is left out of the message, as the delete
   // requests need only the id.
   static std::function<void(OVCPMessage &)> Check(uint32_t checkId, const wchar_t *description)
   {
      return [checkId, description](OVCPMessage &msg)
      {
         msg.setField(VID_CHECK_ID, checkId);
         if (description != nullptr)
            msg.setField(VID_DESCRIPTION, description);
      };
   }
   // A record id of 0 goes with a new entry; an update names the entry it changes.
   static std::function<void(OVCPMessage &)> Entry(uint32_t recordId, const wchar_t *text)
   {
      return [recordId, text](OVCPMessage &msg)
      {
         msg.setField(VID_RECORD_ID, recordId);
         msg.setField(VID_DESCRIPTION, text);
      };
   }
   static std::function<void(OVCPMessage &)> Period(uint64_t from, uint64_t to)
   {
      return [from, to](OVCPMessage &msg)
      {
         msg.setField(VID_TIME_FROM, from);
         msg.setField(VID_TIME_TO, to);
      };
   }

   // The journal's entries as "object:text", newest first.
   std::vector<std::wstring> journal(RecordingClientSession &s, uint32_t objectId, uint32_t maxRecords = 0)
   {
      // A limit of 0, the default, sets no limit: the subtree test gets its three entries that
      // way.
      std::shared_ptr<OVCPMessage> reply =
          request(s, CMD_READ_MAINTENANCE_JOURNAL, objectId, [maxRecords](OVCPMessage &msg) { msg.setField(VID_MAX_RECORDS, maxRecords); });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      std::vector<std::wstring> entries;
      for (int i = 0; i < reply->getFieldAsInt32(VID_NUM_ELEMENTS); i++)
      {
         // Entries lie 10 fields apart. The second one starts at VID_LIST_BASE + 10, with its
         // object id at + 11 and its text at + 14.
         uint32_t base = VID_LIST_BASE + 10 * i;
         entries.push_back(std::to_wstring(reply->getFieldAsUInt32(base + 1)) + L":" + FieldText(*reply, base + 4));
      }
      return entries;
   }
   // The list is newest first, so the first field of the first entry is the record id written
   // last; call it right after the write it is about.
   uint32_t newestEntryId(uint32_t objectId) { return request(CMD_READ_MAINTENANCE_JOURNAL, objectId)->getFieldAsUInt32(VID_LIST_BASE); }

   // The checks' descriptions, in list order.
   std::vector<std::wstring> checks(uint32_t objectId)
   {
      std::shared_ptr<OVCPMessage> reply = request(CMD_GET_BUSINESS_SERVICE_CHECK_LIST, objectId);
      std::vector<std::wstring> descriptions;
      // Checks lie 100 fields apart with the description at offset 6: that of the third check is
      // at VID_LIST_BASE + 206.
      for (int i = 0; i < reply->getFieldAsInt32(VID_CHECK_COUNT); i++)
         descriptions.push_back(FieldText(*reply, VID_LIST_BASE + 100 * i + 6));
      return descriptions;
   }
   // The id is the first field of a check. It identifies a given check only while the service has
   // just one, as in the test that uses it.
   uint32_t firstCheckId(uint32_t objectId)
   {
      return request(CMD_GET_BUSINESS_SERVICE_CHECK_LIST, objectId)->getFieldAsUInt32(VID_LIST_BASE);
   }
};
} // namespace

// Three users face the same objects: a reader, an editor and a stranger with no access. The
// fixture's own session seeds one check and one entry, whose ids the rows then use.
TEST_F(BusinessServiceRequestTest, ChecksAndJournalEntriesChangeOnlyWithTheirRight)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   auto prototype = Insert(std::make_shared<BusinessServicePrototype>(L"shops", 1));
   auto node = Insert(std::make_shared<Node>(L"router", InetAddress::LOOPBACK, 0));
   auto reader = userSession();
   auto editor = userSession();
   auto stranger = userSession();
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{service, prototype, node})
   {
      object->setUserAccess(reader->getUserId(), READ);
      object->setUserAccess(editor->getUserId(), EDIT);
   }
   ASSERT_EQ(request(CMD_MODIFY_BUSINESS_SERVICE_CHECK, service->getId(), Check(0, L"web"))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t checkId = firstCheckId(service->getId());
   ASSERT_EQ(request(CMD_WRITE_MAINTENANCE_JOURNAL, node->getId(), Entry(0, L"first"))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t entryId = newestEntryId(node->getId());

   // The last row deletes the seeded check, so rows that need it must stay above. An id is looked
   // up within the object addressed: the service's own check is unknown on the prototype. One
   // entry's text holds quotes and an SQL statement, which must reach the table as text and not
   // run.
   expectResults({
       {"checks listed by a reader", reader.get(), CMD_GET_BUSINESS_SERVICE_CHECK_LIST, service->getId(), nullptr, RCC_SUCCESS},
       {"checks listed by a stranger", stranger.get(), CMD_GET_BUSINESS_SERVICE_CHECK_LIST, service->getId(), nullptr, RCC_ACCESS_DENIED},
       {"checks of a node", &session, CMD_GET_BUSINESS_SERVICE_CHECK_LIST, node->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"checks of a missing object", &session, CMD_GET_BUSINESS_SERVICE_CHECK_LIST, 999999, nullptr, RCC_INVALID_OBJECT_ID},
       {"a check created by a reader", reader.get(), CMD_MODIFY_BUSINESS_SERVICE_CHECK, service->getId(), Check(0, L"no"),
        RCC_ACCESS_DENIED},
       {"a check created on a prototype", editor.get(), CMD_MODIFY_BUSINESS_SERVICE_CHECK, prototype->getId(), Check(0, L"template"),
        RCC_SUCCESS},
       {"a check changed by an editor", editor.get(), CMD_MODIFY_BUSINESS_SERVICE_CHECK, service->getId(), Check(checkId, L"web \"front\""),
        RCC_SUCCESS},
       {"an unknown check changed", editor.get(), CMD_MODIFY_BUSINESS_SERVICE_CHECK, service->getId(), Check(999999, L"x"),
        RCC_INVALID_BUSINESS_CHECK_ID},
       {"a check of another service changed", editor.get(), CMD_MODIFY_BUSINESS_SERVICE_CHECK, prototype->getId(), Check(checkId, L"x"),
        RCC_INVALID_BUSINESS_CHECK_ID},
       {"a check deleted by a reader", reader.get(), CMD_DELETE_BUSINESS_SERVICE_CHECK, service->getId(), Check(checkId, nullptr),
        RCC_ACCESS_DENIED},
       {"an unknown check deleted", editor.get(), CMD_DELETE_BUSINESS_SERVICE_CHECK, service->getId(), Check(999999, nullptr),
        RCC_INVALID_BUSINESS_CHECK_ID},
       {"a check deleted on a node", editor.get(), CMD_DELETE_BUSINESS_SERVICE_CHECK, node->getId(), Check(checkId, nullptr),
        RCC_INCOMPATIBLE_OPERATION},
       {"an entry written by a reader", reader.get(), CMD_WRITE_MAINTENANCE_JOURNAL, node->getId(), Entry(0, L"no"), RCC_ACCESS_DENIED},
       {"an entry written by an editor", editor.get(), CMD_WRITE_MAINTENANCE_JOURNAL, node->getId(),
        Entry(0, L"it's \"done\"'); DELETE FROM maintenance_journal; --"), RCC_SUCCESS},
       {"an entry written on a missing object", &session, CMD_WRITE_MAINTENANCE_JOURNAL, 999999, Entry(0, L"x"), RCC_INVALID_OBJECT_ID},
       {"an entry edited by a reader", reader.get(), CMD_UPDATE_MAINTENANCE_JOURNAL, node->getId(), Entry(entryId, L"no"),
        RCC_ACCESS_DENIED},
       {"an entry edited by an editor", editor.get(), CMD_UPDATE_MAINTENANCE_JOURNAL, node->getId(), Entry(entryId, L"first, edited"),
        RCC_SUCCESS},
       {"the journal read by a stranger", stranger.get(), CMD_READ_MAINTENANCE_JOURNAL, node->getId(), nullptr, RCC_ACCESS_DENIED},
       {"the journal read by a reader", reader.get(), CMD_READ_MAINTENANCE_JOURNAL, node->getId(), nullptr, RCC_SUCCESS},
       {"a check deleted by an editor", editor.get(), CMD_DELETE_BUSINESS_SERVICE_CHECK, service->getId(), Check(checkId, nullptr),
        RCC_SUCCESS},
   });

   EXPECT_TRUE(checks(service->getId()).empty());
   EXPECT_EQ(checks(prototype->getId()), std::vector<std::wstring>{L"template"});
   std::wstring nodeId = std::to_wstring(node->getId());
   // The edited entry stays second although it was changed after the other was written: an edit
   // alters the text, not the place in the list.
   EXPECT_EQ(journal(session, node->getId()),
             (std::vector<std::wstring>{nodeId + L":it's \"done\"'); DELETE FROM maintenance_journal; --", nodeId + L":first, edited"}))
       << "texts are stored as they were sent";

   // Collected session by session, the reader's first, so the expected list holds the reader's
   // four refusals in row order and then the stranger's two.
   std::vector<std::wstring> refusals;
   for (RecordingClientSession *s : {reader.get(), stranger.get()})
      for (const RecordedAuditRecord &record : s->audit())
         if (!record.success)
            refusals.push_back(record.text);
   EXPECT_EQ(refusals, (std::vector<std::wstring>{
                           L"Access denied on modifying business service check", L"Access denied on deleting business service check",
                           L"New maintenance journal entry create failed: access denied",
                           L"Access denied on update of maintenance journal entry " + std::to_wstring(entryId),
                           L"Access denied on reading business service check list", L"Maintenance journal read failed: access denied"}));
}

TEST_F(BusinessServiceRequestTest, ACheckChangeIsAuditedAsDoneBeforeItIsTried)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   EXPECT_EQ(request(CMD_MODIFY_BUSINESS_SERVICE_CHECK, service->getId(), Check(999999, L"x"))->getFieldAsUInt32(VID_RCC),
             RCC_INVALID_BUSINESS_CHECK_ID);
   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_TRUE(audit[0].success);
   EXPECT_EQ(audit[0].text, L"Business service check modified");
}

TEST_F(BusinessServiceRequestTest, AJournalReadShowsTheReadableSubtreeNewestFirst)
{
   auto site = Insert(std::make_shared<Container>(L"site"));
   auto shown = Insert(std::make_shared<Node>(L"shown", InetAddress::LOOPBACK, 0));
   auto hidden = Insert(std::make_shared<Node>(L"hidden", InetAddress::LOOPBACK, 0));
   NetObj::linkObjects(site, shown);
   NetObj::linkObjects(site, hidden);
   // Packs an object that says false for inheritAccessRights. The node hangs under the site and
   // would otherwise take over the reader's access from there, as its sibling does.
   json_t *ownRightsOnly = json_pack("{s:b}", "inheritAccessRights", 0);
   ASSERT_EQ(hidden->updateAccessListFromJson(ownRightsOnly), RCC_SUCCESS);
   // json_pack returned a new reference, which this test owns and has to give back.
   json_decref(ownRightsOnly);
   auto reader = userSession();
   // Granted on the site alone; the shown node is readable only because it inherits.
   site->setUserAccess(reader->getUserId(), READ);

   // The site is written to twice, first and last, so the expected lists show entries of parent
   // and child mixed by time rather than grouped by object.
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{site, shown, hidden, site})
      ASSERT_EQ(request(CMD_WRITE_MAINTENANCE_JOURNAL, object->getId(), Entry(0, object->getName()))->getFieldAsUInt32(VID_RCC),
                RCC_SUCCESS);

   std::wstring siteId = std::to_wstring(site->getId()), shownId = std::to_wstring(shown->getId());
   EXPECT_EQ(journal(*reader, site->getId()), (std::vector<std::wstring>{siteId + L":site", shownId + L":shown", siteId + L":site"}));
   // Newest first the entries are site, hidden, shown, site. A limit of 2 still gives site and
   // shown, so the entry the reader may not see does not use up a place.
   EXPECT_EQ(journal(*reader, site->getId(), 2), (std::vector<std::wstring>{siteId + L":site", shownId + L":shown"}));
   EXPECT_EQ(journal(session, shown->getId()), std::vector<std::wstring>{shownId + L":shown"}) << "a read goes down, not up";
}

TEST_F(BusinessServiceRequestTest, UptimeCountsOverlappingAndOpenDowntimeOnce)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   auto healthy = Insert(std::make_shared<BusinessService>(L"healthy"));
   auto prototype = Insert(std::make_shared<BusinessServicePrototype>(L"shops", 1));
   std::wstring id = std::to_wstring(service->getId());
   // Each row is record id, start, end. The first two overlap between 200 and 300, and the third
   // has an end of 0, which means it is still open.
   for (const wchar_t *row : {L"1,100,300", L"2,200,400", L"3,900,0"})
      ExecuteSQL((L"INSERT INTO business_service_downtime (record_id,from_timestamp,to_timestamp,service_id) VALUES (" + std::wstring(row) +
                  L"," + id + L")")
                     .c_str());

   struct Case
   {
      const char *what;
      uint32_t objectId;
      uint64_t from, to;
      uint32_t rcc;
      double uptime;
   };
   // Over 0 to 1000 the service is down from 100 to 400 and from 900 on, 300 + 100 = 400, which
   // leaves 60 percent; adding the rows up separately would count 200 to 300 twice and give 50.
   // Over 0 to 300 it is up for 100 of 300, so 33.33 after rounding to two decimals. A period of
   // no length gives 100 instead of a division by zero. The largest end allowed is 2147483647, the
   // top of a signed 32-bit integer; one more is refused.
   const Case cases[] = {
       {"overlapping rows and one still open", service->getId(), 0, 1000, RCC_SUCCESS, 60.0},
       {"a period inside one downtime", service->getId(), 150, 250, RCC_SUCCESS, 0.0},
       {"an open row begun before the period", service->getId(), 950, 1000, RCC_SUCCESS, 0.0},
       {"a share that rounds down", service->getId(), 0, 300, RCC_SUCCESS, 33.33},
       {"an empty period", service->getId(), 500, 500, RCC_SUCCESS, 100.0},
       {"a service never down", healthy->getId(), 0, 1000, RCC_SUCCESS, 100.0},
       {"a prototype", prototype->getId(), 0, 1000, RCC_INVALID_OBJECT_ID, 0.0},
       {"the latest stored time", healthy->getId(), 0, 2147483647, RCC_SUCCESS, 100.0},
       {"an end past the stored times", healthy->getId(), 0, 2147483648, RCC_INVALID_ARGUMENT, 0.0},
       {"an end the arithmetic would wrap on", healthy->getId(), 0, UINT64_MAX, RCC_INVALID_ARGUMENT, 0.0},
       {"a start past the stored times", service->getId(), UINT64_C(1) << 40, UINT64_C(1) << 41, RCC_INVALID_ARGUMENT, 0.0},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<OVCPMessage> reply = request(CMD_GET_BUSINESS_SERVICE_UPTIME, c.objectId, Period(c.from, c.to));
      ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      // A refused request has no uptime to compare; the 0.0 in those rows is only a filler.
      if (c.rcc == RCC_SUCCESS)
         EXPECT_DOUBLE_EQ(reply->getFieldAsDouble(VID_BUSINESS_SERVICE_UPTIME), c.uptime) << c.what;
   }

   // Without an end the period ends now, so the row still open counts up to
   // now: the service has been down for nearly all of it.
   std::shared_ptr<OVCPMessage> noEnd = request(CMD_GET_BUSINESS_SERVICE_UPTIME, service->getId(),
                                                [](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, UINT64_C(0)); });
   ASSERT_EQ(noEnd->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The service was up for 600 seconds, 0 to 100 and 400 to 900, in a period of over a billion;
   // that share rounds to 0.00, so the comparison can be exact.
   EXPECT_DOUBLE_EQ(noEnd->getFieldAsDouble(VID_BUSINESS_SERVICE_UPTIME), 0.0);

   auto reader = userSession();
   EXPECT_EQ(request(*reader, CMD_GET_BUSINESS_SERVICE_UPTIME, service->getId(), Period(0, 1000))->getFieldAsUInt32(VID_RCC),
             RCC_ACCESS_DENIED);
   ASSERT_EQ(reader->audit().size(), 1u);
   EXPECT_EQ(reader->audit()[0].text, L"Access denied on reading business service uptime");
}

TEST_F(BusinessServiceRequestTest, TicketsOfThePeriodNameTheirOriginal)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   std::wstring id = std::to_wstring(service->getId());
   // An own ticket, closed; a copy of a child service's ticket, still open;
   // an own ticket closed before the period.
   for (const wchar_t *row : {L"1,0,0,7,100,200", L"2,41,42,8,150,0", L"3,0,0,7,10,20"})
      ExecuteSQL((L"INSERT INTO business_service_tickets (ticket_id,original_ticket_id,original_service_id,check_id,create_timestamp,"
                  L"close_timestamp,reason,check_description,service_id) VALUES (" +
                  std::wstring(row) + L",'it''s down','web'," + id + L")")
                     .c_str());

   // The third ticket was closed at 20, before the period starts at 50, so it must be missing; the
   // open one counts although it has no end.
   std::shared_ptr<OVCPMessage> reply = request(CMD_GET_BUSINESS_SERVICE_TICKETS, service->getId(), Period(50, 1000));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsInt32(VID_TICKET_COUNT), 2);
   // Keyed by ticket id, so the checks below do not depend on the order of the reply.
   std::map<uint32_t, std::pair<uint32_t, int64_t>> tickets;
   for (uint32_t base : {VID_LIST_BASE, VID_LIST_BASE + 10})
   {
      // A ticket takes 10 fields: its id first, then the service id, and the closing time at
      // offset 4.
      tickets[reply->getFieldAsUInt32(base)] = {reply->getFieldAsUInt32(base + 1), reply->getFieldAsInt64(base + 4)};
      EXPECT_EQ(FieldText(*reply, base + 5), L"it's down");
   }
   // An original id of 0 marks a ticket of the service itself, which is reported under its own id
   // and service.
   EXPECT_EQ(tickets[1], std::make_pair(service->getId(), int64_t(200)));
   // Row 2 is a copy, so it is reported as ticket 41 of service 42 and the number 2 does not
   // appear. Its closing time of 0 says that it is still open.
   EXPECT_EQ(tickets[41], std::make_pair(42u, int64_t(0)));

   std::shared_ptr<OVCPMessage> noEnd = request(CMD_GET_BUSINESS_SERVICE_TICKETS, service->getId(),
                                                [](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, UINT64_C(50)); });
   ASSERT_EQ(noEnd->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(noEnd->getFieldAsInt32(VID_TICKET_COUNT), 2) << "without an end the period ends now";
}
