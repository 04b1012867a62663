// The test agent's NETCONF requests, answered from canned devices or, for
// RPC batches, relayed to a real device. A device is known by the address
// the request names:
//   "netconf.<address>.netconfd"      the socket of the device's netconfd:
//                                     RPC batches to it run on a session of
//                                     the target's "netconf" SSH subsystem
//                                     (test-agent-netconf-device.cpp); the
//                                     options below are then not read
//   "netconf.<address>.capabilities"  its capability URIs, separated by
//                                     spaces; an address without it is not a
//                                     NETCONF device (ERR_CONNECT_FAILED)
//   "netconf.<address>.error"         the agent error of every request to it
//   "netconf.<address>.silent"        "1": requests to it get no answer
//   "netconf.<address>.value.<xpath>" the value a document query of that
//                                     XPath matches (none: nothing matches)
//   "netconf.<address>.unsendable"    the position (from 0) of the first
//                                     RPC of a batch that cannot be sent
// A canned device's RPC batch runs in order as on one session: each
// well-formed RPC is answered with "<rpc-reply>" around the RPC; an RPC that
// is not well-formed XML gets an rpc-error reply and ends the batch; an
// unsendable one gets no reply, ends the batch and gives ERR_EXEC_FAILED.
#include "test-agent-channels.h"
#include "test-agent-netconf-device.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovtypes.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

static const char NETCONF_RPC_ERROR_REPLY[] = "<rpc-reply xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\"><rpc-error>"
                                              "<error-type>rpc</error-type><error-tag>malformed-message</error-tag>"
                                              "<error-severity>error</error-severity></rpc-error></rpc-reply>";

static const int NETCONF_DEVICE_DEFAULT_TIMEOUT = 10000; // ms

static std::string NetconfDeviceOption(TestAgentSession &session, const OVCPMessage &request, const std::string &name)
{
   char address[64];
   request.getFieldAsInetAddress(VID_IP_ADDRESS).toStringA(address);
   return session.config().option(std::string("netconf.") + address + "." + name);
}

// False when the request gets no answer; else *rcc is the device's answer
// before any work (ERR_SUCCESS: go on).
static bool NetconfDeviceAnswers(TestAgentSession &session, const OVCPMessage &request, uint32_t *rcc)
{
   if (NetconfDeviceOption(session, request, "silent") == "1")
      return false;
   std::string error = NetconfDeviceOption(session, request, "error");
   if (!error.empty())
      *rcc = static_cast<uint32_t>(std::stoul(error));
   else if (NetconfDeviceOption(session, request, "capabilities").empty())
      *rcc = ERR_CONNECT_FAILED;
   else
      *rcc = ERR_SUCCESS;
   return true;
}

static void FillNetconfCapabilities(OVCPMessage &reply, const std::string &capabilities)
{
   StringList list;
   std::istringstream words(capabilities);
   for (std::string uri; words >> uri;)
      list.addUTF8String(uri.c_str());
   list.fillMessage(&reply, VID_LIST_BASE, VID_NUM_ELEMENTS);
}

static void FillNetconfDocumentMatch(TestAgentSession &session, const OVCPMessage &request, OVCPMessage &reply)
{
   std::unique_ptr<char, decltype(&MemFree)> xpath(request.getFieldAsUtf8String(VID_LIST_BASE), &MemFree);
   std::string value = (xpath != nullptr) ? NetconfDeviceOption(session, request, std::string("value.") + xpath.get()) : std::string();
   if (value.empty())
   {
      reply.setField(VID_NUM_PARAMETERS, static_cast<uint32_t>(0));
      return;
   }
   reply.setField(VID_NUM_PARAMETERS, static_cast<uint32_t>(1));
   reply.setFieldFromUtf8String(VID_LIST_BASE, xpath.get());
   reply.setFieldFromUtf8String(VID_LIST_BASE + 1, value.c_str());
}

// A connection check (query type 1) answers the capabilities, any other
// request is a document query.
static void TestAgentNetconfGet(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t rcc;
   if (!NetconfDeviceAnswers(session, *request, &rcc))
      return;
   bool connectionCheck = request->getFieldAsInt16(VID_AGENT_QUERY_TYPE) == 1;
   session.reply(*request, rcc,
                 [&](OVCPMessage &reply)
                 {
                    if (rcc != ERR_SUCCESS)
                       return;
                    if (connectionCheck)
                       FillNetconfCapabilities(reply, NetconfDeviceOption(session, *request, "capabilities"));
                    else
                       FillNetconfDocumentMatch(session, *request, reply);
                 });
}
static TestAgentHandlerRegistration s_netconfGetHandler(CMD_NETCONF_GET, TestAgentNetconfGet);

static bool IsWellFormedXml(const char *document)
{
   pugi::xml_document parsed;
   return (document != nullptr) && parsed.load_string(document);
}

// The batch on a session to the real device; a time-out of 0 is the agent's default.
static void RelayNetconfRpcBatch(TestAgentSession &session, OVCPMessage *request, const std::string &netconfdSocket)
{
   std::vector<std::string> rpcs;
   int count = ReadListCount(*request, VID_NUM_ELEMENTS);
   for (int i = 0; i < count; i++)
   {
      std::unique_ptr<char, decltype(&MemFree)> rpc(request->getFieldAsUtf8String(VID_LIST_BASE + i), &MemFree);
      rpcs.emplace_back((rpc != nullptr) ? rpc.get() : "");
   }
   uint32_t timeout = request->getFieldAsUInt32(VID_TIMEOUT);
   std::vector<std::string> replies;
   uint32_t rcc = RunNetconfBatchOnDevice(session, TestSshTarget::fromRequest(*request), netconfdSocket, rpcs,
                                          (timeout != 0) ? static_cast<int>(timeout) : NETCONF_DEVICE_DEFAULT_TIMEOUT, &replies);
   session.reply(*request, rcc,
                 [&](OVCPMessage &reply)
                 {
                    for (size_t i = 0; i < replies.size(); i++)
                       reply.setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), replies[i].c_str());
                    reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(replies.size()));
                 });
}

static void TestAgentNetconfExecuteRpc(TestAgentSession &session, OVCPMessage *request)
{
   std::string netconfdSocket = NetconfDeviceOption(session, *request, "netconfd");
   if (!netconfdSocket.empty())
   {
      RelayNetconfRpcBatch(session, request, netconfdSocket);
      return;
   }
   uint32_t rcc;
   if (!NetconfDeviceAnswers(session, *request, &rcc))
      return;
   std::string unsendable = NetconfDeviceOption(session, *request, "unsendable");
   int sendable = unsendable.empty() ? -1 : std::stoi(unsendable);
   int count = ReadListCount(*request, VID_NUM_ELEMENTS);
   session.reply(*request, rcc,
                 [&](OVCPMessage &reply)
                 {
                    int replies = 0;
                    while ((rcc == ERR_SUCCESS) && (replies < count))
                    {
                       if (replies == sendable)
                       {
                          reply.setField(VID_RCC, static_cast<uint32_t>(ERR_EXEC_FAILED));
                          break;
                       }
                       std::unique_ptr<char, decltype(&MemFree)> rpc(request->getFieldAsUtf8String(VID_LIST_BASE + replies), &MemFree);
                       bool wellFormed = IsWellFormedXml(rpc.get());
                       std::string document =
                           wellFormed ? std::string("<rpc-reply>") + rpc.get() + "</rpc-reply>" : NETCONF_RPC_ERROR_REPLY;
                       reply.setFieldFromUtf8String(VID_LIST_BASE + replies, document.c_str());
                       replies++;
                       if (!wellFormed)
                          break;
                    }
                    reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(replies));
                 });
}
static TestAgentHandlerRegistration s_netconfExecuteRpcHandler(CMD_NETCONF_EXECUTE_RPC, TestAgentNetconfExecuteRpc);
