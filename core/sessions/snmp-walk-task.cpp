// The SNMP walk a client started, run on the client pool.
#include "snmp-walk-task.h"

#include "ovcore-nodes-node.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-variable.h>

namespace
{
// Turns the variables an SNMP walk reports one at a time into messages for the session: the
// callback adds each to a WalkStream, which sends a full batch by itself, and the task sends the
// rest.
constexpr uint32_t WALK_VARIABLES_PER_MESSAGE = 50;

struct WalkStream
{
   ClientSession *session;
   OVCPMessage msg;
   uint32_t count = 0;

   WalkStream(ClientSession *s, uint32_t requestId) : session(s), msg(CMD_SNMP_WALK_DATA, requestId) {}

   void add(const SNMP_Variable &variable)
   {
      // Each variable takes four consecutive fields: the first starts at VID_LIST_BASE, the
      // fiftieth at VID_LIST_BASE + 196.
      uint32_t fieldId = VID_LIST_BASE + count * 4;
      msg.setField(fieldId, variable.getName().toString().cstr());
      msg.setField(fieldId + 1, variable.getType());
      msg.setField(fieldId + 2, variable.getValueAsPrintableString().cstr());
      msg.setField(fieldId + 3, variable.getValue(), variable.getValueLength());
      // A walk of 100 variables sends two full messages here, so the closing flush carries a count
      // of 0.
      if (++count == WALK_VARIABLES_PER_MESSAGE)
         flush(false);
   }

   void flush(bool last, uint32_t rcc = RCC_SUCCESS)
   {
      msg.setField(VID_NUM_VARIABLES, count);
      if (last)
      {
         msg.setEndOfSequence();
         msg.setField(VID_RCC, rcc);
      }
      session->sendMessage(msg);
      // The same message object serves the next batch, so old fields must go and numbering
      // restarts at 0.
      msg.deleteAllFields();
      count = 0;
   }
};

uint32_t WalkCallback(SNMP_Variable *variable, SNMP_Transport *, void *context)
{
   static_cast<WalkStream *>(context)->add(*variable);
   return SNMP_ERR_SUCCESS;
}
} // namespace

void SnmpWalkTask(ClientSession *session, uint32_t requestId, const std::shared_ptr<Node> &node, const std::wstring &rootOid,
                  const std::wstring &agentName)
{
   WalkStream stream(session, requestId);
   uint32_t snmpResult = agentName.empty() ? node->callSnmpEnumerate(rootOid.c_str(), WalkCallback, &stream)
                                           : node->callSnmpEnumerate(agentName.c_str(), rootOid.c_str(), WalkCallback, &stream);
   // The last message tells an empty subtree from a walk that broke off;
   // the variables sent before a failure stay valid.
   stream.flush(true, (snmpResult == SNMP_ERR_SUCCESS) ? RCC_SUCCESS : RCC_SNMP_ERROR);
   // Comes after the last use of the session.
   session->decPendingRequests();
}
