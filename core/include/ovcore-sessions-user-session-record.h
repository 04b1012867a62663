// One user session of an agent's host in the message form clients read.
#pragma once

#include <cstdint>

class OVCPMessage;
struct UserSession;

// Fifteen fields from baseId: id, user name, terminal, active (int16),
// client name, client address, display width, height and colour depth,
// connect, logon and idle time, agent process id, agent type (-1: no
// session agent), session name.
void WriteUserSessionRecord(const UserSession &session, OVCPMessage *msg, uint32_t baseId);
