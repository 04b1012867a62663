// The one-time tokens of the WebSocket sessions: an authenticated request
// creates a session and enters it here under a random token; the client's
// upgrade takes it out again (a token is good for one connection), and a
// periodic clean-up destroys the sessions whose token was never used.
//
// Thread-safe: one mutex per registry, never held while a session is
// attached or destroyed. The registry owns a session until it is taken out;
// an attached session owns itself (its reader thread ends it).
#pragma once

#include <ovcore-sessions-webapi.h>

#include <ovuuid.h>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>

// What the upgrade handler needs of a session of any kind.
class WebSocketSession
{
 public:
   virtual ~WebSocketSession() = default;
   // Takes over the upgraded connection and, from then on, the session's
   // own lifetime.
   virtual void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) = 0;
};

enum class SessionTakeResult
{
   Taken,
   NotFound,
   // Found but older than the connection limit; it is destroyed.
   Expired
};

class WebSocketSessionRegistry
{
 public:
   // A client connects within CONNECTION_MAX_AGE seconds of the token's
   // creation; the clean-up keeps a session up to cleanupMaxAge seconds.
   static constexpr time_t CONNECTION_MAX_AGE = 30;

   WebSocketSessionRegistry(const wchar_t *debugTag, const wchar_t *kindName, time_t cleanupMaxAge)
       : m_debugTag(debugTag), m_kindName(kindName), m_cleanupMaxAge(cleanupMaxAge)
   {
   }
   WebSocketSessionRegistry(const WebSocketSessionRegistry &) = delete;
   WebSocketSessionRegistry &operator=(const WebSocketSessionRegistry &) = delete;

   // Enters the session, created at now, under a new random token.
   uuid add(std::unique_ptr<WebSocketSession> session, time_t now);
   SessionTakeResult take(const uuid &token, time_t now, std::unique_ptr<WebSocketSession> *session);
   // Destroys the sessions older than the clean-up age; their number.
   int removeExpired(time_t now);
   size_t size() const;

   // The upgrade of this kind's WebSocket route: the token of the path's
   // ":token" placeholder admits its session, anything else is closed with
   // status 1008.
   void connect(Context *context, SOCKET socket, MHD_UpgradeResponseHandle *handle);

   const wchar_t *debugTag() const { return m_debugTag; }
   const wchar_t *kindName() const { return m_kindName; }

 private:
   struct Entry
   {
      std::unique_ptr<WebSocketSession> session;
      time_t creationTime;
   };

   const wchar_t *m_debugTag;
   const wchar_t *m_kindName;
   const time_t m_cleanupMaxAge;
   mutable std::mutex m_lock;
   std::map<uuid, Entry> m_entries;
};
