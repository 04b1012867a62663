// The copies of a business service's new ticket for every business service
// above it, written top-down along each path from the most distant
// ancestor: a service reached along two paths gets one copy per path.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include "ovcore-kernel-ids.h"

#include <ovdb.h>
#include <ovlog.h>

#include <vector>

static void WriteTicketCopy(db_statement_t *statement, const BusinessServiceTicketData &ticketData, uint32_t copyId, uint32_t serviceId)
{
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, copyId);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, ticketData.ticketId);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, ticketData.serviceId);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, ticketData.checkId);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, ticketData.checkDescription, DB_BIND_STATIC, 1023);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, serviceId);
   DBBind(statement, 7, DB_SQLTYPE_BIGINT, static_cast<int64_t>(ticketData.timestamp));
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, ticketData.reason, DB_BIND_STATIC, 255);
   if (!DBExecute(statement))
      ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot write copy of business service ticket %u for business service %u",
                      ticketData.ticketId, serviceId);
}

// Ids are taken before the transaction: a new block of ids stores its mark
// on a connection of its own, which on SQLite waits for this transaction.
void BusinessService::addTicketToParents(const BusinessServiceTicketData &ticketData)
{
   std::vector<uint32_t> holders;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(OBJECT_BUSINESSSERVICE));
   for (const auto &parent : *parents)
      static_cast<BusinessService &>(*parent).listTicketCopyHolders(&holders);
   std::vector<uint32_t> copyIds;
   for (size_t i = 0; i < holders.size(); i++)
   {
      uint32_t id = CreateUniqueId(IDG_BUSINESS_SERVICE_TICKET);
      if (id == 0)
      {
         ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot write copies of business service ticket %u", ticketData.ticketId);
         return;
      }
      copyIds.push_back(id);
   }

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO business_service_tickets (ticket_id,original_ticket_id,original_service_id,check_id,"
                                         L"check_description,service_id,create_timestamp,close_timestamp,reason) VALUES (?,?,?,?,?,?,?,0,?)");
   if ((stmt != nullptr) && DBBegin(hdb))
   {
      for (size_t i = 0; i < holders.size(); i++)
         WriteTicketCopy(stmt, ticketData, copyIds[i], holders[i]);
      DBCommit(hdb);
   }
   else
   {
      ovlog_write_tag(OVLOG_ERROR, BIZSVC_TAG, L"Cannot write copies of business service ticket %u", ticketData.ticketId);
   }
   if (stmt != nullptr)
      DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);
}

void BusinessService::listTicketCopyHolders(std::vector<uint32_t> *serviceIds)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(OBJECT_BUSINESSSERVICE));
   for (const auto &parent : *parents)
      static_cast<BusinessService &>(*parent).listTicketCopyHolders(serviceIds);
   serviceIds->push_back(getId());
}
