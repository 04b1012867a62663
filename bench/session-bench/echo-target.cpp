// The baseline of the session benchmark: the session tests' minimal server,
// which answers on its pollers' threads, with a canned reply for the
// benchmarks that compare one request's real answer with the same bytes.
#include "bench-target.h"

#include <ovcp-echo-server.h>

namespace
{
class EchoTarget : public BenchTarget
{
 public:
   bool start() { return m_server.start(); }
   void setCannedReply(uint16_t code, const OVCPMessage &reply) { m_server.setCannedReply(code, reply); }
   const char *name() const override { return "minimal echo server"; }
   uint16_t port() const override { return m_server.port(); }
   void push(const OVCPMessage &msg) override { m_server.pushToAll(msg); }

 private:
   OVCPEchoServer m_server;
};
} // namespace

std::unique_ptr<BenchTarget> StartEchoTarget(uint16_t cannedCode, const OVCPMessage *cannedReply)
{
   auto target = std::make_unique<EchoTarget>();
   if (cannedReply != nullptr)
      target->setCannedReply(cannedCode, *cannedReply);
   return target->start() ? std::move(target) : nullptr;
}
