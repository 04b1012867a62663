// A client session's construction and destruction, its audit writers and the
// hooks the other subsystems call, which a connected client's session serves
// and a test's session overrides.
#include "ovcore-sessions.h"

#include "ovcore-security.h"

#include <ovcp-receiver.h>
#include <ovstring.h>
#include <ovtext.h>

ClientSession::ClientSession() : m_loginTime(time(nullptr)) {}

ClientSession::ClientSession(SOCKET s, const InetAddress &peer) : m_socket(s), m_clientAddress(peer), m_loginTime(time(nullptr))
{
   wcslcpy(m_workstation, peer.toString().cstr(), sizeof(m_workstation) / sizeof(wchar_t));
}

ClientSession::~ClientSession()
{
   delete m_receiver;
   if (m_socket != INVALID_SOCKET)
   {
      shutdown(m_socket, SHUT_RDWR);
      closesocket(m_socket);
   }
}

void ClientSession::writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args)
{
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   WriteAuditLog(subsystem, success, getUserId(), m_workstation, static_cast<uint32_t>(m_id), objectId, L"%ls", text.cstr());
}

void ClientSession::writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                             const wchar_t *format, va_list args)
{
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   WriteAuditLogWithJsonValues(subsystem, success, getUserId(), m_workstation, static_cast<uint32_t>(m_id), objectId, oldValue, newValue,
                               L"%ls", text.cstr());
}

bool ClientSession::sendMessage(const OVCPMessage &)
{
   return false;
}

void ClientSession::onObjectChange(const std::shared_ptr<NetObj> &, bool) {}

void ClientSession::onObjectAccessLost(uint32_t) {}

void ClientSession::sendPollerMsg(uint32_t, const wchar_t *) {}

void ClientSession::onDCIStatusChange(uint32_t, uint32_t, int) {}

void ClientSession::onDCIUpdate(uint32_t, const DCObject &) {}

void ClientSession::onDCIDelete(uint32_t, uint32_t) {}

void ClientSession::onThresholdChange(uint32_t, uint32_t, uint32_t, const wchar_t *, bool) {}

void ClientSession::onNewEvent(Event *) {}

void ClientSession::onActionDBUpdate(uint32_t, const Action &) {}

void ClientSession::onSyslogMessage(const SyslogMessage &) {}

void ClientSession::onAlarmUpdate(uint32_t, const Alarm &) {}

void ClientSession::onTcpProxyData(AgentConnectionEx *, uint32_t, const void *, size_t, bool) {}

void ClientSession::onTcpProxyAgentDisconnect(AgentConnectionEx *) {}
