// The link to the reporting server, and the client requests and report
// definitions sent over it.
#include "ovcore-config-tools-reporting.h"
#include "ovcore-security-tokens.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrv-isc.h>
#include <ovuuid.h>

#include <cstring>
#include <memory>
#include <mutex>

#define REPORTING_DEBUG_TAG L"reporting"

namespace
{
constexpr uint32_t REPORTING_SERVICE = 0;
constexpr uint32_t FORWARD_TIMEOUT = 600000;
constexpr uint32_t UPLOAD_TIMEOUT = 30000;
constexpr uint32_t REPORT_TOKEN_VALIDITY = 300;

// Opens up two things the base class keeps for derived classes: the connection flag and the queue
// of received messages.
class ReportingServerLink : public DebugLogISC
{
 public:
   ReportingServerLink(const InetAddress &address, uint16_t port) : DebugLogISC(address, port, REPORTING_DEBUG_TAG, 6) {}

   // The flags are read under the socket lock. The answer holds only for that moment, so a later
   // send can still fail and its result has to be checked.
   bool isConnected()
   {
      LockGuard guard(m_socketLock);
      return (m_flags & ISCF_IS_CONNECTED) != 0;
   }

   // A reply matches by code and request id together. The caller owns the returned message and
   // must expect null when none arrives in time.
   OVCPMessage *waitForReply(uint32_t requestId, uint32_t timeout)
   {
      return m_msgWaitQueue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, timeout);
   }
};

// Guards the pointer s_link, not the link itself. Users copy the shared pointer and work on the
// copy, so a link replaced or dropped meanwhile lives until they finish.
std::mutex s_linkLock;
std::shared_ptr<ReportingServerLink> s_link;

// Null both when no link is set and when the set one is down. The lock is released before
// isConnected takes the socket lock, so the two are not held together.
std::shared_ptr<ReportingServerLink> ConnectedLink()
{
   std::shared_ptr<ReportingServerLink> link;
   {
      std::lock_guard<std::mutex> guard(s_linkLock);
      link = s_link;
   }
   return ((link != nullptr) && link->isConnected()) ? link : nullptr;
}

// Shaped like an answer from the reporting server, so the client gets a result code for a request
// that was not sent. The caller owns it.
OVCPMessage *LocalReply(uint32_t requestId, uint32_t rcc)
{
   auto reply = new OVCPMessage(CMD_REQUEST_COMPLETED, requestId);
   reply->setField(VID_RCC, rcc);
   return reply;
}

// False when no token can be issued for the user.
bool AddReportToken(OVCPMessage *request, uint32_t userId)
{
   // Text form of the report id, used only in the log lines; a UUID needs 36 characters and the
   // terminator.
   wchar_t report[64] = L"";
   uuid reportId = request->getFieldAsGUID(VID_JOB_ID);
   reportId.toString(report);
   std::shared_ptr<AuthenticationTokenDescriptor> token =
       IssueAuthenticationToken(userId, REPORT_TOKEN_VALIDITY, TOKEN_TYPE_SERVICE, nullptr, 0);
   if (token == nullptr)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute report %ls (cannot issue authentication token for user [%u])", report,
                      userId);
      return false;
   }
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   request->setField(VID_AUTH_TOKEN, token->token.toStringW(text));
   // The text is a live credential: it leaves only in the request.
   explicit_bzero(text, sizeof(text));
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 5, L"Data view is not required or cannot be prepared for report %ls", report);
   return true;
}
} // namespace

// The new link is stored only once it is connected, so a failed attempt leaves an earlier link in
// use. Connecting happens outside the lock and does not hold up requests.
bool ConnectToReportingServer(const InetAddress &address, uint16_t port)
{
   auto link = std::make_shared<ReportingServerLink>(address, port);
   uint32_t rcc = link->connect(REPORTING_SERVICE, nullptr, false);
   if (rcc != ISC_ERR_SUCCESS)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 2, L"Cannot connect to Reporting Server (%ls)", ISCErrorCodeToText(rcc));
      return false;
   }
   std::lock_guard<std::mutex> guard(s_linkLock);
   s_link = link;
   return true;
}

// The swap empties s_link under the lock, and the local reference is dropped after it is released.
// A link's destructor therefore does not run with the lock held.
void DisconnectFromReportingServer()
{
   std::shared_ptr<ReportingServerLink> link;
   {
      std::lock_guard<std::mutex> guard(s_linkLock);
      link.swap(s_link);
   }
}

// Null means no link, a failed send or no reply in time; otherwise the caller owns the reply. The
// request keeps its id but gains the user id and, for a report execution, a token.
OVCPMessage *ForwardToReportingServer(OVCPMessage *request, uint32_t userId)
{
   std::shared_ptr<ReportingServerLink> link = ConnectedLink();
   if (link == nullptr)
      return nullptr;
   uint32_t clientRequestId = request->getId();
   request->setField(VID_USER_ID, userId);
   if ((request->getCode() == CMD_RS_EXECUTE_REPORT) && !AddReportToken(request, userId))
      return LocalReply(clientRequestId, RCC_INVALID_USER_ID);

   // The link numbers its requests itself, so requests of different
   // sessions never share an id on it.
   request->setId(0);
   bool sent = link->sendMessage(request);
   // The id must be read after the send and before the client's is put back. If client request 42
   // goes out as 7, the wait is for 7, and both request and reply end with 42.
   uint32_t linkRequestId = request->getId();
   request->setId(clientRequestId);
   if (!sent)
      return nullptr;
   OVCPMessage *reply = link->waitForReply(linkRequestId, FORWARD_TIMEOUT);
   if (reply != nullptr)
      reply->setId(clientRequestId);
   return reply;
}

uint32_t UploadReportDefinition(const wchar_t *filePath, const wchar_t *definitionName)
{
   std::shared_ptr<ReportingServerLink> link = ConnectedLink();
   if (link == nullptr)
      return RCC_COMM_FAILURE;
   OVCPMessage request(CMD_RS_UPLOAD_REPORT_DEFINITION, 0);
   request.setField(VID_FILE_NAME, definitionName);
   // The message goes first because sending it gives the request its id; the file then travels
   // under that id, and the reply is awaited with it.
   if (!link->sendMessage(&request) || !link->sendFile(request.getId(), filePath))
      return RCC_COMM_FAILURE;
   std::unique_ptr<OVCPMessage> reply(link->waitForReply(request.getId(), UPLOAD_TIMEOUT));
   return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : RCC_TIMEOUT;
}
