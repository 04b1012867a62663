// The ticket writes of business service checks, one after another on the
// "MAIN" pool: a check's ticket opened and closed, and the tickets of a
// deleted service closed in its parents.
#include "ovcore-business-service-tickets.h"
#include "business-service-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <cwchar>

namespace
{

// Runs the statements in one transaction on a pooled connection; what
// failed is logged and the rest is still committed.
void RunInTransaction(const wchar_t *what, const std::function<bool(db_handle_t *)> &statements)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (DBBegin(hdb))
   {
      if (!statements(hdb))
         ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot %ls", what);
      DBCommit(hdb);
   }
   else
   {
      ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot %ls: transaction cannot begin", what);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

void WriteOpenTicket(const BusinessServiceTicketData &ticket)
{
   // Capturing by reference works because RunInTransaction calls the function before it returns.
   RunInTransaction(L"write business service ticket", [&ticket](db_handle_t *hdb)
   {
      // The two zeros mark the service's own ticket. Copies for the services above carry the
      // original ticket and service ids there, and the closing statements tell the rows apart by
      // them.
      bool inserted = DBExecuteBound(hdb,
                                   L"INSERT INTO business_service_tickets (ticket_id,original_ticket_id,original_service_id,check_id,"
                                   L"check_description,service_id,create_timestamp,close_timestamp,reason) VALUES (?,0,0,?,?,?,?,0,?)",
                                   [&ticket](db_statement_t *stmt)
                                   {
                                      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, ticket.ticketId);
                                      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, ticket.checkId);
                                      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, ticket.checkDescription, DB_BIND_STATIC, 1023);
                                      DBBind(stmt, 4, DB_SQLTYPE_INTEGER, ticket.serviceId);
                                      DBBind(stmt, 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(ticket.timestamp));
                                      DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, ticket.reason, DB_BIND_STATIC, 255);
                                   });
      // Runs even if the insert failed: both results are kept first and combined only at the end,
      // so the check is still marked.
      bool marked = DBExecuteBound(hdb, L"UPDATE business_service_checks SET current_ticket=?,status=4 WHERE id=?",
                                 [&ticket](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_INTEGER, ticket.ticketId);
                                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, ticket.checkId);
                                 });
      return inserted && marked;
   });
}

// Ends a ticket together with its copies and stores the check's new status in the same
// transaction.
void WriteClosedTicket(uint32_t checkId, int32_t newState, time_t closeTime, uint32_t ticketId)
{
   RunInTransaction(L"close business service ticket", [=](db_handle_t *hdb)
   {
      // One statement closes the ticket and its copies: for ticket 100, the row with id 100 and
      // the rows whose original id is 100. The id must not be 0, since the services' own tickets
      // all have 0 as original id and would match.
      bool closed = DBExecuteBound(hdb, L"UPDATE business_service_tickets SET close_timestamp=? WHERE ticket_id=? OR original_ticket_id=?",
                                 [=](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(closeTime));
                                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, ticketId);
                                    DBBind(stmt, 3, DB_SQLTYPE_INTEGER, ticketId);
                                 });
      // A current_ticket of 0 records that the check has no open ticket any more.
      bool marked = DBExecuteBound(hdb, L"UPDATE business_service_checks SET current_ticket=0,status=? WHERE id=?",
                                 [=](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_INTEGER, newState);
                                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, checkId);
                                 });
      return closed && marked;
   });
}
} // namespace


// Without a key, jobs may run side by side and in any order. Jobs sharing a key run one at a time,
// in the order they were queued.
void RunOnMainPool(const wchar_t *key, std::function<void()> job)
{
   ThreadPool *pool = ThreadPoolGetByName(L"MAIN");
   // Without the pool the job runs here, in the caller's thread, and is finished when the call
   // returns. A caller must therefore not hold a lock that the job itself takes.
   if (pool == nullptr)
      job();
   else if (key != nullptr)
      ThreadPoolExecuteSerializedTask(pool, key, std::move(job));
   else
      ThreadPoolExecuteTask(pool, std::move(job));
}

void QueueTicketJob(std::function<void()> job)
{
   // One key serves the tickets of all services, so a ticket is opened, copied and closed in the
   // order these jobs were queued, whichever thread queued them.
   RunOnMainPool(BIZSVC_TICKET_UPDATE_KEY, std::move(job));
}

void QueueTicketOpen(const std::shared_ptr<BusinessServiceTicketData> &ticketData)
{
   // The captured pointer keeps the ticket data alive until the job has run; the statement binds
   // the description and reason straight from its buffers.
   QueueTicketJob([ticketData] { WriteOpenTicket(*ticketData); });
}

// The closing time comes from the caller, so a wait in the queue does not shift the stored
// timestamp.
void QueueTicketClose(uint32_t checkId, int32_t newState, time_t closeTime, uint32_t ticketId)
{
   QueueTicketJob([=] { WriteClosedTicket(checkId, newState, closeTime, ticketId); });
}

void QueueServiceTicketCopiesClose(uint32_t serviceId, time_t closeTime)
{
   QueueTicketJob(
       [=]
       {
          RunInTransaction(L"close ticket copies of deleted business service", [=](db_handle_t *hdb)
          {
             // Matches only copies held by other services, as the service's own tickets have 0 as
             // original service id. The test for a zero close time keeps the times of copies
             // closed earlier.
             return DBExecuteBound(hdb, L"UPDATE business_service_tickets SET close_timestamp=? WHERE original_service_id=? AND close_timestamp=0",
                                 [=](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(closeTime));
                                    DBBind(stmt, 2, DB_SQLTYPE_INTEGER, serviceId);
                                 });
          });
       });
}
