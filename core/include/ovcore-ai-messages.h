// AI messages addressed to users (reports, proposals of AI tasks). Until the
// assistant is built it addresses none, so every message id is unknown.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class OVCPMessage;

class AIMessage
{
 public:
   void fillMessage(OVCPMessage *message, uint32_t baseId, uint32_t userId) const;
};

std::vector<std::shared_ptr<AIMessage>> GetAIMessagesForUser(uint32_t userId);
// Each gives RCC_INVALID_AI_MESSAGE_ID for a message the user has not got.
uint32_t MarkAIMessageAsRead(uint32_t messageId, uint32_t userId);
uint32_t ApproveAIMessage(uint32_t messageId, uint32_t userId);
uint32_t RejectAIMessage(uint32_t messageId, uint32_t userId);
uint32_t DeleteAIMessage(uint32_t messageId, uint32_t userId);
