// The pending report file requests: which session's request a file coming
// from the reporting server answers. An entry names its session by id, so
// a session that ends first is simply not found when a chunk comes.
#include "reporting-link.h"

#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovlog.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
// Maps the id a file request has on the shared link back to the session that made it and to that
// session's own request id. An entry is added before the request is sent, looked up for each
// chunk, and removed with the last chunk, an abort, a failed request or the end of the session.
// One lock covers the whole list.
struct FileRequest
{
   uint32_t originalRequestId;
   uint32_t forwardedRequestId;
   session_id_t sessionId;
};

// Recursive, so code reached from NotifyClientSession on the same thread can lock it again.
std::recursive_mutex s_fileRequestLock;
std::vector<FileRequest> s_fileRequests;

template <typename Predicate> void RemoveFileRequestsWhere(Predicate predicate)
{
   std::lock_guard<std::recursive_mutex> guard(s_fileRequestLock);
   s_fileRequests.erase(std::remove_if(s_fileRequests.begin(), s_fileRequests.end(), predicate), s_fileRequests.end());
}
} // namespace

void AddFileRequest(uint32_t clientRequestId, uint32_t linkRequestId, session_id_t sessionId)
{
   std::lock_guard<std::recursive_mutex> guard(s_fileRequestLock);
   s_fileRequests.push_back({clientRequestId, linkRequestId, sessionId});
}

void RemoveFileRequest(uint32_t linkRequestId)
{
   RemoveFileRequestsWhere([linkRequestId](const FileRequest &r) { return r.forwardedRequestId == linkRequestId; });
}

void RemoveFileRequestsForSession(session_id_t sessionId)
{
   RemoveFileRequestsWhere([sessionId](const FileRequest &r) { return r.sessionId == sessionId; });
}

void ForwardFileDataToSession(OVCPMessage *msg)
{
   std::lock_guard<std::recursive_mutex> guard(s_fileRequestLock);
   auto entry = std::find_if(s_fileRequests.begin(), s_fileRequests.end(),
                             [msg](const FileRequest &r) { return r.forwardedRequestId == msg->getId(); });
   if (entry == s_fileRequests.end())
      return;
   // The session knows the file only by its own request id, so the link's id is replaced before
   // the message goes on.
   msg->setId(entry->originalRequestId);
   NotifyClientSession(entry->sessionId, *msg);
   if (msg->isEndOfFile() || (msg->getCode() == CMD_ABORT_FILE_TRANSFER))
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 5, L"File request with ID %d removed from list", entry->originalRequestId);
      // The iterator is still valid here because the lock has been held since the search.
      s_fileRequests.erase(entry);
   }
}
