// A business service's status poll: its state from its checks and its
// child services, the events of each change, the periods it spends failed,
// the copies of its checks' tickets up the tree, uptime over periods, and
// check states and open tickets that outlive a restart of the object store.
#include "business-service-fixture.h"
#include "store-restart.h"

#include <ovcore-business-service-history.h>
#include <ovcore-events-codes.h>

#include <thread>

namespace
{
// Adds a bounded wait for state changes that arrive in the background, and a short form of
// QueryValue whose result is text, so counts are compared with strings such as L"1".
class BusinessServiceStateTest : public BusinessServiceTest
{
 protected:
   // Waits, with a bound, until the service is in the state.
   static bool reaches(const BusinessService &s, BusinessServiceState state)
   {
      // 600 tries 50 ms apart make a limit of about 30 seconds; a state reached sooner returns at
      // once.
      for (int i = 0; i < 600; i++)
      {
         if (s.getServiceState() == state)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
   }
   static std::wstring count(const std::wstring &query) { return QueryValue(query.c_str()); }
};
} // namespace

TEST_F(BusinessServiceStateTest, ChecksDecideTheStateAndEachChangePostsItsEvent)
{
   auto s = service(L"shop");
   auto target = object(L"switch", 0);
   statusPoll(s);
   EXPECT_EQ(s->getServiceState(), BusinessServiceState::OPERATIONAL) << "no checks, no children";
   addCheck(*s, BusinessServiceCheckType::OBJECT, target->getId(), 3);
   // Throws away the events posted so far, so that the first step below sees just its own.
   newEvents();

   struct Step
   {
      int status;
      BusinessServiceState state;
      std::vector<uint32_t> events;
      const wchar_t *openDowntime;
   };
   // The steps run in order, each from the state the last one left. With threshold 3, status 4
   // fails the check, 1 and 2 only degrade it, and 3 fails it again, so the threshold itself
   // counts as failed. The repeated 0 changes no state and must post no event.
   const Step steps[] = {
       {4, BusinessServiceState::FAILED, {SYS_BUSINESS_SERVICE_FAILED}, L"1"},
       {1, BusinessServiceState::DEGRADED, {SYS_BUSINESS_SERVICE_DEGRADED}, L"0"},
       {0, BusinessServiceState::OPERATIONAL, {SYS_BUSINESS_SERVICE_OPERATIONAL}, L"0"},
       {0, BusinessServiceState::OPERATIONAL, {}, L"0"},
       {2, BusinessServiceState::DEGRADED, {SYS_BUSINESS_SERVICE_DEGRADED}, L"0"},
       {3, BusinessServiceState::FAILED, {SYS_BUSINESS_SERVICE_FAILED}, L"1"},
       {0, BusinessServiceState::OPERATIONAL, {SYS_BUSINESS_SERVICE_OPERATIONAL}, L"0"},
   };
   std::wstring service = std::to_wstring(s->getId());
   for (const Step &step : steps)
   {
      target->setStatus(step.status);
      statusPoll(s);
      EXPECT_EQ(s->getServiceState(), step.state) << "status " << step.status;
      EXPECT_EQ(newEvents(), step.events) << "status " << step.status;
      // An open downtime has to_timestamp 0. Going from failed to degraded already closes it, so
      // the count drops to 0 in the second step, before the service is operational again.
      EXPECT_EQ(count(L"SELECT count(*) FROM business_service_downtime WHERE to_timestamp=0 AND service_id=" + service), step.openDowntime);
   }
   // The service entered the failed state twice, at status 4 and at status 3. Closed periods keep
   // their rows, which makes 2.
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_downtime WHERE service_id=" + service), L"2");
   // The log is taken only here, so it still holds the line of the first step, where operational
   // and failed are written as NORMAL and CRITICAL.
   EXPECT_NE(log.take().find(L"State of business service changed from NORMAL to CRITICAL\r\n"), std::wstring::npos);
}

TEST_F(BusinessServiceStateTest, ChildServicesPassTheirStateUp)
{
   auto top = service(L"shop");
   auto child = service(L"payments", top);
   auto degradedObject = object(L"router", 1);
   auto failedObject = object(L"db", 0);
   // Status 1 is below the threshold 3, so this check alone makes the top service degraded and
   // stays that way to the end of the test.
   addCheck(*top, BusinessServiceCheckType::OBJECT, degradedObject->getId(), 3);
   uint32_t childCheck = addCheck(*child, BusinessServiceCheckType::OBJECT, failedObject->getId());
   statusPoll(top);
   EXPECT_EQ(top->getServiceState(), BusinessServiceState::DEGRADED);

   failedObject->setStatus(4);
   // Only the child is polled from here on. The parent's change has to come from the child's, and
   // it comes in the background, hence reaches() and no direct comparison.
   statusPoll(child);
   EXPECT_TRUE(reaches(*top, BusinessServiceState::FAILED)) << "a degraded check and a failed child";
   failedObject->setStatus(0);
   statusPoll(child);
   // With the child well again the parent falls back to degraded and not to operational, because
   // the router's check still stands at status 1.
   EXPECT_TRUE(reaches(*top, BusinessServiceState::DEGRADED));
   ASSERT_EQ(child->deleteCheck(childCheck), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(checkNotices().back(), L"delete " + std::to_wstring(childCheck));
}

TEST_F(BusinessServiceStateTest, TicketsAreCopiedToEveryServiceAboveAndClosedTogether)
{
   auto top = service(L"company");
   auto middle = service(L"shop", top);
   auto bottom = service(L"payments", middle);
   auto target = object(L"db", 4);
   addCheck(*bottom, BusinessServiceCheckType::OBJECT, target->getId());
   statusPoll(bottom);
   // Ticket copies are written by queued jobs; counting rows before the jobs have run would give a
   // result that depends on timing.
   drainTicketJobs();
   std::wstring ticket = std::to_wstring(bottom->getChecks()[0]->getCurrentTicketId());
   // The original is found by ticket_id and the copies by original_ticket_id: one row for payments
   // plus one each for shop and company, 3 in all.
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets WHERE ticket_id=" + ticket + L" OR original_ticket_id=" + ticket), L"3");
   // The copy at the top names payments, where the check failed, and not shop, through which it
   // came up the tree.
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets WHERE original_ticket_id=" + ticket +
                   L" AND original_service_id=" + std::to_wstring(bottom->getId()) + L" AND service_id=" + std::to_wstring(top->getId())),
             L"1");

   OVCPMessage reply;
   // The end of the range lies 10 seconds ahead, so a ticket opened in this very second is inside
   // it.
   GetServiceTicketsIntoMessage(top->getId(), 0, time(nullptr) + 10, &reply);
   ASSERT_EQ(reply.getFieldAsInt32(VID_TICKET_COUNT), 1);
   EXPECT_EQ(std::to_wstring(reply.getFieldAsUInt32(VID_LIST_BASE)), ticket) << "a copy names the original ticket";
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE + 1), bottom->getId());

   target->setStatus(0);
   statusPoll(bottom);
   drainTicketJobs();
   // Open tickets have close_timestamp 0. Closing the original closes its copies as well, and the
   // closed rows stay in the table, so the total below is still 3.
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets WHERE close_timestamp=0"), L"0");
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets"), L"3");
}

TEST_F(BusinessServiceStateTest, AServiceReachedAlongTwoPathsGetsACopyPerPath)
{
   auto top = service(L"company");
   auto left = service(L"shop", top);
   auto right = service(L"mail", top);
   auto bottom = service(L"database", left);
   // Gives the database service a second parent, so company is reached through shop and through
   // mail.
   NetObj::linkObjects(right, bottom);
   addCheck(*bottom, BusinessServiceCheckType::OBJECT, object(L"db", 4)->getId());
   statusPoll(bottom);
   drainTicketJobs();
   // One original, one copy for shop, one for mail and two for company, one along each path: 5
   // rows. The walk up does not drop a service it has already reached.
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets"), L"5");
   EXPECT_EQ(count(L"SELECT count(*) FROM business_service_tickets WHERE service_id=" + std::to_wstring(top->getId())), L"2");
   json_t *tickets = GetServiceTicketsAsJson(top->getId(), 0, time(nullptr) + 10);
   ASSERT_NE(tickets, nullptr);
   EXPECT_EQ(json_array_size(tickets), 2u);
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(tickets, 0), "closureTime")));
   // json_array_get and json_object_get return borrowed references, so only the array itself is
   // released.
   json_decref(tickets);
}

TEST_F(BusinessServiceStateTest, UptimeCountsMergedDowntimeWithinThePeriod)
{
   auto s = service(L"shop");
   auto other = service(L"mail");
   // Writes the row straight into the table, which allows exact times without waiting for real
   // failures. A to of 0 leaves the period open.
   auto addDowntime = [](const std::shared_ptr<BusinessService> &owner, int64_t from, int64_t to)
   {
      // Static, so the record ids go on counting across calls and no two rows share one.
      static uint32_t recordId = 1;
      ExecuteSQL((L"INSERT INTO business_service_downtime (record_id,service_id,from_timestamp,to_timestamp) VALUES (" +
                  std::to_wstring(recordId++) + L"," + std::to_wstring(owner->getId()) + L"," + std::to_wstring(from) + L"," +
                  std::to_wstring(to) + L")")
                     .c_str());
   };
   EXPECT_EQ(GetServiceUptime(s->getId(), 0, 1000), 100.0) << "no rows";
   EXPECT_EQ(GetServiceUptime(s->getId(), 0, UINT64_MAX), 100.0) << "no rows, a period too long for a 64-bit product";
   // The first two rows overlap and have to count once, as 100..400; the third is open from 900.
   // The row of the other service must not leak into this one's result.
   addDowntime(s, 100, 300);
   addDowntime(s, 200, 400);
   addDowntime(s, 900, 0);
   addDowntime(other, 50, 2000);
   struct Case
   {
      uint32_t serviceId;
      uint64_t from, to;
      double uptime;
   };
   // For 0..1000 the downtime is 300 + 100 = 400, so uptime is 60. For 0..3000 the open row runs
   // to the end: 300 + 2100 = 2400, uptime 20. For 250..500 only 250..400 counts, 150 of 250,
   // uptime 40. An empty period gives 100 and no division by zero. In the last case 1950 seconds
   // vanish in the huge period, yet the result stays at 99.99 and does not become 100.
   const Case cases[] = {
       {s->getId(), 0, 1000, 60.0},      {s->getId(), 950, 1000, 0.0},   {s->getId(), 500, 500, 100.0},
       {other->getId(), 100, 1000, 0.0}, {s->getId(), 0, 3000, 20.0},   {s->getId(), 250, 500, 40.0},
       {other->getId(), 0, UINT64_MAX, 99.99},
   };
   for (const Case &c : cases)
      EXPECT_DOUBLE_EQ(GetServiceUptime(c.serviceId, c.from, c.to), c.uptime) << c.from << ".." << c.to;
}

TEST_F(BusinessServiceStateTest, CheckStatesAndOpenTicketsOutliveARestart)
{
   auto s = service(L"shop");
   auto failing = object(L"db", 4);
   auto degraded = object(L"router", 2);
   uint32_t failedCheck = addCheck(*s, BusinessServiceCheckType::OBJECT, failing->getId());
   uint32_t degradedCheck = addCheck(*s, BusinessServiceCheckType::OBJECT, degraded->getId(), 3);
   // Deleted again before the save, so it must not come back: two checks are expected after the
   // restart, not three.
   uint32_t removedCheck = addCheck(*s, BusinessServiceCheckType::SCRIPT, 0, 0, L"return true;");
   statusPoll(s);
   drainTicketJobs();
   uint32_t ticket = s->getCheck(failedCheck)->getCurrentTicketId();
   ASSERT_NE(ticket, 0u);
   ASSERT_EQ(s->deleteCheck(removedCheck), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t serviceId = s->getId();
   // Only the id is needed from here on; the service looked up afterwards has to be the one built
   // from the database.
   s.reset();

   // The restart reads back what the database holds, so the states and the open ticket have to be
   // written first.
   SaveEverything();
   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<BusinessService>(FindObjectById(serviceId));
   ASSERT_NE(loaded, nullptr);
   EXPECT_TRUE(loaded->isDirectParent(g_businessServiceRoot->getId()));
   ASSERT_EQ(loaded->getChecks().size(), 2u);
   // No status poll runs after the restart, so these states, the ticket id and the service's
   // failed state come from loading alone.
   EXPECT_EQ(loaded->getCheck(failedCheck)->getState(), 4);
   EXPECT_EQ(loaded->getCheck(failedCheck)->getCurrentTicketId(), ticket);
   EXPECT_EQ(loaded->getCheck(failedCheck)->getFailureReason(), String(L"Object status threshold violation"));
   EXPECT_EQ(loaded->getCheck(degradedCheck)->getState(), 2);
   EXPECT_EQ(loaded->getCheck(degradedCheck)->getStatusThreshold(), 3);
   EXPECT_EQ(loaded->getServiceState(), BusinessServiceState::FAILED);
}
