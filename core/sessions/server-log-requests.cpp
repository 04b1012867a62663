// A client's browsing of server logs through handles of its own session:
// open, query, pages of the result, record details, the query's text, close.
#include "ovcore-config-tools-logs.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovtable.h>

#include <memory>

namespace
{
// The session's handle, locked until the guard goes; empty when the
// session has no such handle.
class AcquiredLogHandle
{
 public:
   AcquiredLogHandle(session_id_t sessionId, const OVCPMessage &request)
       : m_handle(AcquireLogHandleObject(sessionId, request.getFieldAsInt32(VID_LOG_HANDLE)))
   {
   }
   ~AcquiredLogHandle() { release(); }
   AcquiredLogHandle(const AcquiredLogHandle &) = delete;
   AcquiredLogHandle &operator=(const AcquiredLogHandle &) = delete;

   void release()
   {
      if (m_handle != nullptr)
      {
         m_handle->unlock();
         m_handle.reset();
      }
   }
   LogHandle *operator->() const { return m_handle.get(); }
   LogHandle &operator*() const { return *m_handle; }
   explicit operator bool() const { return m_handle != nullptr; }

 private:
   std::shared_ptr<LogHandle> m_handle;
};

const uint32_t LOG_DATA_PAGE_ROWS = 200;
} // namespace

void ClientSession::openServerLog(const OVCPMessage &request)
{
   wchar_t name[256];
   request.getFieldAsString(VID_LOG_NAME, name, 256);
   uint32_t rcc;
   int32_t handle = OpenLog(name, getId(), getUserId(), getSystemAccessRights(), &rcc);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (handle != -1)
   {
      reply.setField(VID_LOG_HANDLE, handle);
      std::shared_ptr<LogHandle> opened = AcquireLogHandleObject(getId(), handle);
      if (opened != nullptr)
      {
         opened->getColumnInfo(&reply);
         opened->unlock();
      }
   }
   sendMessage(reply);
}

void ClientSession::closeServerLog(const OVCPMessage &request)
{
   sendResult(request.getId(), CloseLog(getId(), request.getFieldAsInt32(VID_LOG_HANDLE)));
}

void ClientSession::queryServerLog(const OVCPMessage &request)
{
   AcquiredLogHandle log(getId(), request);
   if (!log)
   {
      sendResult(request.getId(), RCC_INVALID_LOG_HANDLE);
      return;
   }
   int64_t rowCount = 0;
   bool success = log->query(std::make_unique<LogFilter>(request, *log), &rowCount, getUserId());
   log.release();
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(success ? RCC_SUCCESS : RCC_DB_FAILURE));
   reply.setField(VID_NUM_ROWS, rowCount);
   sendMessage(reply);
}

void ClientSession::getServerLogQueryData(const OVCPMessage &request)
{
   AcquiredLogHandle log(getId(), request);
   if (!log)
   {
      sendResult(request.getId(), RCC_INVALID_LOG_HANDLE);
      return;
   }
   std::unique_ptr<Table> table(log->getData(static_cast<int64_t>(request.getFieldAsUInt64(VID_START_ROW)),
                                             static_cast<int64_t>(request.getFieldAsUInt64(VID_NUM_ROWS)),
                                             request.getFieldAsUInt16(VID_FORCE_RELOAD) != 0, getUserId()));
   log.release();
   if (table == nullptr)
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   sendResult(request.getId(), RCC_SUCCESS);
   OVCPMessage page(CMD_LOG_DATA, request.getId());
   int offset = 0;
   do
   {
      page.deleteAllFields();
      offset = table->fillMessage(&page, offset, LOG_DATA_PAGE_ROWS);
      sendMessage(page);
   } while (offset < table->getNumRows());
}

void ClientSession::getServerLogRecordDetails(const OVCPMessage &request)
{
   AcquiredLogHandle log(getId(), request);
   if (!log)
   {
      sendResult(request.getId(), RCC_INVALID_LOG_HANDLE);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   log->getRecordDetails(request.getFieldAsInt64(VID_RECORD_ID), &reply, getUserId());
   log.release();
   sendMessage(reply);
}

// The text shows the values written in, as a client would type them; the
// query that runs binds them instead.
void ClientSession::getServerLogQuerySql(const OVCPMessage &request)
{
   AcquiredLogHandle log(getId(), request);
   if (!log)
   {
      sendResult(request.getId(), RCC_INVALID_LOG_HANDLE);
      return;
   }
   LogFilter filter(request, *log);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   LogQueryValues literals(hdb);
   String sql = log->buildQuerySql(filter, -1, 0, &literals);
   DBConnectionPoolReleaseConnection(hdb);
   log.release();
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   reply.setField(VID_QUERY_SQL, sql);
   sendMessage(reply);
}
