// The one-time token registry of the WebSocket sessions and the upgrade
// that redeems a token.
#include "websocket-session-registry.h"

#include <ovlog.h>

#include <vector>

uuid WebSocketSessionRegistry::add(std::unique_ptr<WebSocketSession> session, time_t now)
{
   uuid token = uuid::generate();
   std::lock_guard<std::mutex> guard(m_lock);
   m_entries[token] = Entry{std::move(session), now};
   return token;
}

SessionTakeResult WebSocketSessionRegistry::take(const uuid &token, time_t now, std::unique_ptr<WebSocketSession> *session)
{
   Entry entry;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      auto it = m_entries.find(token);
      if (it == m_entries.end())
         return SessionTakeResult::NotFound;
      entry = std::move(it->second);
      m_entries.erase(it);
   }
   // Out of the lock: destroying a session closes what it holds open.
   if (now - entry.creationTime > CONNECTION_MAX_AGE)
      return SessionTakeResult::Expired;
   *session = std::move(entry.session);
   return SessionTakeResult::Taken;
}

int WebSocketSessionRegistry::removeExpired(time_t now)
{
   std::vector<std::unique_ptr<WebSocketSession>> expired;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto it = m_entries.begin(); it != m_entries.end();)
      {
         if (now - it->second.creationTime > m_cleanupMaxAge)
         {
            expired.push_back(std::move(it->second.session));
            it = m_entries.erase(it);
         }
         else
            it++;
      }
   }
   return static_cast<int>(expired.size());
}

size_t WebSocketSessionRegistry::size() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_entries.size();
}

void WebSocketSessionRegistry::connect(Context *context, SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   const wchar_t *text = context->getPlaceholderValue(L"token");
   const wchar_t *refusal = nullptr;
   std::unique_ptr<WebSocketSession> session;
   if ((text == nullptr) || (*text == 0))
      refusal = L"no token provided";
   else if (uuid token = uuid::parse(text); token.isNull())
      refusal = L"invalid token format";
   else if (SessionTakeResult result = take(token, WebSocketTokensNow(), &session); result == SessionTakeResult::NotFound)
      refusal = L"token not found";
   else if (result == SessionTakeResult::Expired)
      refusal = L"token expired";
   if (refusal != nullptr)
   {
      ovlog_debug_tag(m_debugTag, 4, L"%ls WebSocket connection rejected: %ls", m_kindName, refusal);
      RejectWebsocketConnection(socket, handle, 1008);
      return;
   }
   session.release()->attach(socket, handle);
}
