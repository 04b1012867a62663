// What the session benchmark drives: a server on a loopback port that
// answers the sessions' requests and pushes messages to them, either the
// minimal server of the session tests (the baseline) or the server core's
// client sessions.
#pragma once

#include <cstdint>
#include <memory>

class OVCPMessage;
struct BenchDatabase;

class BenchTarget
{
 public:
   virtual ~BenchTarget() = default;
   virtual const char *name() const = 0;
   virtual uint16_t port() const = 0;
   // Once the sessions of a swarm are connected (and encrypted): the
   // server core's sessions are marked logged in, which the baseline
   // needs not; false when fewer than that many sessions turned up.
   virtual bool admit(int sessions) { return sessions >= 0; }
   // The message to every session.
   virtual void push(const OVCPMessage &msg) = 0;
};

// Null when it cannot listen. Requests of cannedCode (0: none) are
// answered with cannedReply under their id, serialized once.
std::unique_ptr<BenchTarget> StartEchoTarget(uint16_t cannedCode = 0, const OVCPMessage *cannedReply = nullptr);
// The server core's session manager and client listener in this process,
// with a module that answers moduleCode; null when they do not start.
std::unique_ptr<BenchTarget> StartSessionServerTarget(uint16_t moduleCode);
// The same on that bench database.
std::unique_ptr<BenchTarget> StartSessionServerTarget(uint16_t moduleCode, const BenchDatabase &db);
