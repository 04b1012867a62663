// AI messages to users; the assistant addresses none yet, so lists are
// empty and every message a client names is unknown.
#include "ovcore-ai.h"
#include "ovcore-ai-messages.h"

#include <ovrcc.h>

void AIMessage::fillMessage(OVCPMessage *, uint32_t, uint32_t) const {}

std::vector<std::shared_ptr<AIMessage>> GetAIMessagesForUser(uint32_t)
{
   return {};
}

uint32_t MarkAIMessageAsRead(uint32_t, uint32_t)
{
   return RCC_INVALID_AI_MESSAGE_ID;
}

uint32_t ApproveAIMessage(uint32_t, uint32_t)
{
   return RCC_INVALID_AI_MESSAGE_ID;
}

uint32_t RejectAIMessage(uint32_t, uint32_t)
{
   return RCC_INVALID_AI_MESSAGE_ID;
}

uint32_t DeleteAIMessage(uint32_t, uint32_t)
{
   return RCC_INVALID_AI_MESSAGE_ID;
}

// Nothing to start until this part of the assistant is stored and run.
void InitAIMessageManager() {}
