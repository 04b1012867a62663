// One user session on an agent's host, as the agent reports it.
#pragma once

#include <ovinetaddr.h>
#include <ovstring.h>

struct UserSession
{
   uint32_t id = 0;
   String loginName;
   String sessionName;
   String terminal;
   String clientName;
   InetAddress clientAddress; // invalid when the agent reports none
   bool active = true;
   int32_t displayWidth = 0; // display size and depth 0 when not reported
   int32_t displayHeight = 0;
   int32_t displayColorDepth = 0;
   int64_t connectTime = 0; // seconds since 1970
   int64_t loginTime = 0;
   int64_t idleTime = 0; // seconds
   uint32_t agentPID = 0;
   int32_t agentType = -1;
};
