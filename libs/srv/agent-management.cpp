// Requests that manage an agent rather than read its metrics: its
// configuration file, the delivery of its events and file updates, its
// environment, component tokens, screenshots and installed policies.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsignature.h>
#include <ovstrmap.h>
#include <ovuuid.h>

#include <cstring>
#include <ctime>

#define COMPONENT_TOKEN_SIZE           96
#define COMPONENT_TOKEN_NAME_SIZE      16
#define COMPONENT_TOKEN_EXPIRY_OFFSET  16
#define COMPONENT_TOKEN_ISSUED_OFFSET  24
#define COMPONENT_TOKEN_SIGNED_SIZE    64

static_assert(COMPONENT_TOKEN_SIGNED_SIZE + MESSAGE_SIGNATURE_SIZE == COMPONENT_TOKEN_SIZE);

// A text without control characters other than tab and line ends: the
// configuration file goes to editors and logs as it is.
static char *ConfigTextFromBytes(const uint8_t *data, size_t size)
{
   char *text = static_cast<char *>(MemAlloc(size + 1));
   for (size_t i = 0; i < size; i++)
   {
      uint8_t c = data[i];
      text[i] = ((c < 0x20) && (c != '\t') && (c != '\n') && (c != '\r')) ? ' ' : static_cast<char>(c);
   }
   text[size] = 0;
   return text;
}

uint32_t AgentConnection::readConfigFile(char **content)
{
   *content = nullptr;
   OVCPMessage *msg = createRequest(CMD_READ_AGENT_CONFIG_FILE);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply);
   delete msg;
   if (rcc == ERR_SUCCESS)
   {
      size_t size = 0;
      const uint8_t *data = reply->getBinaryFieldPtr(VID_CONFIG_FILE, &size);
      *content = ConfigTextFromBytes(data, (data != nullptr) ? size : 0);
      delete reply;
   }
   return rcc;
}

uint32_t AgentConnection::readEffectiveConfig(char **content)
{
   *content = nullptr;
   OVCPMessage *msg = createRequest(CMD_READ_EFFECTIVE_AGENT_CONFIG);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply);
   delete msg;
   if (rcc == ERR_SUCCESS)
   {
      *content = reply->getFieldAsUtf8String(VID_CONFIG_FILE);
      delete reply;
   }
   return rcc;
}

uint32_t AgentConnection::writeConfigFile(const char *content)
{
   OVCPMessage *msg = createRequest(CMD_WRITE_AGENT_CONFIG_FILE);
   msg->setField(VID_CONFIG_FILE, reinterpret_cast<const uint8_t *>(content), strlen(content));
   uint32_t rcc = executeRequest(msg);
   delete msg;
   return rcc;
}

uint32_t AgentConnection::enableTraps()
{
   OVCPMessage *msg = createRequest(CMD_ENABLE_AGENT_TRAPS);
   msg->setField(VID_TRAP_ACKNOWLEDGEMENT, static_cast<int16_t>(1));
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply, false);
   delete msg;
   if (rcc == ERR_SUCCESS)
   {
      m_trapAcknowledgement = reply->getFieldAsBoolean(VID_TRAP_ACKNOWLEDGEMENT);
      delete reply;
   }
   return rcc;
}

uint32_t AgentConnection::enableFileUpdates()
{
   OVCPMessage *msg = createRequest(CMD_ENABLE_FILE_UPDATES);
   uint32_t rcc = executeRequest(msg, nullptr, false);
   delete msg;
   if (rcc == ERR_SUCCESS)
      m_fileUpdateConnection = true;
   return rcc;
}

uint32_t AgentConnection::setEnvironmentVariables(const StringMap &variables)
{
   OVCPMessage *msg = createRequest(CMD_SET_ENVIRONMENT_VARIABLES);
   variables.fillMessage(msg, VID_LIST_BASE, VID_NUM_ELEMENTS);
   uint32_t rcc = executeRequest(msg, nullptr, false);
   delete msg;
   return rcc;
}

static void PutTime64BigEndian(uint8_t *target, time_t value)
{
   uint64_t v = static_cast<uint64_t>(value);
   for (int i = 7; i >= 0; i--, v >>= 8)
      target[i] = static_cast<uint8_t>(v);
}

// The key signs the token and never leaves this function: neither the
// message nor any log line carries it.
uint32_t AgentConnection::setComponentToken(const char *component, uint32_t expiration, const char *key)
{
   debugPrintf(5, L"Issuing component token (component=%hs, expiration=%u)", component, expiration);

   uint8_t token[COMPONENT_TOKEN_SIZE] = {};
   strncpy(reinterpret_cast<char *>(token), component, COMPONENT_TOKEN_NAME_SIZE - 1);
   time_t now = time(nullptr);
   PutTime64BigEndian(&token[COMPONENT_TOKEN_EXPIRY_OFFSET], now + expiration);
   PutTime64BigEndian(&token[COMPONENT_TOKEN_ISSUED_OFFSET], now);
   SignMessage(token, COMPONENT_TOKEN_SIGNED_SIZE, reinterpret_cast<const uint8_t *>(key), strlen(key), &token[COMPONENT_TOKEN_SIGNED_SIZE]);

   OVCPMessage *msg = createRequest(CMD_SET_COMPONENT_TOKEN);
   msg->setField(VID_TOKEN, token, sizeof(token));
   uint32_t rcc = executeRequest(msg, nullptr, false);
   delete msg;
   return rcc;
}

uint32_t AgentConnection::takeScreenshot(const wchar_t *sessionName, uint8_t **data, size_t *size)
{
   *data = nullptr;
   *size = 0;
   OVCPMessage *msg = createRequest(CMD_GET_SCREENSHOT);
   msg->setField(VID_NAME, sessionName);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply, false);
   delete msg;
   if (rcc == ERR_SUCCESS)
   {
      const uint8_t *image = reply->getBinaryFieldPtr(VID_FILE_DATA, size);
      if (image != nullptr)
         *data = static_cast<uint8_t *>(MemCopyBlock(image, *size));
      else
         *size = 0;
      delete reply;
   }
   return rcc;
}

uint32_t AgentConnection::getPolicyInventory(AgentPolicyInfo **inventory)
{
   *inventory = nullptr;
   OVCPMessage *msg = createRequest(CMD_GET_POLICY_INVENTORY);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(msg, &reply, false);
   delete msg;
   if (rcc == ERR_SUCCESS)
   {
      *inventory = new AgentPolicyInfo(reply);
      delete reply;
   }
   return rcc;
}

uint32_t AgentConnection::uninstallPolicy(const uuid &guid)
{
   OVCPMessage *msg = createRequest(CMD_UNINSTALL_AGENT_POLICY);
   msg->setField(VID_GUID, guid);
   uint32_t rcc = executeRequest(msg, nullptr, false);
   delete msg;
   return rcc;
}
