// The message form of an agent host's user session, as the user session
// list of a node sends it.
#include "ovcore-sessions-user-session-record.h"

#include <ovcp.h>
#include <ovsrv-user-session.h>

// Puts one user session into the fifteen consecutive fields from baseId to baseId + 14, so a
// caller that lists several sessions has to space their base ids at least fifteen apart.
void WriteUserSessionRecord(const UserSession &session, OVCPMessage *msg, uint32_t baseId)
{
   msg->setField(baseId, session.id);
   msg->setField(baseId + 1, session.loginName);
   msg->setField(baseId + 2, session.terminal);
   // The flag travels as a 16-bit 1 or 0.
   msg->setField(baseId + 3, static_cast<int16_t>(session.active ? 1 : 0));
   msg->setField(baseId + 4, session.clientName);
   msg->setField(baseId + 5, session.clientAddress);
   msg->setField(baseId + 6, session.displayWidth);
   msg->setField(baseId + 7, session.displayHeight);
   msg->setField(baseId + 8, session.displayColorDepth);
   msg->setField(baseId + 9, session.connectTime);
   msg->setField(baseId + 10, session.loginTime);
   msg->setField(baseId + 11, session.idleTime);
   // Widened so that the field is 64 bits whatever the width of agentPID.
   msg->setField(baseId + 12, static_cast<int64_t>(session.agentPID));
   msg->setField(baseId + 13, session.agentType);
   msg->setField(baseId + 14, session.sessionName);
}
