// Settings of the agent link that the server kernel sets at start-up and
// shutdown: the pool on which agent connections process received messages,
// the default encryption policy of new connections, and the switch that
// refuses new connections once the server stops.
//
// Thread-safety: the pool pointer is written by the kernel before any agent
// connection exists and cleared after the last one is gone; the policy and
// the switch are atomic.
#pragma once

class ThreadPool;

// Created ("AGENT") and destroyed by the kernel; connections never own it.
extern ThreadPool *g_agentConnectionThreadPool;

// 0 encryption off, 1 allowed, 2 preferred, 3 required.
void SetAgentDEP(int policy);
int GetAgentDEP();

// From this call on new agent connections are refused.
void DisableAgentConnections();
bool AreAgentConnectionsEnabled();
