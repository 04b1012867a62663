// The baseline of the session benchmark: the session tests' minimal server,
// which answers on its pollers' threads.
#include "bench-target.h"

#include <ovcp-echo-server.h>

namespace
{
class EchoTarget : public BenchTarget
{
 public:
   bool start() { return m_server.start(); }
   const char *name() const override { return "minimal echo server"; }
   uint16_t port() const override { return m_server.port(); }
   void push(const OVCPMessage &msg) override { m_server.pushToAll(msg); }

 private:
   OVCPEchoServer m_server;
};
} // namespace

std::unique_ptr<BenchTarget> StartEchoTarget()
{
   auto target = std::make_unique<EchoTarget>();
   return target->start() ? std::move(target) : nullptr;
}
