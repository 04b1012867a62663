// The Mattermost chat bot's reader thread: sessions on the server's event
// stream (connect, authenticate, read with a ping on silence), repeated with
// a back-off while the server cannot be reached, until the bot stops.
#include "mattermost-chatbot.h"

#include <ovcurl.h>
#include <ovlog.h>
#include <ovwebsocket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr uint32_t CONNECTED_RETRY_DELAY = 5000;
constexpr uint32_t FIRST_RETRY_DELAY = 5000;
constexpr uint32_t LONGEST_RETRY_DELAY = 300000;
constexpr uint32_t CONNECT_TIMEOUT = 10000;
constexpr uint32_t READ_TIMEOUT = 60000;

// The authentication challenge, the stream's first frame; wiped after use
// since it carries the token.
bool SendAuthenticationChallenge(WebSocketClient *client, const char *token)
{
   json_t *challenge = json_pack("{s:i, s:s, s:{s:s}}", "seq", 1, "action", "authentication_challenge", "data", "token", token);
   char *text = (challenge != nullptr) ? json_dumps(challenge, JSON_COMPACT) : nullptr;
   json_decref(challenge);
   if (text == nullptr)
      return false;
   bool sent = client->sendText(text);
   memset(text, 0, strlen(text));
   free(text);
   return sent;
}
} // namespace

bool MattermostChatBot::setMessageSink(ChatBotMessageSink *sink)
{
   stop();
   m_sink = sink;
   m_stop = false;
   m_wakeup.reset();
   m_thread = std::thread(&MattermostChatBot::readerThread, this);
   return true;
}

void MattermostChatBot::stop()
{
   if (!m_thread.joinable())
      return;
   m_stop = true;
   m_wakeup.set();
   {
      std::lock_guard<std::mutex> guard(m_clientLock);
      if (m_client != nullptr)
      {
         m_client->sendClose(WS_CLOSE_GOING_AWAY);
         m_client->disconnect();
      }
   }
   m_thread.join();
   m_sink = nullptr;
}

bool MattermostChatBot::waitBeforeReconnect(uint32_t milliseconds)
{
   return m_reconnectWait ? m_reconnectWait(milliseconds) : m_wakeup.wait(milliseconds);
}

void MattermostChatBot::readerThread()
{
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Mattermost chat bot reader thread started");
   uint32_t retryDelay = FIRST_RETRY_DELAY;
   while (!m_stop)
   {
      bool connected = runSession();
      if (m_stop)
         break;
      uint32_t delay = connected ? CONNECTED_RETRY_DELAY : retryDelay;
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Next connection attempt in %u seconds", delay / 1000);
      if (waitBeforeReconnect(delay))
         break;
      retryDelay = connected ? FIRST_RETRY_DELAY : std::min(retryDelay * 2, LONGEST_RETRY_DELAY);
   }
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Mattermost chat bot reader thread stopped");
}

void MattermostChatBot::publishClient(WebSocketClient *client)
{
   std::lock_guard<std::mutex> guard(m_clientLock);
   m_client = client;
}

bool MattermostChatBot::runSession()
{
   if (botUserId().empty())
      return false;
   std::string url = std::string(m_server.url) + "api/v4/websocket";
   // The CA file a test gave its HTTP requests serves its stream too.
   std::string caFile = GetLibCURLTestRoutes().caFile;
   auto client = std::make_unique<WebSocketClient>(url.c_str(), caFile.empty() ? nullptr : caFile.c_str());
   std::string authorization = std::string("Bearer ") + m_server.token;
   client->addHeader("Authorization", authorization.c_str());
   std::fill(authorization.begin(), authorization.end(), 0);
   publishClient(client.get());
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Connecting to %hs", url.c_str());
   if (m_stop || !client->connect(CONNECT_TIMEOUT))
   {
      if (!m_stop)
         ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"WebSocket connection failed (%ls)", client->errorText());
      publishClient(nullptr);
      return false;
   }

   SendAuthenticationChallenge(client.get(), m_server.token);
   ByteStream message(16384);
   while (!m_stop)
   {
      WebSocketReadStatus status = client->readMessage(&message, READ_TIMEOUT);
      if (status == WebSocketReadStatus::Timeout)
      {
         client->sendPing();
         continue;
      }
      if (status == WebSocketReadStatus::Closed)
      {
         ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"WebSocket connection closed (code %u, %ls)", static_cast<unsigned int>(client->closeCode()),
                         client->closeHandshakeCompleted() ? L"close handshake completed" : client->errorText());
         break;
      }
      if (status == WebSocketReadStatus::Text)
      {
         message.writeByte(0);
         handleFrame(reinterpret_cast<const char *>(message.buffer()));
      }
   }
   m_helloReceived = false;
   publishClient(nullptr);
   return true;
}
