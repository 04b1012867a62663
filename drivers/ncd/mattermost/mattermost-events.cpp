// What the Mattermost chat bot does with the frames of its event stream: the
// "hello" event that makes it healthy, replies to its own requests, and
// "posted" events whose direct messages from other users go to the sink.
#include "mattermost-chatbot.h"

#include <ovlog.h>

#include <cstring>

void MattermostChatBot::handleFrame(const char *text)
{
   json_error_t error;
   json_t *frame = json_loads(text, 0, &error);
   if (frame == nullptr)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot parse WebSocket message (%hs)", error.text);
      return;
   }
   json_t *event = json_object_get(frame, "event");
   if (json_is_string(event))
      handleEvent(json_string_value(event), json_object_get(frame, "data"));
   else
      handleReply(frame);
   json_decref(frame);
}

void MattermostChatBot::handleEvent(const char *event, json_t *data)
{
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 8, L"Received event \"%hs\"", event);
   if (strcmp(event, "hello") == 0)
   {
      m_helloReceived = true;
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Connected to Mattermost server version %hs", MattermostText(data, "server_version", "unknown").c_str());
   }
   else if (strcmp(event, "posted") == 0)
   {
      handlePost(data);
   }
}

void MattermostChatBot::handleReply(json_t *reply)
{
   int sequence = static_cast<int>(json_integer_value(json_object_get(reply, "seq_reply")));
   std::string status = MattermostText(reply, "status");
   if (status == "OK")
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 7, L"Request %d completed", sequence);
   else
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Request %d failed: status %hs, error %hs", sequence, status.c_str(),
                      MattermostText(json_object_get(reply, "error"), "message", "unknown").c_str());
}

bool ReadMattermostDirectMessage(json_t *data, MattermostDirectMessage *message)
{
   if (MattermostText(data, "channel_type") != "D")
      return false;
   json_error_t error;
   json_t *post = json_loads(MattermostText(data, "post").c_str(), 0, &error);
   if (post == nullptr)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot parse post in \"posted\" event (%hs)", error.text);
      return false;
   }
   message->userId = MattermostText(post, "user_id");
   message->channelId = MattermostText(post, "channel_id");
   message->text = MattermostText(post, "message");
   bool ordinary = MattermostText(post, "type").empty();
   json_decref(post);
   if (message->userId.empty() || !ordinary || message->text.empty())
      return false;
   message->sender = MattermostText(data, "sender_name");
   if (!message->sender.empty() && message->sender[0] == '@')
      message->sender.erase(0, 1);
   return true;
}

void MattermostChatBot::handlePost(json_t *data)
{
   MattermostDirectMessage message;
   if (!ReadMattermostDirectMessage(data, &message))
      return;
   std::string botId;
   {
      std::lock_guard<std::mutex> guard(m_cacheLock);
      botId = m_botUserId;
   }
   if (message.userId == botId)
      return;
   if (!message.channelId.empty())
   {
      std::lock_guard<std::mutex> guard(m_cacheLock);
      m_directChannels[message.userId] = message.channelId;
   }
   if (ovlog_get_debug_level_tag(MATTERMOST_DEBUG_TAG) > 4)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Direct message from user %hs (%hs): %hs", message.sender.c_str(), message.userId.c_str(),
                      message.text.c_str());
   m_sink->onMessage(message.userId.c_str(), message.sender.c_str(), message.text.c_str());
}
