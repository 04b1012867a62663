// The tunnel of the test agent program, for the benchmark and for trying
// tunnels by hand.
#include "test-agent-tunnel.h"

#include <ovcp-fields.h>

#include <endian.h>

TestAgentProgramTunnel::~TestAgentProgramTunnel()
{
   m_plain.drop();
   if (m_plainSource.joinable())
      m_plainSource.join();
}

bool TestAgentProgramTunnel::open(uint16_t port)
{
   const TestAgentConfig &config = m_tunnel.agent().config();
   std::string caFile = config.option("tunnel.ca");
   if (!m_tunnel.connect(port, caFile))
      return false;
   std::unique_ptr<OVCPMessage> reply = m_tunnel.setup([](OVCPMessage &msg) {
      msg.setField(VID_SYS_NAME, L"ovtestagent");
      msg.setField(VID_AGENT_VERSION, L"3.1.0");
   });
   if (reply == nullptr || reply->getFieldAsUInt32(VID_RCC) != 0)
      return false;
   if (config.option("tunnel.plain") != "1")
      return true;
   if (!m_plain.connect(port, caFile))
      return false;
   m_plainSource = std::thread(&TestAgentProgramTunnel::servePlainSource, this);
   return true;
}

void TestAgentProgramTunnel::servePlainSource()
{
   uint64_t count;
   while (m_plain.readExactly(&count, sizeof(count)))
   {
      if (!TestAgentSendSourceBytes(be64toh(count), [this](const void *data, size_t size) { return m_plain.write(data, size); }))
         return;
   }
}
