// The agent SMS driver: each message handed to a monitoring agent's "SMS.Send" action
// (recipient, then text) over an encrypted agent link opened for that message alone.
#include <ncd-library.h>
#include <ovconfig.h>
#include <ovcp-crypto.h>
#include <ovdirs.h>
#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-server-key.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <cstdio>
#include <cwchar>
#include <memory>

#define OVAGENT_DEBUG_TAG L"ncd.ovagent"

namespace
{
const NCConfigurationTemplate s_template = {false, true};
constexpr int ENCRYPTION_REQUIRED = 3;
constexpr int SERVER_KEY_BITS = 2048;
constexpr int RETRY_AFTER_SECONDS = 30;

std::wstring Wide(const char *utf8)
{
   wchar_t *text = WideStringFromUTF8String(utf8);
   std::wstring out(text);
   MemFree(text);
   return out;
}

class OVAgentDriver : public NCDriver
{
   wchar_t m_hostName[256];
   uint16_t m_port = 4700;
   uint32_t m_timeout = 30000;
   wchar_t m_secret[256];
   wchar_t m_keyFile[260];

 public:
   explicit OVAgentDriver(Config *config)
   {
      wcscpy(m_hostName, L"localhost");
      m_secret[0] = 0;
      wchar_t dataDirectory[MAX_PATH];
      GetOrvaneDirectory(ovDirData, dataDirectory, MAX_PATH);
      swprintf(m_keyFile, 260, L"%ls", ServerKeyFilePath(dataDirectory).cstr());
      int32_t timeoutSeconds = 30;
      OV_CFG_TEMPLATE rows[] = {{L"Hostname", CT_STRING, 256, 0, m_hostName, nullptr},
                                {L"Port", CT_WORD, 0, 0, &m_port, nullptr},
                                {L"Timeout", CT_LONG, 0, 0, &timeoutSeconds, nullptr},
                                {L"Secret", CT_STRING, 256, 0, m_secret, nullptr},
                                {L"KeyFile", CT_STRING, 260, 0, m_keyFile, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"OVAgent", rows);
      m_timeout = static_cast<uint32_t>((timeoutSeconds > 0) ? timeoutSeconds : 0) * 1000;
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int OVAgentDriver::send(const NCMessage &message)
{
   std::wstring recipient = Wide((message.recipient != nullptr) ? message.recipient : "");
   std::wstring text = Wide((message.body != nullptr) ? message.body : "");
   InetAddress address = InetAddress::resolveHostName(m_hostName);
   if (!address.isValid())
      return -1;
   EVP_PKEY *key = LoadOrCreateServerKey(m_keyFile, SERVER_KEY_BITS, ServerKeySaving::Discard, nullptr);
   if (key == nullptr)
   {
      ovlog_debug_tag(OVAGENT_DEBUG_TAG, 2, L"Cannot load server RSA key from \"%ls\" or generate new key", m_keyFile);
      printf("Cannot load server RSA key from \"%ls\" or generate new key\n", m_keyFile);
      return -1;
   }
   auto connection = std::make_shared<AgentConnection>(address, m_port, m_secret, true);
   connection->setCommandTimeout(m_timeout);
   connection->setEncryptionPolicy(ENCRYPTION_REQUIRED);
   uint32_t error = ERR_SUCCESS;
   bool connected = connection->connect(key, &error);
   RSAFree(key);
   if (!connected)
   {
      ovlog_debug_tag(OVAGENT_DEBUG_TAG, 2, L"%d: %ls", static_cast<int>(error), AgentErrorCodeToText(error));
      return -1;
   }
   StringList args;
   args.add(recipient.c_str());
   args.add(text.c_str());
   uint32_t code = connection->executeCommand(L"SMS.Send", args);
   ovlog_debug_tag(OVAGENT_DEBUG_TAG, 4, L"Agent action execution result: %d (%ls)", static_cast<int>(code), AgentErrorCodeToText(code));
   connection->disconnect();
   if (code == ERR_SUCCESS)
      return 0;
   if (code == ERR_NOT_CONNECTED || code == ERR_CONNECTION_BROKEN || code == ERR_REQUEST_TIMEOUT)
      return RETRY_AFTER_SECONDS;
   return -1;
}

NCDriver *CreateOVAgentDriver(Config *config)
{
   return new OVAgentDriver(config);
}
} // namespace

NCD_DEFINE_LIBRARY("OVAgent", &s_template, CreateOVAgentDriver)
