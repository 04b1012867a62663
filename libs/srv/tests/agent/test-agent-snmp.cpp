// The test agent as an SNMP proxy: the PDU of each CMD_SNMP_REQUEST goes to
// the device over UDP, and the first datagram back within the request's
// time-out is the reply; none gives ERR_REQUEST_TIMEOUT. With the option
// "snmp.silent" "yes" requests are taken and never answered, as by an agent
// that hangs; "snmp.reply" "garbage" answers success with bytes that are no
// PDU, "snmp.reply" "no-pdu" answers success without a PDU. A device
// address with the option "snmp.redirect.<address>" goes to the address the
// option names instead.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsocket.h>
#include <ovsrv-agent-errors.h>

#include <vector>

static const size_t TEST_SNMP_MAX_DATAGRAM = 65507;

// The device's answer to the PDU, or the agent error code that stands for it.
static InetAddress DeviceAddress(const TestAgentConfig &config, const OVCPMessage &request)
{
   InetAddress address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
   wchar_t text[64];
   char utf8[64];
   wcstombs(utf8, address.toString(text), sizeof(utf8));
   std::string redirect = config.option(std::string("snmp.redirect.") + utf8);
   return redirect.empty() ? address : InetAddress::parse(redirect.c_str());
}

static uint32_t TestAgentExchangeSnmp(const TestAgentConfig &config, const OVCPMessage &request, std::vector<uint8_t> *answer)
{
   size_t size = 0;
   const uint8_t *pdu = request.getBinaryFieldPtr(VID_PDU, &size);
   if (pdu == nullptr)
      return ERR_MALFORMED_COMMAND;
   SOCKET s = ConnectToHostUDP(DeviceAddress(config, request), request.getFieldAsUInt16(VID_PORT));
   if (s == INVALID_SOCKET)
      return ERR_SOCKET_ERROR;
   uint32_t rcc = ERR_SOCKET_ERROR;
   if (SendEx(s, pdu, size, 0, nullptr) == static_cast<ssize_t>(size))
   {
      answer->resize(TEST_SNMP_MAX_DATAGRAM);
      ssize_t received = RecvEx(s, answer->data(), answer->size(), 0, request.getFieldAsUInt32(VID_TIMEOUT));
      if (received > 0)
      {
         answer->resize(static_cast<size_t>(received));
         rcc = ERR_SUCCESS;
      }
      else if (received == RECV_TIMEOUT)
      {
         rcc = ERR_REQUEST_TIMEOUT;
      }
   }
   closesocket(s);
   return rcc;
}

static void TestAgentSnmpRequest(TestAgentSession &session, OVCPMessage *request)
{
   if (session.config().option("snmp.silent") == "yes")
      return;
   std::string cannedReply = session.config().option("snmp.reply");
   if (!cannedReply.empty())
   {
      session.reply(*request, ERR_SUCCESS,
                    [&cannedReply](OVCPMessage &reply)
                    {
                       static const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01};
                       if (cannedReply == "garbage")
                          reply.setField(VID_PDU, garbage, sizeof(garbage));
                    });
      return;
   }
   std::vector<uint8_t> answer;
   uint32_t rcc = TestAgentExchangeSnmp(session.config(), *request, &answer);
   session.reply(*request, rcc,
                 [&answer, rcc](OVCPMessage &reply)
                 {
                    if (rcc == ERR_SUCCESS)
                       reply.setField(VID_PDU, answer.data(), answer.size());
                 });
}
static TestAgentHandlerRegistration s_snmpRequestHandler(CMD_SNMP_REQUEST, TestAgentSnmpRequest);
