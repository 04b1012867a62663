// The connector's link to the reporting server as the other reporting files
// use it: the one connection, its request ids, the replies awaited on it,
// and the pieces of a report run (token, data view, file requests) that
// forwarded and scheduled runs share.
//
// Thread-safety: any thread; the link is held by shared reference, so a
// request still waiting when the connector stops keeps it alive.
#pragma once

#include <ovinetaddr.h>
#include <ovsrv-isc.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <string>

class OVCPMessage;
typedef int32_t session_id_t;

#define REPORTING_DEBUG_TAG L"reporting"

class RSConnector : public DebugLogISC
{
 public:
   RSConnector(const InetAddress &address, uint16_t port);
   ~RSConnector() override;

   bool onMessage(OVCPMessage *msg) override;

   bool isConnected();
   // Whether the channel carries the peer's session key.
   bool isEncrypted();
   const InetAddress &address() const { return m_addr; }
   uint32_t newRequestId() { return ++m_requestId; }
   // Null when none came in time; the caller deletes it.
   OVCPMessage *waitForReply(uint32_t requestId, uint32_t timeout);
};

// Null while the connector does not run or is not connected.
std::shared_ptr<RSConnector> ConnectedReportingServer();

// Puts the user's service token into VID_AUTH_TOKEN; false when none can
// be issued.
bool AddReportToken(OVCPMessage *request, uint32_t userId);
// Whether the report needs a data view; false when the question went
// unanswered.
bool IsDataViewRequired(RSConnector &link, const uuid &report);
// Creates a view of the history the user may read, named into the buffer
// (64 characters); false when there is nothing to show or the database
// refused.
bool PrepareDataView(uint32_t userId, wchar_t *name);
void DropDataView(const wchar_t *name);
// Adds VID_DATA_VIEW_NAME when the report needs a view and one was made;
// the view's name, or empty text.
std::wstring AddDataView(RSConnector &link, OVCPMessage *request, const uuid &report);

// A file request forwarded under linkRequestId for the session's request.
void AddFileRequest(uint32_t clientRequestId, uint32_t linkRequestId, session_id_t sessionId);
void RemoveFileRequest(uint32_t linkRequestId);
// A chunk or an abort, passed on to the session that asked for the file.
void ForwardFileDataToSession(OVCPMessage *msg);

// Decides what goes with the configuration: the database and mail
// passwords leave only on an encrypted link or to this machine.
bool MaySendSecrets(const InetAddress &peer, bool encrypted);
