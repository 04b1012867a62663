// Delivers the AI assistant's progress messages of a chat to every session
// its user has open, so each client shows which function runs.
#include "ovcore-ai-chats.h"
#include "ovcore-sessions.h"

#include <ovcp.h>

namespace
{
void PostAIChatProgress(uint32_t userId, const OVCPMessage &message)
{
   EnumerateClientSessions(
       [userId, &message](ClientSession *session)
       {
          if (session->isAuthenticated() && !session->isClosing() && (session->getUserId() == userId))
             session->postMessage(message);
       });
}

[[maybe_unused]] const bool s_aiChatProgressSinkSet = (SetAIChatProgressSink(PostAIChatProgress), true);
} // namespace
