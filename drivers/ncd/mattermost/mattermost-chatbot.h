// The Mattermost chat bot: direct messages read from the server's event
// stream and handed to the bot's sink, answers posted to the sender's direct
// channel, which is looked up once per user and remembered.
//
// The bot's identity and the direct-channel cache are read and changed only
// under the cache lock, the current event stream client only under the
// client lock; the reader thread alone calls the sink. The identity and the
// cache outlive sessions and live in memory only.
#pragma once

#include "mattermost.h"

#include <ovmutex.h>
#include <ovsrv-nc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class WebSocketClient;

// A direct message from a "posted" event; sender without its leading '@'.
struct MattermostDirectMessage
{
   std::string userId;
   std::string channelId;
   std::string sender;
   std::string text;
};

// The direct message a "posted" event's data carries; false for another
// kind of channel, a post that does not parse, and one of a system type or
// without author or text.
bool ReadMattermostDirectMessage(json_t *data, MattermostDirectMessage *message);

class MattermostChatBot : public ChatBotDriver
{
 public:
   // Waits that long before the next connection attempt, or less when the
   // bot stops; true when it stops.
   using ReconnectWait = std::function<bool(uint32_t milliseconds)>;

   static MattermostChatBot *create(Config *config);
   ~MattermostChatBot() override;

   bool setMessageSink(ChatBotMessageSink *sink) override;
   void stop() override;
   bool sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location) override;
   bool sendMessageWithChoices(const char *, const char *, const StringList *, uint64_t) override { return false; }
   bool checkHealth() override;

   // The wait between sessions, replaced by tests that keep their own clock;
   // set before setMessageSink. Inline, so that a test reaches it on a bot
   // the loaded library made.
   void setReconnectWait(ReconnectWait wait) { m_reconnectWait = std::move(wait); }

 private:
   MattermostChatBot() : m_wakeup(true) {}

   // The bot's user ID, asked of the server while it is not known; empty
   // when it cannot be had.
   std::string botUserId();
   // The channel ID that the chat ID names; empty when none can be had.
   std::string channelFor(const char *chatId);
   std::string userIdOf(const char *userName);
   std::string directChannelOf(const std::string &userId);

   void readerThread();
   // One connection to the event stream, read until it closes or the bot
   // stops; true when the connection had been opened.
   bool runSession();
   void publishClient(WebSocketClient *client);
   bool waitBeforeReconnect(uint32_t milliseconds);
   void handleFrame(const char *text);
   void handleEvent(const char *event, json_t *data);
   void handleReply(json_t *reply);
   void handlePost(json_t *data);

   MattermostServer m_server;
   std::map<std::string, std::string> m_channels;

   std::mutex m_cacheLock;
   std::string m_botUserId;
   std::map<std::string, std::string> m_directChannels; // user ID -> channel ID

   std::mutex m_clientLock;
   WebSocketClient *m_client = nullptr; // the current session's, owned by the reader thread

   Condition m_wakeup;
   ReconnectWait m_reconnectWait;
   std::thread m_thread;
   std::atomic<bool> m_stop{false};
   std::atomic<bool> m_helloReceived{false};
   ChatBotMessageSink *m_sink = nullptr;
};
