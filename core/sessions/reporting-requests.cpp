// What goes to the reporting server on behalf of others: client requests of
// the reporting range, report definitions, and scheduled report runs, each
// under a request id of the link's own.
#include "reporting-link.h"

#include "ovcore-kernel-scheduler.h"
#include "ovcore-security-tokens.h"
#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"

#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Sends requests over the shared link and turns the answers back into something the caller
// understands. Every request gets an id from the link, and the answer is awaited under that id on
// the calling thread. Forwarded and scheduled report runs are prepared alike: user id first, then
// the service token, then the data view if the report needs one. Report definitions take two
// answers under one id, with the file streamed in between.
constexpr uint32_t FORWARD_TIMEOUT = 600000;
constexpr uint32_t UPLOAD_ANNOUNCE_TIMEOUT = 30000;
constexpr uint32_t UPLOAD_RESULT_TIMEOUT = 60000;
constexpr uint32_t SCHEDULED_RUN_TIMEOUT = 5000;
constexpr uint32_t REPORT_TOKEN_VALIDITY = 300;

// Allocated on the heap like the replies from waitForReply, so the caller of
// ForwardToReportingServer deletes either kind the same way.
OVCPMessage *LocalReply(uint32_t requestId, uint32_t rcc)
{
   auto reply = new OVCPMessage(CMD_REQUEST_COMPLETED, requestId);
   reply->setField(VID_RCC, rcc);
   return reply;
}

std::wstring GuidText(const uuid &guid)
{
   wchar_t text[64];
   return guid.toString(text);
}

// Gives the null id when there is no definition, when its XML cannot be loaded, or when it has no
// reportId element.
uuid ScheduledReportId(const wchar_t *jobDefinition)
{
   if (jobDefinition == nullptr)
      return uuid();
   char *xml = UTF8StringFromWideString(jobDefinition);
   Config job;
   bool loaded = job.loadXmlConfigFromMemory(xml, strlen(xml), nullptr, "job", false);
   MemFree(xml);
   const wchar_t *reportId = loaded ? job.getValue(L"/reportId") : nullptr;
   // Parsed while job is still in scope, since the text belongs to it.
   return (reportId != nullptr) ? uuid::parse(reportId) : uuid();
}

// The outcome of a scheduled run goes only to the debug log; a null reply stands for a timeout.
void ReportScheduledRunResult(OVCPMessage *reply, const wchar_t *report)
{
   if (reply == nullptr)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute report \"%ls\" (request timeout)", report);
      return;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc != RCC_SUCCESS)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute report \"%ls\" (reporting server error %u)", report, rcc);
      return;
   }
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Scheduled report \"%ls\" execution started (job ID %ls)", report,
                   GuidText(reply->getFieldAsGUID(VID_TASK_ID)).c_str());
}
} // namespace

bool AddReportToken(OVCPMessage *request, uint32_t userId)
{
   std::shared_ptr<AuthenticationTokenDescriptor> token =
       IssueAuthenticationToken(userId, REPORT_TOKEN_VALIDITY, TOKEN_TYPE_SERVICE, nullptr, 0);
   if (token == nullptr)
      return false;
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   request->setField(VID_AUTH_TOKEN, token->token.toStringW(text));
   // The text is a live credential: it leaves only in the request.
   explicit_bzero(text, sizeof(text));
   return true;
}

// Takes the user from VID_USER_ID in the request, so that field has to be set before the call. A
// report that needs no view and one whose view could not be made look the same to the caller:
// empty text and no field.
std::wstring AddDataView(RSConnector &link, OVCPMessage *request, const uuid &report)
{
   wchar_t view[64];
   if (IsDataViewRequired(link, report) && PrepareDataView(request->getFieldAsUInt32(VID_USER_ID), view))
   {
      request->setField(VID_DATA_VIEW_NAME, view);
      return view;
   }
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 5, L"Data view is not required or cannot be prepared for report %ls", GuidText(report).c_str());
   return std::wstring();
}

// Null means there was no link, the send failed or no reply came in time. Otherwise the caller
// owns the reply, which already carries the client's request id.
OVCPMessage *ForwardToReportingServer(OVCPMessage *request, ClientSession *session)
{
   std::shared_ptr<RSConnector> link = ConnectedReportingServer();
   if (link == nullptr)
      return nullptr;
   uint32_t clientRequestId = request->getId();
   uint32_t linkRequestId = link->newRequestId();
   // Clients number their requests independently, so two of them may both send 12. On the link
   // these become, say, 501 and 502, and each reply is turned back into 12 before it is returned.
   request->setId(linkRequestId);
   request->setField(VID_USER_ID, session->getUserId());
   if (request->getCode() == CMD_RS_EXECUTE_REPORT)
   {
      uuid report = request->getFieldAsGUID(VID_JOB_ID);
      if (!AddReportToken(request, session->getUserId()))
      {
         ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute report %ls (cannot issue authentication token for user [%u])",
                         GuidText(report).c_str(), session->getUserId());
         // The caller's message leaves this function with its own id on every path, because the
         // caller answers the client by that id.
         request->setId(clientRequestId);
         return LocalReply(clientRequestId, RCC_INVALID_USER_ID);
      }
      AddDataView(*link, request, report);
   }
   bool fileRequest = (request->getCode() == CMD_RS_FILE_REQUEST);
   // Registered before sending, because the first chunk can arrive on the receiver thread before
   // this thread gets any further.
   if (fileRequest)
      AddFileRequest(clientRequestId, linkRequestId, session->getId());

   bool sent = link->sendMessage(request);
   // Restored as soon as the message is sent; the wait uses the saved linkRequestId instead.
   request->setId(clientRequestId);
   OVCPMessage *reply = sent ? link->waitForReply(linkRequestId, FORWARD_TIMEOUT) : nullptr;
   if (reply == nullptr)
   {
      // No chunks will come for a request that never arrived or was lost.
      if (fileRequest)
         RemoveFileRequest(linkRequestId);
      return nullptr;
   }
   reply->setId(clientRequestId);
   return reply;
}

// Returns the reporting server's own result code when it answers, RCC_TIMEOUT when either reply is
// late, and RCC_COMM_FAILURE when there is no link or a send fails.
uint32_t UploadReportDefinition(const wchar_t *filePath, const wchar_t *definitionName)
{
   std::shared_ptr<RSConnector> link = ConnectedReportingServer();
   if (link == nullptr)
      return RCC_COMM_FAILURE;
   OVCPMessage request(CMD_RS_UPLOAD_REPORT_DEFINITION, link->newRequestId());
   if (definitionName != nullptr)
      request.setField(VID_FILE_NAME, definitionName);
   if (!link->sendMessage(&request))
      return RCC_COMM_FAILURE;
   // The first reply only says whether the server will take the file. Streaming starts after its
   // success, under the same request id.
   std::unique_ptr<OVCPMessage> reply(link->waitForReply(request.getId(), UPLOAD_ANNOUNCE_TIMEOUT));
   if (reply == nullptr)
      return RCC_TIMEOUT;
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (!link->sendFile(request.getId(), filePath))
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 4, L"Failed to stream file %ls to reporting server", filePath);
      return RCC_COMM_FAILURE;
   }
   // The second reply tells how the deployment of the streamed file went; reset frees the first
   // one.
   reply.reset(link->waitForReply(request.getId(), UPLOAD_RESULT_TIMEOUT));
   return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : RCC_TIMEOUT;
}

void ExecuteScheduledReport(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   const wchar_t *report = (parameters->m_comments != nullptr) ? parameters->m_comments : L"";
   std::shared_ptr<RSConnector> link = ConnectedReportingServer();
   if (link == nullptr)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute scheduled report \"%ls\" (no connection with reporting server)", report);
      return;
   }
   OVCPMessage request(CMD_RS_EXECUTE_REPORT, link->newRequestId());
   request.setField(VID_USER_ID, parameters->m_userId);
   if (parameters->m_persistentData != nullptr)
      request.setField(VID_REPORT_JOB_DEFINITION, parameters->m_persistentData);
   // A null id does not stop the run: the job definition is sent as it is, and the id serves only
   // the log and the data view question.
   uuid reportId = ScheduledReportId(parameters->m_persistentData);
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Preparing execution of report %ls (%ls)", GuidText(reportId).c_str(), report);
   if (!AddReportToken(&request, parameters->m_userId))
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute scheduled report \"%ls\" (cannot issue authentication token for user [%u])",
                      report, parameters->m_userId);
      return;
   }
   std::wstring view = AddDataView(*link, &request, reportId);
   if (!link->sendMessage(&request))
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 3, L"Cannot execute report \"%ls\" (communication failure)", report);
      // A request that was not sent has no reader for its view, so the view is dropped right away.
      // After a mere reply timeout the run may still be using it, so there it is left for
      // DropExpiredReportDataViews.
      if (!view.empty())
         DropDataView(view.c_str());
      return;
   }
   std::unique_ptr<OVCPMessage> reply(link->waitForReply(request.getId(), SCHEDULED_RUN_TIMEOUT));
   ReportScheduledRunResult(reply.get(), report);
}
