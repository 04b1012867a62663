// How the lists that events sends to one client (alarms, actions, a
// chain's rules, incidents) reach it without events knowing the client
// sessions: events fills the messages and the session that asked sends
// each one, in the order given, on the thread that serves its request.
#pragma once

#include <functional>

class OVCPMessage;

using ClientReply = std::function<void(const OVCPMessage &msg)>;
