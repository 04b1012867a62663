// A client session's construction and destruction, its audit writers and the
// hooks the other subsystems call, which a connected client's session serves
// and a test's session overrides.
#include "ovcore-sessions.h"

#include "agent-file-transfer.h"
#include "ovcore-comm-server-download.h"
#include "ovcore-dc-services-realtime-feeds.h"
#include "ovcore-security.h"
#include "ovcore-sessions-client-console.h"
#include "ovcore-sessions-login.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovthread.h>

ClientSession::ClientSession() : m_loginTime(time(nullptr)), m_realTimeFeeds(new RealTimeDciFeeds())
{
   GenerateRandomBytes(m_challenge, sizeof(m_challenge));
}

ClientSession::ClientSession(SOCKET s, const InetAddress &peer)
    : m_socket(s), m_clientAddress(peer), m_loginTime(time(nullptr)), m_realTimeFeeds(new RealTimeDciFeeds())
{
   // The peer's address serves as the workstation name that the audit writers below record.
   // wcslcpy takes the size in characters, hence the division, and cuts a longer text.
   wcslcpy(m_workstation, peer.toString().cstr(), sizeof(m_workstation) / sizeof(wchar_t));
   GenerateRandomBytes(m_challenge, sizeof(m_challenge));
}

// Work queued for the session may still be running after finalize (a post
// queued while it waited): it holds the session until it is done.
ClientSession::~ClientSession()
{
   releaseKeyExchangeWatch();
   if (m_pendingRequests.load() > 0)
   {
      debugPrintf(3, L"Pending requests after ClientSession::finalize() call, waiting for completion");
      // There is no time limit: each incPendingRequests must be paired with a decPendingRequests
      // on every path, or the destructor never returns.
      while (m_pendingRequests.load() > 0)
         ThreadSleepMs(100);
   }
   closeServerFileTransfers();
   // Gives back this session's place in the poller's usage count; a session without a poller holds
   // none.
   if (m_poller != nullptr)
      m_poller->usageCount.fetch_sub(1);
   delete m_receiver;
   if (m_socket != INVALID_SOCKET)
   {
      // The pending work has ended by now, so no queued send can still use the descriptor once it
      // is closed and its number may be given to another connection.
      shutdown(m_socket, SHUT_RDWR);
      closesocket(m_socket);
      debugPrintf(6, L"Socket closed");
   }
   // Both constructors allocate this object and the session owns it through a plain pointer, so it
   // is released here.
   delete m_realTimeFeeds;
   debugPrintf(5, L"Session object destroyed");
}

void ClientSession::writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args)
{
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   // The text is already expanded and goes in as an argument of %ls. Passed as the format itself,
   // a percent sign from a name or value in it would be expanded a second time.
   WriteAuditLog(subsystem, success, getUserId(), m_workstation, static_cast<uint32_t>(m_id), objectId, L"%ls", text.cstr());
}

void ClientSession::writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                             const wchar_t *format, va_list args)
{
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   // As in writeAuditLogV, the finished text is an argument and not the format; the JSON values
   // are handed on unchanged.
   WriteAuditLogWithJsonValues(subsystem, success, getUserId(), m_workstation, static_cast<uint32_t>(m_id), objectId, oldValue, newValue,
                               L"%ls", text.cstr());
}

void ClientSession::writeAuditLogWithTextValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                                 const wchar_t *newValue, char valueType, const wchar_t *format, va_list args)
{
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   // The old and new values travel beside the message text and are never run through its format,
   // so they may contain percent signs.
   WriteAuditLogWithValues(subsystem, success, getUserId(), m_workstation, static_cast<uint32_t>(m_id), objectId, oldValue, newValue,
                           valueType, L"%ls", text.cstr());
}

