// One NETCONF session over an SSH channel's "netconf" subsystem: connect,
// check the host key, authenticate, exchange hellos, then requests and
// replies matched by message id. Passwords are never written to the log.
#include "netconf.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace
{
std::atomic<uint32_t> s_nextSessionId{ 1 };

std::string Utf8Of(const wchar_t *text, size_t maxBytes)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result(utf8);
   MemFree(utf8);
   if (result.size() > maxBytes)
      result.resize(maxBytes);
   return result;
}

int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

CredentialDigest DigestOfCredentials(const char *password, const KeyPair *key)
{
   CredentialDigest digest{};
   EVP_MD_CTX *context = EVP_MD_CTX_new();
   EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
   // Lengths first, so that no split of the same bytes gives the same digest.
   uint64_t passwordLength = (password != nullptr) ? strlen(password) : 0;
   uint64_t keyLength = (key != nullptr) ? key->privateKey.size() : 0;
   EVP_DigestUpdate(context, &passwordLength, sizeof(passwordLength));
   EVP_DigestUpdate(context, password, passwordLength);
   EVP_DigestUpdate(context, &keyLength, sizeof(keyLength));
   if (key != nullptr)
      EVP_DigestUpdate(context, key->privateKey.data(), keyLength);
   EVP_DigestFinal_ex(context, digest.data(), nullptr);
   EVP_MD_CTX_free(context);
   return digest;
}

NETCONFSession::NETCONFSession(const InetAddress &address, uint16_t port)
    : m_id(s_nextSessionId++), m_address(address), m_port(port)
{
   char text[64];
   m_addressText = address.toStringA(text);
   wchar_t name[128];
   swprintf(name, 128, L"nobody@%hs:%u/%u", m_addressText.c_str(), m_port, m_id);
   m_name = name;
}

NETCONFSession::~NETCONFSession()
{
   disconnect();
}

const char *NETCONFSession::addressText() const
{
   return m_addressText.c_str();
}

bool NETCONFSession::isAlive() const
{
   return m_channel != nullptr && ssh_channel_is_open(m_channel) && !ssh_channel_is_eof(m_channel);
}

bool NETCONFSession::matches(const InetAddress &address, uint16_t port, const wchar_t *login, const CredentialDigest &digest) const
{
   return m_address.equals(address) && m_port == port && m_login == login && m_digest == digest;
}

bool NETCONFSession::verifyHostKey()
{
   // Unknown, changed and unreadable keys alike are refused: a device is
   // trusted only once its key has been placed in the known hosts.
   enum ssh_known_hosts_e state = ssh_session_is_known_server(m_ssh);
   if (state == SSH_KNOWN_HOSTS_OK)
      return true;
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::connect: host key of %hs:%d not accepted (known hosts state %d)", addressText(),
                   m_port, static_cast<int>(state));
   return false;
}

bool NETCONFSession::connect(const wchar_t *login, const char *password, const KeyPair *key)
{
   if (m_ssh != nullptr)
      return false;
   m_ssh = ssh_new();
   std::string user = Utf8Of(login, 255);
   long timeoutUs = static_cast<long>(g_netconfSettings.connectTimeout) * 1000;
   unsigned int port = m_port;
   int processConfig = 0;
   ssh_options_set(m_ssh, SSH_OPTIONS_HOST, addressText());
   ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port);
   ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT_USEC, &timeoutUs);
   ssh_options_set(m_ssh, SSH_OPTIONS_USER, user.c_str());
   ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
   if (g_netconfSettings.knownHostsFile[0] != 0)
   {
      ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, g_netconfSettings.knownHostsFile);
      ssh_options_set(m_ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
   }

   bool success = false;
   if (ssh_connect(m_ssh) != SSH_OK)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::connect: connect to %hs:%d failed (%hs)", addressText(), m_port,
                      ssh_get_error(m_ssh));
   }
   else if (verifyHostKey() && authenticate(user.c_str(), password, key))
   {
      m_channel = ssh_channel_new(m_ssh);
      if (m_channel == nullptr)
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::connect: cannot create channel on %hs:%d", addressText(), m_port);
      else if (ssh_channel_open_session(m_channel) != SSH_OK)
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::connect: cannot open channel on %hs:%d (%hs)", addressText(), m_port,
                         ssh_get_error(m_ssh));
      else if (ssh_channel_request_subsystem(m_channel, "netconf") != SSH_OK)
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::connect: netconf subsystem request on %hs:%d failed (%hs)",
                         addressText(), m_port, ssh_get_error(m_ssh));
      else
         success = performHandshake();
   }
   if (!success)
   {
      disconnect();
      return false;
   }
   m_login = login;
   m_digest = DigestOfCredentials(password, key);
   wchar_t name[384];
   swprintf(name, 384, L"%ls@%hs:%u/%u", login, addressText(), m_port, m_id);
   m_name = name;
   m_lastActivity = time(nullptr);
   return true;
}

bool NETCONFSession::authenticate(const char *login, const char *password, const KeyPair *key)
{
   if (key != nullptr && !key->publicKeyData.empty())
   {
      ssh_key publicKey = nullptr, privateKey = nullptr;
      if (ssh_pki_import_pubkey_base64(key->publicKeyData.c_str(), key->publicKeyType, &publicKey) != SSH_OK)
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: SSH public key load for %hs:%d failed (%hs)", addressText(),
                         m_port, ssh_get_error(m_ssh));
      }
      else
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::authenticate: check if server accepts public key");
         if (ssh_userauth_try_publickey(m_ssh, nullptr, publicKey) != SSH_AUTH_SUCCESS)
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: public key for %hs rejected by %hs:%d (%hs)", login,
                            addressText(), m_port, ssh_get_error(m_ssh));
         else if (ssh_pki_import_privkey_base64(key->privateKey.c_str(), nullptr, nullptr, nullptr, &privateKey) != SSH_OK)
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: SSH private key load for %hs:%d failed (%hs)",
                            addressText(), m_port, ssh_get_error(m_ssh));
         else
         {
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::authenticate: try to login with private key");
            bool accepted = ssh_userauth_publickey(m_ssh, nullptr, privateKey) == SSH_AUTH_SUCCESS;
            ssh_key_free(privateKey);
            if (accepted)
            {
               ssh_key_free(publicKey);
               return true;
            }
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: login with key as %hs on %hs:%d failed (%hs)", login,
                            addressText(), m_port, ssh_get_error(m_ssh));
         }
         ssh_key_free(publicKey);
      }
   }

   std::string secret = (password != nullptr) ? std::string(password).substr(0, 255) : std::string();
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::authenticate: try to login with password");
   if (ssh_userauth_password(m_ssh, nullptr, secret.c_str()) == SSH_AUTH_SUCCESS)
      return true;
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: login with password as %hs on %hs:%d failed (%hs)", login,
                   addressText(), m_port, ssh_get_error(m_ssh));

   ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::authenticate: try keyboard-interactive auth");
   int rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
   while (rc == SSH_AUTH_INFO)
   {
      int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
      for (int i = 0; i < prompts; i++)
         ssh_userauth_kbdint_setanswer(m_ssh, static_cast<unsigned int>(i), secret.c_str());
      rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
   }
   if (rc == SSH_AUTH_SUCCESS)
      return true;
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::authenticate: keyboard-interactive auth as %hs on %hs:%d failed (%hs)", login,
                   addressText(), m_port, ssh_get_error(m_ssh));
   return false;
}

bool NETCONFSession::performHandshake()
{
   pugi::xml_document hello;
   NETCONF_BuildHelloMessage(hello, nullptr);
   if (!sendMessage(hello))
      return false;
   char *message = readMessage(g_netconfSettings.connectTimeout);
   if (message == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::performHandshake: no hello message from %hs:%d", addressText(), m_port);
      return false;
   }
   bool parsed = m_capabilities.parseHelloMessage(message, strlen(message), &m_deviceSessionId);
   MemFree(message);
   if (!parsed)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::performHandshake: invalid hello message from %hs:%d", addressText(), m_port);
      return false;
   }
   NetconfVersion version = m_capabilities.getProtocolVersion();
   m_decoder.setVersion(version);
   m_version = version;
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::performHandshake: session %u established with %hs:%d (version %ls, %d capabilities)",
                   m_deviceSessionId, addressText(), m_port, (version == NETCONF_VERSION_1_1) ? L"1.1" : L"1.0", m_capabilities.size());
   return true;
}

bool NETCONFSession::sendMessage(const pugi::xml_document &document)
{
   ByteStream out(8192);
   NETCONF_EncodeMessage(document, m_version, out);
   const uint8_t *data = out.buffer();
   size_t remaining = out.size();
   while (remaining > 0)
   {
      int written = ssh_channel_write(m_channel, data, static_cast<uint32_t>(remaining));
      if (written <= 0)
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::sendMessage: write to %hs:%d failed (%hs)", addressText(), m_port,
                         ssh_get_error(m_ssh));
         return false;
      }
      data += written;
      remaining -= static_cast<size_t>(written);
   }
   return true;
}

char *NETCONFSession::readMessage(uint32_t timeout)
{
   uint64_t size;
   if (char *message = m_decoder.readMessage(&size))
      return message;
   int64_t deadline = NowMs() + timeout;
   char buffer[16384];
   while (true)
   {
      int64_t remaining = deadline - NowMs();
      if (remaining <= 0)
         break;
      int bytes = ssh_channel_read_timeout(m_channel, buffer, sizeof(buffer), 0, static_cast<int>(remaining));
      if (bytes == 0 && !ssh_channel_is_eof(m_channel))
         continue;
      if (bytes < 1)
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::readMessage: read from %hs:%d failed (%hs)", addressText(), m_port,
                         ssh_get_error(m_ssh));
         return nullptr;
      }
      m_decoder.feed(buffer, static_cast<size_t>(bytes));
      if (m_decoder.hasError())
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::readMessage: framing error in stream from %hs:%d", addressText(), m_port);
         return nullptr;
      }
      if (char *message = m_decoder.readMessage(&size))
         return message;
   }
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::readMessage: timeout reading message from %hs:%d", addressText(), m_port);
   return nullptr;
}

char *NETCONFSession::transact(const pugi::xml_document &document, uint32_t messageId, uint32_t timeout, size_t *length)
{
   m_requestSent = false;
   if (!sendMessage(document))
      return nullptr;
   m_requestSent = true;
   int64_t deadline = NowMs() + timeout;
   while (true)
   {
      int64_t remaining = deadline - NowMs();
      if (remaining <= 0)
         break;
      char *message = readMessage(static_cast<uint32_t>(remaining));
      if (message == nullptr)
         return nullptr;
      size_t size = strlen(message);
      pugi::xml_document reply;
      if (!reply.load_buffer(message, size))
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::transact: malformed XML message from %hs:%d", addressText(), m_port);
         MemFree(message);
         return nullptr;
      }
      pugi::xml_node rpcReply = NETCONF_FindChildByLocalName(reply, "rpc-reply");
      if (!rpcReply)
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::transact: ignored non-reply message from %hs:%d", addressText(), m_port);
         MemFree(message);
         continue;
      }
      uint32_t id = rpcReply.attribute("message-id").as_uint(0);
      if (id == 0 || id == messageId)
      {
         m_lastActivity = time(nullptr);
         *length = size;
         return message;
      }
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"NETCONFSession::transact: ignored reply with unexpected message ID %u (expected %u)", id,
                      messageId);
      MemFree(message);
   }
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::transact: timeout waiting for reply from %hs:%d", addressText(), m_port);
   return nullptr;
}

// Builds the request with the next message id and runs it; caller names
// the operation in the log lines.
char *NETCONFSession::execute(const wchar_t *caller, const wchar_t *buildError,
                              const std::function<bool(pugi::xml_document &, uint32_t)> &build, uint32_t timeout, size_t *length)
{
   m_requestSent = false;
   if (!isAlive())
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::%ls: session %ls is not connected", caller, m_name.c_str());
      return nullptr;
   }
   uint32_t id = ++m_messageId;
   pugi::xml_document request;
   if (!build(request, id))
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONFSession::%ls: %ls", caller, buildError);
      return nullptr;
   }
   return transact(request, id, timeout, length);
}

char *NETCONFSession::executeRpc(const char *content, uint32_t timeout, size_t *length)
{
   return execute(L"executeRpc", L"invalid RPC content",
                  [content](pugi::xml_document &request, uint32_t id) { return NETCONF_BuildRpcRequest(request, id, content); }, timeout,
                  length);
}

char *NETCONFSession::executeGetRequest(int datastore, NetconfFilterType filterType, const char *filter, uint32_t timeout, size_t *length)
{
   return execute(
       L"executeGetRequest", L"invalid filter",
       [=](pugi::xml_document &request, uint32_t id)
       {
          return (datastore < 0) ? NETCONF_BuildGetRequest(request, id, filterType, filter)
                                 : NETCONF_BuildGetConfigRequest(request, id, static_cast<NetconfDatastore>(datastore), filterType, filter);
       },
       timeout, length);
}

void NETCONFSession::disconnect()
{
   if (m_channel != nullptr)
   {
      if (isAlive())
      {
         pugi::xml_document close;
         NETCONF_BuildCloseSessionRequest(close, ++m_messageId);
         sendMessage(close);
      }
      ssh_channel_close(m_channel);
      ssh_channel_free(m_channel);
      m_channel = nullptr;
   }
   if (m_ssh != nullptr)
   {
      ssh_disconnect(m_ssh);
      ssh_free(m_ssh);
      m_ssh = nullptr;
   }
}
