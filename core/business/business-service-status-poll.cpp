// A business service's status poll: each check evaluated in turn, the
// tickets of checks that failed copied to every service above, and the
// service's state taken from its worst check and its worst child service.
// A change of state posts its event, opens or closes the record of the
// period the service spends failed and makes the parent service look again.
#include "ovcore-business-service.h"
#include "business-service-internal.h"
#include "ovcore-business-service-tickets.h"

#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ids.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtime.h>

#include <ctime>

namespace
{
constexpr const wchar_t *STATUS_POLL_TAG = L"poll.status";
// States are compared as numbers throughout: 0 is operational and a higher number is worse.
constexpr int32_t STATE_FAILED = static_cast<int32_t>(BusinessServiceState::FAILED);

const wchar_t *StateText(int32_t state)
{
   return GetStatusAsText(state, true);
}

// Downtime statements run on the poller's thread; a failure is logged and
// the state change goes on.
void WriteDowntime(const wchar_t *what, const wchar_t *query, const std::function<void(db_statement_t *)> &bind)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (!DBExecuteBound(hdb, query, bind))
      ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot %ls", what);
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

void BusinessService::openDowntime()
{
   uint32_t recordId = CreateUniqueId(IDG_BUSINESS_SERVICE_RECORD);
   // Zero means that no id could be had. The service still becomes failed, as changeState does not
   // look at the outcome, but this period gets no record.
   if (recordId == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot open business service downtime record");
      return;
   }
   uint32_t serviceId = getId();
   int64_t now = time(nullptr);
   // A to_timestamp of 0 marks the period as still running; closeDowntime finds the record by it.
   WriteDowntime(L"open business service downtime record",
                 L"INSERT INTO business_service_downtime (record_id,service_id,from_timestamp,to_timestamp) VALUES (?,?,?,0)",
                 [=](db_statement_t *stmt)
                 {
                    DBBind(stmt, 1, DB_SQLTYPE_INTEGER, recordId);
                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, serviceId);
                    DBBind(stmt, 3, DB_SQLTYPE_BIGINT, now);
                 });
}

void BusinessService::closeDowntime()
{
   uint32_t serviceId = getId();
   int64_t now = time(nullptr);
   // Finds the open record by service and zero end time, so no record id has to be remembered
   // between the two calls. If no record is open, nothing changes.
   WriteDowntime(L"close business service downtime record",
                 L"UPDATE business_service_downtime SET to_timestamp=? WHERE service_id=? AND to_timestamp=0",
                 [=](db_statement_t *stmt)
                 {
                    DBBind(stmt, 1, DB_SQLTYPE_BIGINT, now);
                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, serviceId);
                 });
}

// Both the status poll and a child's change end here. The lock covers the comparison, the downtime
// write and the event, so two threads cannot open and close the same period in the wrong order. An
// unchanged state returns at once, which also stops the notification from climbing further up the
// tree.
void BusinessService::changeState(int32_t newState)
{
   {
      LockGuard guard(m_stateMutex);
      int32_t oldState = m_serviceState.load();
      if (newState == oldState)
         return;
      m_serviceState.store(newState);
      sendPollerMsg(L"State of business service changed from %ls to %ls\r\n", StateText(oldState), StateText(newState));
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"BusinessService::statusPoll(%ls [%u]): state of business service changed from %ls to %ls", name,
                      id, StateText(oldState), StateText(newState));
      uint32_t eventCode;
      if (newState > oldState)
      {
         if (newState == STATE_FAILED)
         {
            openDowntime();
            eventCode = SYS_BUSINESS_SERVICE_FAILED;
         }
         else
         {
            eventCode = SYS_BUSINESS_SERVICE_DEGRADED;
         }
      }
      else
      {
         if (oldState == STATE_FAILED)
            closeDowntime();
         // An improvement that stops short of 0 still posts the degraded event: going from failed
         // to an intermediate state closes the downtime record and reports the service as
         // degraded.
         eventCode = (newState == 0) ? SYS_BUSINESS_SERVICE_OPERATIONAL : SYS_BUSINESS_SERVICE_DEGRADED;
      }
      EventBuilder(eventCode, id).post();

      std::shared_ptr<BusinessService> parent = getParentService();
      // The parent takes its own state lock in turn. Handing the work to the pool normally keeps
      // this thread from collecting one lock per level, and the captured pointer keeps the parent
      // alive until then.
      if (parent != nullptr)
         RunOnMainPool(nullptr, [parent] { parent->onChildStateChange(); });
   }
   // Reached only after a real change, and outside the state lock.
   setModified(0);
}

void BusinessService::onChildStateChange()
{
   // Runs no check again: it takes the check statuses as they stand and combines them with the
   // children's states.
   int32_t worstCheck = getMostCriticalCheckStatus();
   // A failed check settles the result without asking the children. Otherwise the worse side wins:
   // worst check 1 and worst child 3 give 3.
   changeState((worstCheck == STATE_FAILED) ? worstCheck : std::max(worstCheck, getMostCriticalChildServiceState()));
}

void BusinessService::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   if (!BeginObjectPoll(*this, *this, statusPollState(), poller, session, requestId, &startTime))
   {
      // The requestor is set just for this one message and cleared again, so that later messages
      // do not go to this session.
      setPollRequestor(session, requestId);
      sendPollerMsg(L"Server shutdown in progress, poll canceled \r\n");
      setPollRequestor(nullptr, 0);
      return;
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"BusinessService::statusPoll(%ls [%u]): poll started", name, id);
   sendPollerMsg(L"Starting status poll of business service %ls\r\n", name);
   sendPollerMsg(L"Executing business service checks\r\n");

   auto service = std::static_pointer_cast<BusinessService>(self());
   int32_t worst = 0;
   for (const auto &check : getChecks())
   {
      // Each check gets its own ticket data, because a queued job may read it after the loop has
      // moved on.
      auto ticketData = std::make_shared<BusinessServiceTicketData>();
      SharedString description = check->getDescription();
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"BusinessService::statusPoll(%ls [%u]): executing check %ls [%u]", name, id, description.cstr(),
                      check->getId());
      sendPollerMsg(L"   Executing business service check \"%ls\"\r\n", description.cstr());
      // Read before the check runs, as the comparison below needs the earlier state.
      int32_t oldState = check->getState();
      int32_t newState = check->execute(ticketData);
      // Queued behind the ticket writes already waiting. Closing a ticket finds its copies by the
      // original ticket id, so copies written after the close would stay open.
      if (ticketData->ticketId != 0)
         QueueTicketJob([service, ticketData] { service->addTicketToParents(*ticketData); });
      if (newState != oldState)
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 5, L"BusinessService::statusPoll(%ls [%u]): status of check %ls [%u] changed from %ls to %ls", name,
                         id, description.cstr(), check->getId(), StateText(oldState), StateText(newState));
         sendPollerMsg(L"   Status of business service check \"%ls\" changed from %ls to %ls\r\n", description.cstr(), StateText(oldState),
                       StateText(newState));
         notifyCheckUpdate(*this, *check);
      }
      worst = std::max(worst, newState);
   }
   sendPollerMsg(L"All business service checks executed\r\n");

   // Applies the same rule as onChildStateChange, but to the results just returned by the checks.
   changeState((worst == STATE_FAILED) ? worst : std::max(worst, getMostCriticalChildServiceState()));
   // Runs in every completed poll, even if changeState found nothing to change.
   calculateCompoundStatus(false);

   sendPollerMsg(L"Finished status poll of business service %ls\r\n", name);
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"BusinessService::statusPoll(%ls [%u]): poll finished", name, id);
   // Pairs with the successful BeginObjectPoll; the early return above skips it, as no poll was
   // begun there.
   EndObjectPoll(*this, *this, statusPollState(), startTime);
}
