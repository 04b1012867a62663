// Tells every authenticated session of an AI message's recipients that the
// message was created or changed, and every authenticated session that it
// is gone; each update is queued to the session's own sender.
#include "ovcore-ai-messages.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp.h>

namespace
{
void PostAIMessageUpdate(uint32_t messageId, bool isNew)
{
   EnumerateClientSessions(
       [messageId, isNew](ClientSession *session)
       {
          if (!session->isAuthenticated() || session->isClosing())
             return;
          OVCPMessage update(CMD_AI_MESSAGE_UPDATE, 0);
          if (BuildAIMessageUpdate(messageId, isNew, session->getUserId(), &update))
             session->postMessage(update);
       });
}

[[maybe_unused]] const bool s_aiMessageUpdateSinkSet = (SetAIMessageUpdateSink(PostAIMessageUpdate), true);
} // namespace
