// Log parser policies: a log parser configuration for the agent. The server
// reads it only to know which events its rules raise, so that the event
// templates in use are known.
//
// Thread-safety: as GenericAgentPolicy.
#pragma once

#include "ovcore-comm-agent-policy.h"

class LogParserPolicy : public GenericAgentPolicy
{
 public:
   using GenericAgentPolicy::GenericAgentPolicy;

   // Every parser of the content adds its events.
   void getEventList(HashSet<uint32_t> *eventList) const override;
   // Answered by the first parser of the content only.
   bool isUsingEvent(uint32_t eventCode) const override;
};
