// The two server commands: a get or get-config whose reply is cached as a
// document and queried with XPath (544), and a sequence of raw RPCs (543).
// A cached document is served only to requests of the same server with
// the same credentials as the one that fetched it.
#include "netconf.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrv-agent-errors.h>
#include <ovsubagent.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <map>

#define VID_CONNECTION_CHECK VID_AGENT_QUERY_TYPE

namespace
{
struct CachedDocument
{
   Mutex mutex;
   pugi::xml_document document;
   time_t timestamp = 0;
   time_t lastAccess = 0;

   uint32_t update(const char *reply, size_t length);
};

Mutex s_cacheMutex;
std::map<std::string, std::shared_ptr<CachedDocument>> s_cache;

std::string Hex(const uint8_t *bytes, size_t size)
{
   static const char digits[] = "0123456789abcdef";
   std::string text;
   for (size_t i = 0; i < size; i++)
   {
      text.push_back(digits[bytes[i] >> 4]);
      text.push_back(digits[bytes[i] & 15]);
   }
   return text;
}

std::string Sha1Hex(const char *text)
{
   uint8_t digest[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   EVP_Digest(text, strlen(text), digest, &size, EVP_sha1(), nullptr);
   return Hex(digest, size);
}

// What every NETCONF request names: the device, its login and credentials.
struct DeviceRequest
{
   InetAddress address;
   uint16_t port;
   wchar_t login[256];
   char password[256];
   std::shared_ptr<KeyPair> key;
   char addressText[64];

   DeviceRequest(const OVCPMessage &request, CommSession *session)
   {
      address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
      port = request.getFieldAsUInt16(VID_PORT);
      if (port == 0)
         port = 830;
      request.getFieldAsString(VID_USER_NAME, login, 256);
      request.getFieldAsUtf8String(VID_PASSWORD, password, 256);
      key = GetSshKey(session, request.getFieldAsUInt32(VID_SSH_KEY_ID));
      address.toStringA(addressText);
   }
   ~DeviceRequest() { memset(password, 0, sizeof(password)); }

   NETCONFSession *acquire() const { return AcquireSession(address, port, login, password, key.get()); }
};

uint32_t CachedDocument::update(const char *reply, size_t length)
{
   NETCONF_Response response;
   if (!response.parse(reply, length))
      return ERR_MALFORMED_RESPONSE;
   if (!response.isSuccess())
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"CachedDocument::update: device returned error (%ls)", response.getErrorText().cstr());
      return ERR_EXEC_FAILED;
   }
   pugi::xml_node data = response.getData();
   if (!data)
      return ERR_MALFORMED_RESPONSE;
   document.reset();
   pugi::xml_node root = document.append_child("data");
   for (pugi::xml_node child : data.children())
      root.append_copy(child);
   timestamp = time(nullptr);
   return ERR_SUCCESS;
}

std::shared_ptr<CachedDocument> FindOrCreateDocument(const std::string &key)
{
   s_cacheMutex.lock();
   std::shared_ptr<CachedDocument> &entry = s_cache[key];
   if (entry == nullptr)
      entry = std::make_shared<CachedDocument>();
   entry->lastAccess = time(nullptr);
   std::shared_ptr<CachedDocument> document = entry;
   s_cacheMutex.unlock();
   return document;
}

void EvaluateExpressions(const CachedDocument &document, const OVCPMessage &request, OVCPMessage *response)
{
   int count = ReadListCount(request, VID_NUM_PARAMETERS);
   uint32_t pairs = 0;
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < count; i++)
   {
      char expression[1024];
      if (request.getFieldAsUtf8String(VID_LIST_BASE + i, expression, sizeof(expression)) == nullptr)
         continue;
      String value = NETCONF_GetValueByXPath(document.document, expression);
      if (value.isEmpty())
         continue;
      response->setFieldFromUtf8String(fieldId++, expression);
      response->setField(fieldId++, value);
      pairs++;
   }
   response->setField(VID_NUM_PARAMETERS, pairs);
}

void CheckDeviceConnection(const DeviceRequest &device, OVCPMessage *response)
{
   NETCONFSession *session = device.acquire();
   if (session == nullptr)
   {
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_REMOTE_CONNECT_FAILED));
      return;
   }
   StringList capabilities;
   capabilities.addAll(session->capabilities());
   capabilities.fillMessage(response, VID_LIST_BASE, VID_NUM_ELEMENTS);
   response->setField(VID_SESSION_ID, session->deviceSessionId());
   response->setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
   ReleaseSession(session, false);
}

// The reply's result code; the document is untouched unless the refresh worked.
uint32_t RefreshDocument(CachedDocument &document, const DeviceRequest &device, const OVCPMessage &request, uint32_t timeout)
{
   NETCONFSession *session = device.acquire();
   if (session == nullptr)
      return ERR_REMOTE_CONNECT_FAILED;
   char filter[4096] = "";
   request.getFieldAsUtf8String(VID_FILTER, filter, sizeof(filter));
   int datastore = request.getFieldAsInt16(VID_NETCONF_DATASTORE) - 1;
   auto filterType = static_cast<NetconfFilterType>(request.getFieldAsInt16(VID_NETCONF_FILTER_TYPE));
   size_t length;
   char *reply = session->executeGetRequest(datastore, filterType, filter, timeout, &length);
   if (reply == nullptr)
   {
      ReleaseSession(session, true);
      return ERR_EXEC_FAILED;
   }
   uint32_t rcc = document.update(reply, length);
   MemFree(reply);
   ReleaseSession(session, false);
   return rcc;
}
} // namespace

void QueryNetconfDocument(OVCPMessage *request, OVCPMessage *response, CommSession *commSession)
{
   DeviceRequest device(*request, commSession);
   if (request->getFieldAsInt16(VID_CONNECTION_CHECK) == 1)
   {
      CheckDeviceConnection(device, response);
      return;
   }
   uint32_t timeout = request->getFieldAsUInt32(VID_TIMEOUT);
   if (timeout == 0)
      timeout = g_netconfSettings.requestTimeout;
   uint32_t retention = request->getFieldAsUInt32(VID_RETENTION_TIME);
   int16_t datastore = request->getFieldAsInt16(VID_NETCONF_DATASTORE);
   int16_t filterType = request->getFieldAsInt16(VID_NETCONF_FILTER_TYPE);
   if (datastore < 0 || datastore > 3 || filterType < 0 || filterType > 2)
   {
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_MALFORMED_COMMAND));
      return;
   }
   char filter[4096] = "";
   request->getFieldAsUtf8String(VID_FILTER, filter, sizeof(filter));

   // The credentials and the server belong to the key: a document fetched
   // with one password must not answer a request that gives another.
   char prefix[512];
   char *login = UTF8StringFromWideString(device.login);
   snprintf(prefix, sizeof(prefix), "%s:%u/%s/%d/%d/", device.addressText, device.port, login, datastore, filterType);
   MemFree(login);
   CredentialDigest credentials = DigestOfCredentials(device.password, device.key.get());
   std::string key = std::string(prefix) + Sha1Hex(filter) + "/" + Hex(credentials.data(), credentials.size()) + "/" +
                     std::to_string((commSession != nullptr) ? commSession->getServerId() : 0);

   std::shared_ptr<CachedDocument> document = FindOrCreateDocument(key);
   document->mutex.lock();
   uint32_t rcc = ERR_SUCCESS;
   time_t now = time(nullptr);
   if (now - document->timestamp < static_cast<time_t>(retention))
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"QueryNetconfDocument: using cached document \"%hs\" (timestamp %u)", key.c_str(),
                      static_cast<uint32_t>(document->timestamp));
   }
   else
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"QueryNetconfDocument: refreshing document \"%hs\"", key.c_str());
      rcc = RefreshDocument(*document, device, *request, timeout);
   }
   if (rcc == ERR_SUCCESS)
      EvaluateExpressions(*document, *request, response);
   response->setField(VID_RCC, rcc);
   document->mutex.unlock();
}

void ExecuteNETCONFRequest(OVCPMessage *request, OVCPMessage *response, CommSession *commSession)
{
   DeviceRequest device(*request, commSession);
   uint32_t timeout = request->getFieldAsUInt32(VID_TIMEOUT);
   if (timeout == 0)
      timeout = g_netconfSettings.requestTimeout;
   int32_t count = ReadListCount(*request, VID_NUM_ELEMENTS);
   if (count <= 0)
   {
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_MALFORMED_COMMAND));
      return;
   }
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: executing %d RPC(s) on %hs:%u", count, device.addressText, device.port);
   NETCONFSession *session = device.acquire();
   if (session == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: cannot establish NETCONF session with %hs:%u", device.addressText,
                      device.port);
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_REMOTE_CONNECT_FAILED));
      return;
   }

   bool retried = false;
   bool invalidate = false;
   uint32_t rcc = ERR_SUCCESS;
   int32_t replies = 0;
   for (int32_t i = 0; i < count; i++)
   {
      char *rpc = request->getFieldAsUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i));
      if (rpc == nullptr || rpc[0] == 0)
      {
         MemFree(rpc);
         ReleaseSession(session, i > 0);
         response->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(i));
         response->setField(VID_RCC, static_cast<uint32_t>(ERR_MALFORMED_COMMAND));
         return;
      }
      size_t length;
      char *reply = session->executeRpc(rpc, timeout, &length);
      MemFree(rpc);
      if (reply == nullptr)
      {
         // A pooled session the device has dropped fails before anything is
         // written; one retry on a fresh session recovers from that.
         if (i == 0 && !retried && !session->requestSent())
         {
            ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: cannot send RPC on pooled session %ls, retrying with new session",
                            session->name());
            ReleaseSession(session, true);
            retried = true;
            session = device.acquire();
            if (session == nullptr)
            {
               ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: cannot establish NETCONF session with %hs:%u",
                               device.addressText, device.port);
               response->setField(VID_RCC, static_cast<uint32_t>(ERR_REMOTE_CONNECT_FAILED));
               return;
            }
            i = -1;
            continue;
         }
         rcc = ERR_EXEC_FAILED;
         invalidate = true;
         break;
      }
      response->setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), reply);
      replies++;
      NETCONF_Response parsed;
      bool failed = parsed.parse(reply, length) && !parsed.isSuccess();
      MemFree(reply);
      if (failed)
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: RPC %d of %d on %hs:%u returned error, aborting sequence", i + 1,
                         count, device.addressText, device.port);
         invalidate = true;
         break;
      }
   }
   ReleaseSession(session, invalidate);
   response->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(replies));
   response->setField(VID_RCC, rcc);
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 5, L"ExecuteNETCONFRequest: %d of %d RPC(s) executed on %hs:%u", replies, count, device.addressText,
                   device.port);
}

void CleanDocumentCache()
{
   time_t now = time(nullptr);
   s_cacheMutex.lock();
   for (auto it = s_cache.begin(); it != s_cache.end();)
   {
      if (now - it->second->lastAccess >= static_cast<time_t>(g_netconfSettings.cacheExpirationTime))
      {
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 7, L"CleanDocumentCache: cache entry \"%hs\" removed", it->first.c_str());
         it = s_cache.erase(it);
      }
      else
         ++it;
   }
   s_cacheMutex.unlock();
}

void ClearDocumentCache()
{
   s_cacheMutex.lock();
   s_cache.clear();
   s_cacheMutex.unlock();
}
