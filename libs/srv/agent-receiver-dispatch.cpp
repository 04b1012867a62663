// Where each message from the agent goes: replies to the waiting requester,
// file and channel data to their handlers, and what the agent sends on its
// own to the connection's hooks on the agent thread pool.
#include "agent-receiver.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <cinttypes>

namespace
{
// Messages of one kind from one agent run one at a time, in arrival order;
// different kinds run in parallel.
void HookTaskKey(wchar_t *key, size_t size, const wchar_t *prefix, const void *receiver)
{
   swprintf(key, size, L"%ls-%" PRIu64, prefix, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(receiver)));
}

OVCPMessage *CreateAgentRequestReply(const OVCPMessage &request, int version)
{
   return new OVCPMessage(CMD_REQUEST_COMPLETED, request.getId(), version);
}

void AnswerAgentRequest(AgentConnection *connection, OVCPMessage *reply)
{
   connection->sendMessage(reply);
   delete reply;
}
}

void AgentConnectionReceiver::dispatch(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg)
{
   bool verbose = ovlog_is_object_debug_enabled(L"agent.conn", m_debugId, 6);
   wchar_t codeName[64];
   if (msg->isBinary())
   {
      if (verbose)
         debugPrintf(6, L"Received raw message %ls (%u) from agent at %ls", OVCPMessageCodeName(msg->getCode(), codeName), msg->getId(),
                     connection->m_address.toString().cstr());
      dispatchRawMessage(connection, msg);
   }
   else if (msg->isControl())
   {
      if (verbose)
         debugPrintf(6, L"Received control message %ls from agent at %ls", OVCPMessageCodeName(msg->getCode(), codeName),
                     connection->m_address.toString().cstr());
      connection->m_messageQueue.put(msg);
   }
   else
   {
      if (verbose)
         debugPrintf(6, L"Received message %ls (%u) from agent at %ls", OVCPMessageCodeName(msg->getCode(), codeName), msg->getId(),
                     connection->m_address.toString().cstr());
      dispatchFieldMessage(connection, msg);
   }
}

void AgentConnectionReceiver::dispatchRawMessage(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg)
{
   switch (msg->getCode())
   {
      case CMD_FILE_DATA:
      case CMD_ABORT_FILE_TRANSFER:
      {
         connection->m_mutex.lock();
         bool current = (connection->m_downloadRequestId != 0) && (connection->m_downloadRequestId == msg->getId());
         connection->m_mutex.unlock();
         if (!current)
         {
            delete msg;
            break;
         }
         void (*handler)(AgentConnection *, OVCPMessage *);
         if (msg->getCode() == CMD_FILE_DATA)
            handler = [](AgentConnection *c, OVCPMessage *m) { c->processFileData(m); };
         else
            handler = [](AgentConnection *c, OVCPMessage *m) { c->processFileTransferAbort(m); };
         if (g_agentConnectionThreadPool != nullptr)
         {
            wchar_t key[64];
            swprintf(key, countof(key), L"FileTransfer_%p", this);
            ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, key, [connection, msg, handler] { handler(connection.get(), msg); });
         }
         else
         {
            handler(connection.get(), msg);
         }
         break;
      }
      case CMD_TCP_PROXY_DATA:
         connection->processTcpProxyData(msg->getId(), msg->getBinaryData(), msg->getBinaryDataSize(), false);
         delete msg;
         break;
      case CMD_SSH_CHANNEL_DATA:
         connection->processSSHChannelData(msg->getId(), msg->getBinaryData(), msg->getBinaryDataSize(), false);
         delete msg;
         break;
      default:
         delete msg;
         break;
   }
}

void AgentConnectionReceiver::runHook(const std::shared_ptr<AgentConnection> &connection, const wchar_t *keyPrefix, OVCPMessage *msg,
                                      void (*hook)(AgentConnection *, OVCPMessage *))
{
   if (g_agentConnectionThreadPool == nullptr)
   {
      delete msg;
      return;
   }
   wchar_t key[32];
   HookTaskKey(key, countof(key), keyPrefix, this);
   ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, key,
                               [connection, msg, hook]
                               {
                                  hook(connection.get(), msg);
                                  delete msg;
                               });
}

// The reply leaves with the connection's version, so an old agent gets UCS-2 texts.
static void AnswerAgentDataRequest(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *request,
                                   void (*fill)(AgentConnection *, OVCPMessage *, OVCPMessage *))
{
   OVCPMessage *reply = CreateAgentRequestReply(*request, connection->getProtocolVersion());
   fill(connection.get(), request, reply);
   AnswerAgentRequest(connection.get(), reply);
   delete request;
}

// Bulk processing is exclusive per connection: a second bulk message while
// one runs is told to come back later.
void AgentConnectionReceiver::fillCollectedDataReply(AgentConnection *connection, OVCPMessage *request, OVCPMessage *reply)
{
   uint32_t rcc;
   if (request->getFieldAsBoolean(VID_BULK_RECONCILIATION))
   {
      if (connection->m_bulkDataInProgress++ == 0)
         rcc = connection->processBulkCollectedData(request, reply);
      else
         rcc = ERR_RESOURCE_BUSY;
      connection->m_bulkDataInProgress--;
   }
   else
   {
      rcc = connection->processCollectedData(request);
   }
   reply->setField(VID_RCC, rcc);
}

void AgentConnectionReceiver::dispatchFieldMessage(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg)
{
   switch (msg->getCode())
   {
      case CMD_KEEPALIVE:
      {
         auto reply = new OVCPMessage(CMD_REQUEST_COMPLETED, msg->getId(), OVCP_VERSION);
         if (g_agentConnectionThreadPool != nullptr)
            connection->postMessage(reply);
         else
            AnswerAgentRequest(connection.get(), reply);
         delete msg;
         break;
      }
      case CMD_NOTIFY:
         runHook(connection, L"CN", msg, [](AgentConnection *c, OVCPMessage *m) { c->onNotify(m); });
         break;
      case CMD_TRAP:
         runHook(connection, L"CE", msg, [](AgentConnection *c, OVCPMessage *m) { c->onTrap(m); });
         break;
      case CMD_SYSLOG_RECORDS:
         runHook(connection, L"CY", msg, [](AgentConnection *c, OVCPMessage *m) { c->onSyslogMessage(*m); });
         break;
      case CMD_PUSH_DCI_DATA:
         runHook(connection, L"CP", msg, [](AgentConnection *c, OVCPMessage *m) { c->onDataPush(m); });
         break;
      case CMD_WINDOWS_EVENT:
         runHook(connection, L"CW", msg, [](AgentConnection *c, OVCPMessage *m) { c->onWindowsEvent(*m); });
         break;
      case CMD_SNMP_TRAP:
         runHook(connection, L"CT", msg, [](AgentConnection *c, OVCPMessage *m) { c->onSnmpTrap(m); });
         break;
      case CMD_FILE_MONITORING:
         runHook(connection, L"CF", msg, [](AgentConnection *c, OVCPMessage *m) { c->onFileMonitoringData(m); });
         break;
      case CMD_DCI_DATA:
      case CMD_REQUEST_SSH_KEYS:
      {
         if (g_agentConnectionThreadPool == nullptr)
         {
            // Refused rather than dropped, so the agent is not left waiting.
            OVCPMessage *reply = CreateAgentRequestReply(*msg, connection->getProtocolVersion());
            reply->setField(VID_RCC, static_cast<uint32_t>(ERR_INTERNAL_ERROR));
            AnswerAgentRequest(connection.get(), reply);
            delete msg;
            break;
         }
         auto fill = (msg->getCode() == CMD_DCI_DATA)
                        ? fillCollectedDataReply
                        : [](AgentConnection *c, OVCPMessage *request, OVCPMessage *reply) { c->getSshKeys(request, reply); };
         ThreadPoolExecute(g_agentConnectionThreadPool, [connection, msg, fill] { AnswerAgentDataRequest(connection, msg, fill); });
         break;
      }
      case CMD_CLOSE_TCP_PROXY:
         connection->processTcpProxyData(msg->getFieldAsUInt32(VID_CHANNEL_ID), nullptr, 0, msg->getFieldAsBoolean(VID_ERROR_INDICATOR));
         delete msg;
         break;
      case CMD_CLOSE_SSH_CHANNEL:
         connection->processSSHChannelData(msg->getFieldAsUInt32(VID_CHANNEL_ID), nullptr, 0, msg->getFieldAsBoolean(VID_ERROR_INDICATOR));
         delete msg;
         break;
      case CMD_REQUEST_COMPLETED:
      case CMD_SESSION_KEY:
         connection->m_messageQueue.put(msg);
         break;
      default:
         if (connection->processCustomMessage(msg))
            delete msg;
         else
            connection->m_messageQueue.put(msg);
         break;
   }
}
