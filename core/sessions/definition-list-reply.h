// The reply to a list request of a definition registry: RCC_SUCCESS with
// the count, then one record per definition under the request's id, which
// the client collects up to the count announced.
#pragma once

#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <vector>

// The definitions are a snapshot, so nothing is locked while they are sent.
template <typename Definition>
void SendDefinitionRecords(ClientSession &session, const OVCPMessage &request, const std::vector<std::shared_ptr<Definition>> &definitions,
                           uint16_t recordCode)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(definitions.size()));
   session.sendMessage(msg);
   for (const auto &definition : definitions)
   {
      OVCPMessage record(recordCode, request.getId());
      definition->fillMessage(&record);
      session.sendMessage(record);
   }
}
