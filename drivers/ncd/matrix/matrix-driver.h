// The Matrix driver: "m.text" room messages sent with an access token, room
// aliases resolved through the room directory and cached for a while, and a
// transaction counter kept in the channel's storage so that the IDs of its
// messages stay unique across restarts.
//
// The counter and the alias cache each have a lock; requests use handles of
// their own.
#pragma once

#include "ncd-http.h"

#include <ovsrv-nc.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#define MATRIX_DEBUG_TAG L"ncd.matrix"

class MatrixDriver : public NCDriver
{
 public:
   static MatrixDriver *create(Config *config, NCDriverStorageManager *storage);

   int send(const NCMessage &message) override;
   bool checkHealth() override;

 private:
   struct CachedRoom
   {
      std::string roomId;
      time_t cached;
   };

   // The parsed answer whatever its status; null when none came, through
   // any route.
   json_t *sendRequest(const char *method, const std::string &url, json_t *body) const;
   // The room ID of an alias ('#'), from the cache while it is young enough;
   // any other recipient is the room ID itself. False when it does not resolve.
   bool resolveRoom(const char *recipient, std::string *roomId);
   int64_t nextTransactionId();

   std::string m_serverUrl;
   std::string m_token;
   bool m_htmlFormatting = false;
   int32_t m_aliasCacheTTL = 3600;
   StructArray<ProxyInfo> m_proxies;
   NCDriverStorageManager *m_storage = nullptr;

   std::mutex m_counterLock;
   int64_t m_transactionId = 0;
   std::mutex m_cacheLock;
   std::map<std::string, CachedRoom> m_aliases;
};
