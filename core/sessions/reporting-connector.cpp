// The reporting server connector: its thread, the link it keeps up, the
// configuration it sends after each new connection, and the messages the
// reporting server sends on its own.
#include "reporting-link.h"

#include "ovcore-kernel-localhost.h"
#include "ovcore-events-nc.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-relations.h"
#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"

#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovtypes.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <cstring>
#include <cwchar>
#include <mutex>

namespace
{
// Keeps one link to the reporting server in s_connector, which s_connectorLock guards. The
// connector thread fills that pointer, then wakes at intervals to probe the link and reconnect it
// when the probe fails; a new connection is followed at once by the configuration message. Request
// code takes its own reference through ConnectedReportingServer and uses the link without holding
// the lock. Incoming messages pass through onMessage, which leaves replies to the wait queue and
// handles file data, snapshot requests and notifications itself.
constexpr uint32_t REPORTING_SERVICE = 0;
constexpr uint32_t KEEPALIVE_INTERVAL = 15000;
constexpr size_t CHANNEL_NAME_SIZE = 64;

// Guards the pointer only; the connector's own connection state is read under its m_socketLock.
std::mutex s_connectorLock;
std::shared_ptr<RSConnector> s_connector;

// Returns a copy, so the caller's reference stays good when the pointer is swapped out or replaced
// a moment later.
std::shared_ptr<RSConnector> CurrentConnector()
{
   std::lock_guard<std::mutex> guard(s_connectorLock);
   return s_connector;
}

// A path missing from the configuration adds no field, so the receiver can tell "not set" from an
// empty value.
void SetOptionalField(OVCPMessage *msg, uint32_t fieldId, const Config &config, const wchar_t *path)
{
   const wchar_t *value = config.getValue(path);
   if (value != nullptr)
      msg->setField(fieldId, value);
}

// Each early return leaves the message without SMTP fields, and the caller still sends the rest of
// it. Without secrets just the password is held back; server, login and TLS mode still go.
void AddMailSettings(RSConnector &link, OVCPMessage *msg, bool withSecrets)
{
   wchar_t channel[CHANNEL_NAME_SIZE];
   if (!ConfigReadStr(L"DefaultNotificationChannel.SMTP.Text", channel, CHANNEL_NAME_SIZE, nullptr))
   {
      link.printMessage(L"Server configuration variable DefaultNotificationChannel.SMTP.Text is not set");
      return;
   }
   char *text = GetNotificationChannelConfiguration(channel);
   if (text == nullptr)
   {
      link.printMessage(L"Cannot get configuration of notification channel \"%ls\"", channel);
      return;
   }
   Config config;
   bool loaded = config.loadConfigFromMemory(text, strlen(text), L"SMTP", nullptr, true, false);
   // The text may hold the SMTP password, so it is wiped before it is freed, and before the parse
   // result is looked at, so that a failed parse is covered too. Unlike a plain memset ahead of a
   // free, explicit_bzero is not optimised away.
   explicit_bzero(text, strlen(text));
   MemFree(text);
   if (!loaded)
   {
      link.printMessage(L"Cannot parse configuration of notification channel \"%ls\"", channel);
      return;
   }
   const wchar_t *tlsMode = config.getValue(L"/SMTP/TLSMode", L"NONE");
   SetOptionalField(msg, VID_SMTP_SERVER, config, L"/SMTP/Server");
   // A configured port wins. Without one, mode "TLS" in any letter case gives 465, and any other
   // mode, the default "NONE" included, gives 25.
   msg->setField(VID_SMTP_PORT, config.getValueAsInt(L"/SMTP/Port", (wcscasecmp(tlsMode, L"TLS") == 0) ? 465 : 25));
   SetOptionalField(msg, VID_SMTP_FROM_NAME, config, L"/SMTP/FromName");
   SetOptionalField(msg, VID_SMTP_FROM_ADDRESS, config, L"/SMTP/FromAddr");
   SetOptionalField(msg, VID_SMTP_LOCAL_HOSTNAME, config, L"/SMTP/LocalHostName");
   SetOptionalField(msg, VID_SMTP_LOGIN, config, L"/SMTP/Login");
   if (withSecrets)
      SetOptionalField(msg, VID_SMTP_PASSWORD, config, L"/SMTP/Password");
   msg->setField(VID_SMTP_TLS_MODE, tlsMode);
}

// Runs after each new connection, because whether secrets may go depends on the address and
// encryption of the link as it is now. Withheld passwords are left out of the message, not sent as
// empty text.
void SendReportingServerConfiguration(RSConnector &link)
{
   OVCPMessage msg(CMD_CONFIGURE_REPORTING_SERVER, link.newRequestId());
   bool withSecrets = MaySendSecrets(link.address(), link.isEncrypted());
   if (!withSecrets)
      ovlog_write_tag(OVLOG_WARNING, REPORTING_DEBUG_TAG,
                      L"Reporting server is neither on this machine nor reached over an encrypted link: "
                      L"database and SMTP passwords are not sent to it");
   msg.setField(VID_DB_DRIVER, g_szDbDriver);
   msg.setField(VID_DB_SERVER, g_szDbServer);
   msg.setField(VID_DB_NAME, g_szDbName);
   msg.setField(VID_DB_LOGIN, g_szDbLogin);
   if (withSecrets)
      msg.setField(VID_DB_PASSWORD, g_szDbPassword);
   wchar_t jdbcProperties[256];
   ConfigReadStr(L"ReportingServer.JDBC.Properties", jdbcProperties, 256, L"");
   msg.setField(VID_JDBC_PROPERTIES, jdbcProperties);
   msg.setField(VID_RETENTION_TIME, static_cast<int32_t>(ConfigReadULong(L"ReportingServer.ResultsRetentionTime", 90)));
   AddMailSettings(link, &msg, withSecrets);
   link.sendMessage(&msg);
}

void ReplyToSnapshotRequest(RSConnector &link, const OVCPMessage &request)
{
   bool created = CreateObjectAccessSnapshot(request.getFieldAsUInt32(VID_USER_ID), request.getFieldAsInt32(VID_OBJECT_CLASS));
   // The reply carries the id the reporting server chose, not one from newRequestId, so that the
   // server can match it to its request.
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, created ? RCC_SUCCESS : RCC_DB_FAILURE);
   link.sendMessage(&reply);
}

// Host name and port are read, and the name resolved, once at thread start; later reconnects reuse
// that address.
void ReportingServerConnector()
{
   wchar_t hostName[256];
   ConfigReadStr(L"ReportingServer.Hostname", hostName, 256, L"127.0.0.1");
   auto port = static_cast<uint16_t>(ConfigReadInt(L"ReportingServer.Port", 4710));
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 1, L"Reporting Server connector started (%ls:%d)", hostName, port);
   {
      std::lock_guard<std::mutex> guard(s_connectorLock);
      s_connector = std::make_shared<RSConnector>(InetAddress::resolveHostName(hostName), port);
   }
   // The wait comes first, so the first connection attempt is made one interval after the start. A
   // failed attempt needs no handling here: the next round tries again.
   while (!SleepAndCheckForShutdownEx(KEEPALIVE_INTERVAL))
      KeepReportingServerConnection();
   DisconnectFromReportingServer();
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 1, L"Reporting Server connector stopped");
}
} // namespace

RSConnector::RSConnector(const InetAddress &address, uint16_t port) : DebugLogISC(address, port, REPORTING_DEBUG_TAG, 6) {}

// The receiver thread calls onMessage, so it ends before this class's part goes.
RSConnector::~RSConnector()
{
   disconnect();
   if (m_receiverThread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_receiverThread);
   // Marked invalid once joined, because a thread must not be joined twice.
   m_receiverThread = INVALID_THREAD_HANDLE;
}

// The answer can be out of date as soon as the lock is released, so callers still have to check
// the result of sendMessage.
bool RSConnector::isConnected()
{
   LockGuard guard(m_socketLock);
   return (m_flags & ISCF_IS_CONNECTED) != 0;
}

bool RSConnector::isEncrypted()
{
   LockGuard guard(m_socketLock);
   return m_encryptionContext != nullptr;
}

// Matches both the code and the request id, so several threads can wait on the one link without
// taking each other's replies.
OVCPMessage *RSConnector::waitForReply(uint32_t requestId, uint32_t timeout)
{
   return m_msgWaitQueue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, timeout);
}

bool RSConnector::onMessage(OVCPMessage *msg)
{
   // Replies are handed back unhandled, since waitForReply looks for this code in the wait queue.
   if (msg->getCode() == CMD_REQUEST_COMPLETED)
      return false;
   wchar_t codeName[256];
   printMessage(L"Processing message %ls", OVCPMessageCodeName(msg->getCode(), codeName));
   switch (msg->getCode())
   {
      case CMD_FILE_DATA:
      case CMD_ABORT_FILE_TRANSFER:
         ForwardFileDataToSession(msg);
         return true;
      case CMD_CREATE_OBJECT_ACCESS_SNAPSHOT:
         ReplyToSnapshotRequest(*this, *msg);
         return true;
      case CMD_RS_NOTIFY:
         NotifyClientSessions(*msg, static_cast<const wchar_t *>(nullptr));
         return true;
      default:
         return false;
   }
}

std::shared_ptr<RSConnector> ConnectedReportingServer()
{
   std::shared_ptr<RSConnector> link = CurrentConnector();
   return ((link != nullptr) && link->isConnected()) ? link : nullptr;
}

// An encrypted link is enough whatever the peer; an unencrypted one qualifies only when the peer
// address is loopback or belongs to this machine.
bool MaySendSecrets(const InetAddress &peer, bool encrypted)
{
   return encrypted || peer.isLoopback() || IsLocalAddress(peer);
}

// Puts a new connector in place even if one is connected; a request that still holds the old one
// keeps it alive. The connection attempt itself runs after the lock is released.
bool ConnectToReportingServer(const InetAddress &address, uint16_t port)
{
   {
      std::lock_guard<std::mutex> guard(s_connectorLock);
      s_connector = std::make_shared<RSConnector>(address, port);
   }
   return KeepReportingServerConnection();
}

// The configuration goes out only on the path that had to reconnect, so a changed setting reaches
// the reporting server with the next new connection, not with the next probe.
bool KeepReportingServerConnection()
{
   std::shared_ptr<RSConnector> link = CurrentConnector();
   if (link == nullptr)
      return false;
   if (link->nop() == ISC_ERR_SUCCESS)
      return true;
   if (link->connect(REPORTING_SERVICE, nullptr, false) != ISC_ERR_SUCCESS)
      return false;
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 2, L"Connection to Reporting Server restored");
   SendReportingServerConfiguration(*link);
   return true;
}

void DisconnectFromReportingServer()
{
   std::shared_ptr<RSConnector> link;
   {
      std::lock_guard<std::mutex> guard(s_connectorLock);
      // Emptying the pointer under the lock makes later callers see no connector, and
      // KeepReportingServerConnection then returns false instead of reconnecting.
      link.swap(s_connector);
   }
   // Requests still waiting hold their own reference; new ones fail fast.
   if (link != nullptr)
      link->disconnect();
}

void StartReportingServerConnector()
{
   ThreadCreate(ReportingServerConnector);
}
