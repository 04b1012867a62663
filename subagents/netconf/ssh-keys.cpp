// SSH key pairs asked from the server (command 427) by key id, cached per
// server for five minutes; a stale pair serves while the server cannot be
// reached.
#include "netconf.h"

#include <ovagent-subagent-host.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrv-agent-errors.h>
#include <ovsubagent.h>

#include <map>

namespace
{
struct CachedKey
{
   std::shared_ptr<KeyPair> key;
   time_t expiry;
};

Mutex s_keyCacheMutex;
std::map<std::string, CachedKey> s_keyCache;

const time_t KEY_LIFETIME = 300;
const time_t STALE_KEY_RETRY = 60;
const uint32_t KEY_REQUEST_TIMEOUT = 5000; // ms

std::unique_ptr<OVCPMessage> RequestSshKey(CommSession *session, uint32_t keyId)
{
   OVCPMessage request(CMD_REQUEST_SSH_KEYS, session->generateRequestId(), session->getProtocolVersion());
   request.setField(VID_SSH_KEY_ID, keyId);
   if (session->sendMessage(&request))
      return std::unique_ptr<OVCPMessage>(session->waitForMessage(CMD_REQUEST_COMPLETED, request.getId(), KEY_REQUEST_TIMEOUT));
   uint64_t serverId = session->getServerId();
   if (serverId == 0)
      return nullptr;
   std::shared_ptr<CommSession> other = AgentFindServerSession(serverId);
   if (other == nullptr || other.get() == session)
      return nullptr;
   OVCPMessage retry(CMD_REQUEST_SSH_KEYS, other->generateRequestId(), other->getProtocolVersion());
   retry.setField(VID_SSH_KEY_ID, keyId);
   if (!other->sendMessage(&retry))
      return nullptr;
   return std::unique_ptr<OVCPMessage>(other->waitForMessage(CMD_REQUEST_COMPLETED, retry.getId(), KEY_REQUEST_TIMEOUT));
}

std::shared_ptr<KeyPair> KeyPairFromReply(const OVCPMessage &reply)
{
   auto key = std::make_shared<KeyPair>();
   char *privateKey = reply.getFieldAsUtf8String(VID_PRIVATE_KEY);
   char *publicKey = reply.getFieldAsUtf8String(VID_PUBLIC_KEY);
   key->privateKey = (privateKey != nullptr) ? privateKey : "";
   std::string publicText = (publicKey != nullptr) ? publicKey : "";
   MemFree(privateKey);
   MemFree(publicKey);
   size_t space = publicText.find(' ');
   if (space == std::string::npos)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 4, L"GetSshKey: public key has no type prefix, key authentication will not be attempted");
      return key;
   }
   key->publicKeyType = ssh_key_type_from_name(publicText.substr(0, space).c_str());
   size_t end = publicText.find(' ', space + 1);
   key->publicKeyData = publicText.substr(space + 1, (end == std::string::npos) ? std::string::npos : end - space - 1);
   return key;
}
} // namespace

std::shared_ptr<KeyPair> GetSshKey(CommSession *session, uint32_t keyId)
{
   if (keyId == 0 || session == nullptr)
      return nullptr;
   char cacheKey[64];
   snprintf(cacheKey, sizeof(cacheKey), "%016llX_%u", static_cast<unsigned long long>(session->getServerId()), keyId);

   std::shared_ptr<KeyPair> old;
   time_t now = time(nullptr);
   s_keyCacheMutex.lock();
   auto cached = s_keyCache.find(cacheKey);
   if (cached != s_keyCache.end())
   {
      old = cached->second.key;
      if (cached->second.expiry > now)
      {
         s_keyCacheMutex.unlock();
         return old;
      }
      cached->second.expiry = now + STALE_KEY_RETRY;
   }
   s_keyCacheMutex.unlock();

   ovlog_debug_tag(NETCONF_DEBUG_TAG, 9, L"GetSshKey(%u): request key from server", keyId);
   std::unique_ptr<OVCPMessage> reply = RequestSshKey(session, keyId);
   const wchar_t *fallback = (old != nullptr) ? L"using cached key" : L"key not available";
   if (reply == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 4, L"GetSshKey(%u): server is not reachable (%ls)", keyId, fallback);
      return old;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc == ERR_INVALID_SSH_KEY)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 4, L"GetSshKey(%u): key does not exist on server", keyId);
      s_keyCacheMutex.lock();
      s_keyCache.erase(cacheKey);
      s_keyCacheMutex.unlock();
      return nullptr;
   }
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 4, L"GetSshKey(%u): failed to load key (RCC = %u, %ls)", keyId, rcc, fallback);
      return old;
   }
   std::shared_ptr<KeyPair> key = KeyPairFromReply(*reply);
   s_keyCacheMutex.lock();
   s_keyCache[cacheKey] = { key, time(nullptr) + KEY_LIFETIME };
   s_keyCacheMutex.unlock();
   return key;
}

void ClearSshKeyCache()
{
   s_keyCacheMutex.lock();
   s_keyCache.clear();
   s_keyCacheMutex.unlock();
}
