// Clients that edit the event processing configuration list, create,
// change and delete server actions. The actions, their storage and the
// notices of their changes belong to the action registry.
#include "ovcore-events-actions.h"
#include "ovcore-events-policy.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// These requests test the right bits themselves, without the system
// user's pass, whose own rights hold every bit anyway.
bool HoldsRight(const ClientSession &session, uint64_t right)
{
   return (session.getSystemAccessRights() & right) != 0;
}

bool IsActionInUse(uint32_t actionId)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   return (policy != nullptr) && policy->isActionInUse(actionId);
}
} // namespace

// The list goes out under the session's action list mutex, which the
// action change notice waits for, so that a change made meanwhile reaches
// the client after the list and not before it.
void ClientSession::sendAllActions(const OVCPMessage &request)
{
   if (!HoldsRight(*this, SYSTEM_ACCESS_MANAGE_ACTIONS | SYSTEM_ACCESS_EPP))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   sendResult(request.getId(), RCC_SUCCESS);
   LockGuard guard(m_actionListMutex);
   SendActionsToClient([this](const OVCPMessage &msg) { sendMessage(msg); }, request.getId());
}

void ClientSession::createAction(const OVCPMessage &request)
{
   if (!HoldsRight(*this, SYSTEM_ACCESS_MANAGE_ACTIONS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t name[MAX_ACTION_NAME];
   request.getFieldAsString(VID_ACTION_NAME, name, MAX_ACTION_NAME);
   uint32_t actionId = 0;
   uint32_t rcc = CreateAction(name, &actionId);
   sendResult(request.getId(), rcc, VID_ACTION_ID, actionId);
}

void ClientSession::updateAction(const OVCPMessage &request)
{
   if (!HoldsRight(*this, SYSTEM_ACCESS_MANAGE_ACTIONS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   sendResult(request.getId(), UpdateActionFromMessage(request));
}

void ClientSession::deleteAction(const OVCPMessage &request)
{
   if (!HoldsRight(*this, SYSTEM_ACCESS_MANAGE_ACTIONS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t actionId = request.getFieldAsUInt32(VID_ACTION_ID);
   sendResult(request.getId(), IsActionInUse(actionId) ? RCC_ACTION_IN_USE : DeleteAction(actionId));
}
