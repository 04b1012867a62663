// Business service checks evaluated one at a time: an object's status
// against thresholds, an item's threshold severity, a script's results and
// errors, and the tickets each transition opens or closes in the database;
// changes a client or JSON makes, refused as a whole when one value is bad.
#include "business-service-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-nodes-node.h>

#include <jansson.h>
#include <ovrcc.h>

namespace
{
class BusinessServiceCheckTest : public BusinessServiceTest
{
 protected:
   // Evaluates the check directly, without a poll, and returns its new state: 0 normal, 2
   // degraded, 4 failed. The ticket data is a throwaway here; tests read the ticket from the check
   // or the database.
   int32_t execute(BusinessServiceCheck &check)
   {
      return check.execute(std::make_shared<BusinessServiceTicketData>());
   }
   // Ticket rows are written by queued jobs, so the queue is drained before counting. A row with a
   // zero close time is open: "1 open of 2" means one ticket closed earlier and one still open.
   std::wstring ticketRows(uint32_t checkId)
   {
      drainTicketJobs();
      wchar_t query[256];
      swprintf(query, 256, L"SELECT count(*) FROM business_service_tickets WHERE check_id=%u AND close_timestamp=0", checkId);
      return QueryValue(query) + L" open of " +
             QueryValue((std::wstring(L"SELECT count(*) FROM business_service_tickets WHERE check_id=") + std::to_wstring(checkId)).c_str());
   }
};
} // namespace

TEST_F(BusinessServiceCheckTest, ObjectStatusMeetsTheThreshold)
{
   struct Case
   {
      int32_t threshold;
      // The state expected for each status, with the status as index. Threshold 3 gives degraded
      // for 1 and 2 and failed for 3 and 4, while threshold 0 acts like 1, so nothing is degraded.
      // Statuses above 4 count as normal however high the threshold.
      int32_t statesByStatus[9];
   };
   // Status 0 normal .. 4 critical, then unknown, unmanaged, disabled, testing.
   const Case cases[] = {
       {0, {0, 4, 4, 4, 4, 0, 0, 0, 0}},
       {1, {0, 4, 4, 4, 4, 0, 0, 0, 0}},
       {3, {0, 2, 2, 4, 4, 0, 0, 0, 0}},
   };
   auto s = service(L"shop");
   for (const Case &c : cases)
   {
      auto target = object(L"switch", 0);
      // One check lives through all nine statuses. It is failed at status 4, so the 0 expected at
      // status 5 shows that the state is really reset and not just left from the start.
      BusinessServiceCheck check(s->getId(), BusinessServiceCheckType::OBJECT, target->getId(), 0, L"switch", c.threshold);
      for (int status = 0; status <= 8; status++)
      {
         target->setStatus(status);
         EXPECT_EQ(execute(check), c.statesByStatus[status]) << "threshold " << c.threshold << ", status " << status;
      }
   }
}

TEST_F(BusinessServiceCheckTest, AMissingObjectKeepsTheLastState)
{
   auto s = service(L"shop");
   auto target = object(L"switch", 4);
   BusinessServiceCheck check(s->getId(), BusinessServiceCheckType::OBJECT, target->getId(), 0, L"switch", 0);
   ASSERT_EQ(execute(check), 4);
   EXPECT_EQ(check.getFailureReason(), String(L"Object status threshold violation"));
   // From here the object can no longer be found. The check neither recovers nor fails afresh, and
   // its ticket stays open.
   target->deleteObject();
   EXPECT_EQ(execute(check), 4);
   EXPECT_NE(check.getCurrentTicketId(), 0u);

   BusinessServiceCheck unset(s->getId());
   EXPECT_EQ(execute(unset), 0) << "a new check points at no object";
}

TEST_F(BusinessServiceCheckTest, ItemSeverityMeetsTheThreshold)
{
   auto node = Insert(std::make_shared<Node>(L"db", InetAddress::LOOPBACK, 0));
   auto item = new DCItem(501, L"Load", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                          node, L"Load");
   auto threshold = new Threshold(item);
   // The id must be set, since markThresholdLastEvent below names the threshold by it.
   threshold->setId(5010);
   threshold->setFunction(F_LAST, OP_GT, L"10");
   item->addThreshold(threshold);
   ASSERT_TRUE(node->addDCObject(item, false, false));
   auto s = service(L"shop");
   BusinessServiceCheck byDefault(s->getId(), BusinessServiceCheckType::DCI, node->getId(), 501, L"load", 0);
   BusinessServiceCheck atMajor(s->getId(), BusinessServiceCheckType::DCI, node->getId(), 501, L"load", 3);
   // The business service root exists as an object but has no items, so this check finds its
   // target and still cannot evaluate it.
   BusinessServiceCheck notATarget(s->getId(), BusinessServiceCheckType::DCI, g_businessServiceRoot->getId(), 501, L"root", 0);

   // No value has been processed yet, so the threshold is not active and the check is normal.
   EXPECT_EQ(execute(byDefault), 0);
   bool updateStatus;
   // The value 42 is above 10 and activates the threshold. The call after it sets the severity, 2,
   // that the checks compare with their own threshold.
   ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(4102444800000), L"42", &updateStatus, false), DCE_SUCCESS);
   item->markThresholdLastEvent(5010, 2, L"minor");
   ASSERT_EQ(node->getDciThresholdSeverity(501), 2);
   EXPECT_EQ(execute(byDefault), 4);
   EXPECT_EQ(byDefault.getFailureReason(), String(L"DCI threshold violation"));
   // Severity 2 is below this check's threshold of 3, so it is only degraded; the default
   // threshold already failed on it. Raising the severity to 3 makes this one fail as well.
   EXPECT_EQ(execute(atMajor), 2);
   item->markThresholdLastEvent(5010, 3, L"major");
   EXPECT_EQ(execute(atMajor), 4);
   EXPECT_EQ(execute(notATarget), 0) << "an object that collects no data leaves the state as it was";
}

TEST_F(BusinessServiceCheckTest, ScriptResultsDecideTheState)
{
   struct Case
   {
      const wchar_t *script;
      int32_t state;
      const wchar_t *reason;
   };
   // A returned string is a failure with that text as its reason. For false, FAIL and null the
   // reason comes from $reason, or from a fixed text if that is empty or unset. Other results,
   // even an array, are normal. The last script is normal only because $service is the owning
   // service.
   const Case cases[] = {
       {L"return \"disk full\";", 4, L"disk full"},
       {L"$reason = \"queue stuck\"; return false;", 4, L"queue stuck"},
       {L"$reason = \"\"; return FAIL;", 4, L"Check script returned error"},
       {L"return null;", 4, L"Check script returned error"},
       {L"return [1, 2];", 0, L""},
       {L"return OK;", 0, L""},
       {L"return $service->name == \"shop\";", 0, L""},
   };
   auto s = service(L"shop");
   for (const Case &c : cases)
   {
      // Scripts go in through the service, as a client would send them, and the check is then
      // fetched from its list.
      uint32_t checkId = addCheck(*s, BusinessServiceCheckType::SCRIPT, 0, 0, c.script);
      std::shared_ptr<BusinessServiceCheck> check = s->getCheck(checkId);
      EXPECT_EQ(execute(*check), c.state) << c.script;
      EXPECT_EQ(check->getFailureReason(), String(c.reason)) << c.script;
   }
}

TEST_F(BusinessServiceCheckTest, AFailingScriptIsReportedAndCountsAsNormal)
{
   auto s = service(L"shop");
   // This script compiles, as the unknown function is noticed only when the call runs.
   std::shared_ptr<BusinessServiceCheck> failing = s->getCheck(addCheck(*s, BusinessServiceCheckType::SCRIPT, 0, 0, L"return noSuchFunction();"));
   // The message path accepts a script that does not compile: addCheck expects success here. The
   // JSON path refuses such a script, as the last test shows.
   std::shared_ptr<BusinessServiceCheck> broken = s->getCheck(addCheck(*s, BusinessServiceCheckType::SCRIPT, 0, 0, L"return ((;"));
   // Discards the events posted so far, among them the one for the compile error, so that the
   // count below covers the two executions only.
   newEvents();
   EXPECT_EQ(execute(*failing), 0);
   EXPECT_EQ(execute(*broken), 0);
   std::vector<uint32_t> posted = newEvents();
   EXPECT_EQ(std::count(posted.begin(), posted.end(), static_cast<uint32_t>(SYS_SCRIPT_ERROR)), 1) << "the run error; the compile error came before";
}

TEST_F(BusinessServiceCheckTest, TransitionsOpenAndCloseTickets)
{
   auto s = service(L"shop");
   auto target = object(L"switch", 0);
   std::shared_ptr<BusinessServiceCheck> check = s->getCheck(addCheck(*s, BusinessServiceCheckType::OBJECT, target->getId(), 3));

   // Status 1 is below the threshold of 3, so the check is degraded, not failed.
   target->setStatus(1);
   EXPECT_EQ(execute(*check), 2);
   EXPECT_EQ(ticketRows(check->getId()), L"0 open of 0") << "degraded opens none";
   target->setStatus(4);
   EXPECT_EQ(execute(*check), 4);
   uint32_t first = check->getCurrentTicketId();
   EXPECT_EQ(ticketRows(check->getId()), L"1 open of 1");
   // Falling from failed to degraded is enough to close the ticket and clear the reason; the check
   // need not become normal first.
   target->setStatus(2);
   EXPECT_EQ(execute(*check), 2);
   EXPECT_EQ(check->getCurrentTicketId(), 0u);
   EXPECT_EQ(check->getFailureReason(), String(L""));
   EXPECT_EQ(ticketRows(check->getId()), L"0 open of 1");
   target->setStatus(4);
   EXPECT_EQ(execute(*check), 4);
   // A new failure opens a new ticket and does not reopen the closed one, hence two rows in total.
   EXPECT_NE(check->getCurrentTicketId(), first);
   EXPECT_EQ(ticketRows(check->getId()), L"1 open of 2");
}

TEST_F(BusinessServiceCheckTest, ABadStatusThresholdChangesNothingOnEitherPath)
{
   auto s = service(L"shop");
   // The threshold starts at 2, neither the default nor a value sent below, so an unwanted write
   // of any kind would show.
   uint32_t checkId = addCheck(*s, BusinessServiceCheckType::OBJECT, 0, 2);
   // Drops the notice of the check just added; what is read later comes from the attempts below.
   checkNotices();
   // The values just outside the accepted range of 0 to 4.
   for (int32_t threshold : {5, -1})
   {
      OVCPMessage msg;
      msg.setField(VID_CHECK_ID, checkId);
      msg.setField(VID_DESCRIPTION, L"changed");
      msg.setField(VID_STATUS_THRESHOLD, threshold);
      EXPECT_EQ(s->modifyCheckFromMessage(msg), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << threshold;
      // Id 0 asks for a new check. The refusal must come before the check joins the list, which is
      // why one check is still expected after the loop.
      msg.setField(VID_CHECK_ID, static_cast<uint32_t>(0));
      EXPECT_EQ(s->modifyCheckFromMessage(msg), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "new check, " << threshold;

      json_t *json = json_pack("{s:s, s:i}", "description", "changed", "statusThreshold", threshold);
      String error;
      EXPECT_EQ(s->modifyCheckFromJSON(checkId, json, &error), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
      EXPECT_EQ(error, String(L"statusThreshold must be an integer between 0 (use default) and 4 (critical)"));
      json_decref(json);
   }
   EXPECT_EQ(s->getChecks().size(), 1u);
   EXPECT_EQ(s->getCheck(checkId)->getStatusThreshold(), 2);
   // addCheck sends no description, so the check has the default one; "changed" here would mean
   // that a refused request was applied in part.
   EXPECT_EQ(String(s->getCheck(checkId)->getDescription().cstr()), String(L"Unnamed"));
   EXPECT_TRUE(checkNotices().empty());

   // A JSON null is accepted as a threshold and resets it to 0, the default, so only the script
   // makes this request fail.
   json_t *json = json_pack("{s:n, s:s, s:s}", "statusThreshold", "type", "SCRIPT", "script", "return ((;");
   String error;
   EXPECT_EQ(s->modifyCheckFromJSON(checkId, json, &error), static_cast<uint32_t>(RCC_SCRIPT_COMPILATION_ERROR));
   EXPECT_FALSE(error.isEmpty());
   // The same request with just the script replaced now succeeds. json_object_set_new takes over
   // the new string's reference, so only the object itself has to be released.
   json_object_set_new(json, "script", json_string("return true;"));
   EXPECT_EQ(s->modifyCheckFromJSON(checkId, json, &error), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(json);
   EXPECT_EQ(s->getCheck(checkId)->getStatusThreshold(), 0);
   EXPECT_EQ(s->getCheck(checkId)->getType(), BusinessServiceCheckType::SCRIPT);
   // A single notice: the attempt with the bad script announced nothing, the successful one
   // announced one update.
   EXPECT_EQ(checkNotices(), std::vector<std::wstring>{L"update " + std::to_wstring(checkId)});
}
