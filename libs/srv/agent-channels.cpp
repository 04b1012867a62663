// TCP proxy and SSH channels that an agent relays for the server, and single
// SSH commands run through the agent.
#include "ovsrv-agent-connection.h"

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrlist.h>
#include <ovunicode.h>

// On success *channelId becomes the id the agent uses for the channel.
static uint32_t TakeChannelId(uint32_t rcc, OVCPMessage *reply, uint32_t *channelId)
{
   if (rcc == ERR_SUCCESS)
   {
      *channelId = reply->getFieldAsUInt32(VID_CHANNEL_ID);
      delete reply;
   }
   return rcc;
}

void SetSSHTargetFields(OVCPMessage *msg, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t sshKeyId)
{
   msg->setField(VID_IP_ADDRESS, address);
   msg->setField(VID_PORT, port);
   if (login != nullptr)
      msg->setField(VID_USER_NAME, login);
   if (password != nullptr)
      msg->setField(VID_PASSWORD, password);
   msg->setField(VID_SSH_KEY_ID, sshKeyId);
}

uint32_t AgentConnection::setupTcpProxy(const InetAddress &address, uint16_t port, uint32_t *channelId)
{
   OVCPMessage *request = createRequest(CMD_SETUP_TCP_PROXY);
   *channelId = request->getId();
   request->setField(VID_IP_ADDRESS, address);
   request->setField(VID_PORT, port);
   request->setField(VID_CHANNEL_ID, request->getId());
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(request, &reply, false);
   delete request;
   rcc = TakeChannelId(rcc, reply, channelId);
   return rcc;
}

uint32_t AgentConnection::closeTcpProxy(uint32_t channelId)
{
   OVCPMessage *request = createRequest(CMD_CLOSE_TCP_PROXY);
   request->setField(VID_CHANNEL_ID, channelId);
   uint32_t rcc = executeRequest(request, nullptr, false);
   delete request;
   return rcc;
}

uint32_t AgentConnection::openSSHChannel(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                                         uint32_t sshKeyId, const char *terminalType, int width, int height, SSHChannelDataHandler handler,
                                         uint32_t *channelId)
{
   if (!canCarryPassword(password, L"SSH channel"))
      return ERR_ENCRYPTION_REQUIRED;
   OVCPMessage *request = createRequest(CMD_OPEN_SSH_CHANNEL);
   uint32_t requestId = request->getId();
   *channelId = requestId;
   // Registered before the request goes out: the agent may send data as soon as the session is up.
   if (handler)
      setSSHChannelDataHandler(requestId, std::move(handler));

   SetSSHTargetFields(request, address, port, login, password, sshKeyId);
   request->setField(VID_CHANNEL_ID, requestId);
   request->setField(VID_WIDTH, static_cast<int32_t>(width));
   request->setField(VID_HEIGHT, static_cast<int32_t>(height));
   if ((terminalType != nullptr) && (*terminalType != 0))
      request->setFieldFromUtf8String(VID_TERMINAL_TYPE, terminalType);
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(request, &reply, false);
   delete request;
   rcc = TakeChannelId(rcc, reply, channelId);

   if (rcc != ERR_SUCCESS)
      removeSSHChannelDataHandler(requestId);
   return rcc;
}

void AgentConnection::setSSHChannelDataHandler(uint32_t channelId, SSHChannelDataHandler handler)
{
   m_sshChannelHandlersLock.writeLock();
   m_sshChannelHandlers.add(channelId, std::move(handler));
   m_sshChannelHandlersLock.unlock();
}

void AgentConnection::removeSSHChannelDataHandler(uint32_t channelId)
{
   m_sshChannelHandlersLock.writeLock();
   m_sshChannelHandlers.remove(channelId);
   m_sshChannelHandlersLock.unlock();
}

uint32_t AgentConnection::sendSSHChannelData(uint32_t channelId, const uint8_t *data, size_t size)
{
   OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_SSH_CHANNEL_DATA, channelId, 0, data, size);
   if (msg == nullptr)
      return ERR_CONNECTION_BROKEN;
   bool sent = sendRawMessage(msg);
   MemFree(msg);
   return sent ? ERR_SUCCESS : ERR_CONNECTION_BROKEN;
}

uint32_t AgentConnection::resizeSSHChannel(uint32_t channelId, int width, int height)
{
   OVCPMessage *request = createRequest(CMD_RESIZE_SSH_TERMINAL);
   request->setField(VID_CHANNEL_ID, channelId);
   request->setField(VID_WIDTH, static_cast<int32_t>(width));
   request->setField(VID_HEIGHT, static_cast<int32_t>(height));
   uint32_t rcc = executeRequest(request, nullptr, false);
   delete request;
   return rcc;
}

uint32_t AgentConnection::closeSSHChannel(uint32_t channelId)
{
   removeSSHChannelDataHandler(channelId);
   OVCPMessage *request = createRequest(CMD_CLOSE_SSH_CHANNEL);
   request->setField(VID_CHANNEL_ID, channelId);
   uint32_t rcc = executeRequest(request, nullptr, false);
   delete request;
   return rcc;
}

// Handlers run under the lock so that a channel being closed cannot lose
// its handler half-way through a call.
void AgentConnection::processSSHChannelData(uint32_t channelId, const void *data, size_t size, bool errorIndicator)
{
   SSHChannelDataHandler handler;
   if (size > 0)
   {
      m_sshChannelHandlersLock.readLock();
      handler = m_sshChannelHandlers.get(channelId);
      if (handler)
         handler(static_cast<const uint8_t *>(data), size, errorIndicator);
      m_sshChannelHandlersLock.unlock();
      if (!handler)
         debugPrintf(6, L"SSH channel data received for unknown channel %u", channelId);
   }
   else
   {
      m_sshChannelHandlersLock.writeLock();
      handler = m_sshChannelHandlers.get(channelId);
      m_sshChannelHandlers.remove(channelId);
      if (handler)
         handler(nullptr, 0, errorIndicator);
      m_sshChannelHandlersLock.unlock();
      if (!handler)
         debugPrintf(6, L"SSH channel close notification received for unknown channel %u", channelId);
   }
}

// Agents older than the SSH command request run the same through their
// "SSH.Command" action, whose output lines are the command's output.
static uint32_t ExecuteSSHCommandAction(AgentConnection *connection, const InetAddress &address, uint16_t port, const wchar_t *login,
                                        const wchar_t *password, uint32_t sshKeyId, const char *command, ByteStream *output)
{
   StringList args;
   args.add(address.toString());
   args.add(static_cast<uint32_t>(port));
   args.add((login != nullptr) ? login : L"");
   args.add((password != nullptr) ? password : L"");
   args.addPreallocated(WideStringFromUTF8String((command != nullptr) ? command : ""));
   args.add(sshKeyId);
   return connection->executeCommand(
      L"SSH.Command", args, true,
      [](ActionCallbackEvent event, const void *text, void *context) {
         if (event == ACE_DATA)
            static_cast<ByteStream *>(context)->write(text, strlen(static_cast<const char *>(text)));
      },
      output, true);
}

uint32_t AgentConnection::executeSSHCommand(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                                            uint32_t sshKeyId, const char *command, ByteStream *output)
{
   if (!m_connected)
      return ERR_NOT_CONNECTED;

   if (!canCarryPassword(password, L"SSH command"))
      return ERR_ENCRYPTION_REQUIRED;
   OVCPMessage *request = createRequest(CMD_EXECUTE_SSH_COMMAND);
   SetSSHTargetFields(request, address, port, login, password, sshKeyId);
   if (command != nullptr)
      request->setFieldFromUtf8String(VID_COMMAND, command);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(request, &reply, false);
   delete request;

   switch (rcc)
   {
      case ERR_SUCCESS:
      {
         size_t size = 0;
         const uint8_t *bytes = reply->getBinaryFieldPtr(VID_SSH_COMMAND_OUTPUT, &size);
         if (bytes != nullptr)
            output->write(bytes, size);
         delete reply;
         return ERR_SUCCESS;
      }
      case ERR_UNKNOWN_COMMAND:
         return ExecuteSSHCommandAction(this, address, port, login, password, sshKeyId, command, output);
      case ERR_REQUEST_TIMEOUT:
         debugPrintf(5, L"executeSSHCommand: request timeout");
         return rcc;
      case ERR_CONNECTION_BROKEN: // the request could not be sent
         return rcc;
      default:
         debugPrintf(5, L"executeSSHCommand: agent returned error %u (%ls)", rcc, AgentErrorCodeToText(rcc));
         return rcc;
   }
}
