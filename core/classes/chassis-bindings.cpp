// A chassis's two physical bindings, kept in step with its configuration:
// the rack it sits in and, on request, the controller node above it. Every
// change queues its update, and all chassis's updates run one at a time in
// the order asked.
#include "ovcore-classes-chassis.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <vector>

static const wchar_t DEBUG_TAG_RELATIONS[] = L"obj.relations";
static const wchar_t BINDING_UPDATE_KEY[] = L"PhysicalBindingUpdate";

void Chassis::queueRackBindingUpdate()
{
   auto chassis = std::static_pointer_cast<Chassis>(self());
   ThreadPoolExecuteSerialized(g_mainThreadPool, BINDING_UPDATE_KEY, [chassis] { chassis->updateRackBinding(); });
}

void Chassis::queueControllerBindingUpdate()
{
   auto chassis = std::static_pointer_cast<Chassis>(self());
   ThreadPoolExecuteSerialized(g_mainThreadPool, BINDING_UPDATE_KEY, [chassis] { chassis->updateControllerBinding(); });
}

void Chassis::updateRackBinding()
{
   m_mutex.lock();
   uint32_t rackId = m_rackPlacement.containerId;
   m_mutex.unlock();

   bool present = false;
   std::vector<std::shared_ptr<NetObj>> otherRacks;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      auto rack = std::static_pointer_cast<NetObj>(parent);
      if (rack->getObjectClass() != OBJECT_RACK)
         continue;
      if (rack->getId() == rackId)
         present = true;
      else
         otherRacks.push_back(rack);
   }

   std::shared_ptr<NetObj> chassis = self();
   for (const std::shared_ptr<NetObj> &rack : otherRacks)
   {
      ovlog_debug_tag(DEBUG_TAG_RELATIONS, 5, L"Chassis::updateRackBinding(%ls [%u]): delete incorrect rack binding %ls [%d]", getName(),
                      getId(), rack->getName(), rack->getId());
      NetObj::unlinkObjects(rack, chassis);
   }
   if ((rackId == 0) || present)
      return;
   std::shared_ptr<NetObj> rack = FindObjectById(rackId, OBJECT_RACK);
   if (rack != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_RELATIONS, 5, L"Chassis::updateRackBinding(%ls [%u]): add rack binding %ls [%d]", getName(), getId(),
                      rack->getName(), rack->getId());
      NetObj::linkObjects(rack, chassis);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG_RELATIONS, 5, L"Chassis::updateRackBinding(%ls [%u]): rack object [%d] not found", getName(), getId(),
                      rackId);
   }
}

void Chassis::updateControllerBinding()
{
   m_mutex.lock();
   uint32_t controllerId = m_controllerId;
   bool bind = (m_flags & CHASSIS_BIND_UNDER_CONTROLLER) != 0;
   m_mutex.unlock();

   bool present = false;
   std::vector<uint32_t> otherNodes;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      auto &node = static_cast<NetObj &>(*parent);
      if (node.getObjectClass() != OBJECT_NODE)
         continue;
      if (bind && (node.getId() == controllerId))
         present = true;
      else
         otherNodes.push_back(node.getId());
   }

   std::shared_ptr<NetObj> chassis = self();
   if (bind && !present && (controllerId != 0))
   {
      std::shared_ptr<NetObj> controller = FindObjectById(controllerId, OBJECT_NODE);
      if (controller == nullptr)
         ovlog_debug_tag(DEBUG_TAG_RELATIONS, 4, L"Chassis::updateControllerBinding(%ls [%u]): controller node with ID %u not found",
                         getName(), getId(), controllerId);
      else if (isChild(controllerId))
         ovlog_debug_tag(DEBUG_TAG_RELATIONS, 5,
                         L"Chassis::updateControllerBinding(%ls [%u]): controller node %ls [%u] is a descendant, binding skipped",
                         getName(), getId(), controller->getName(), controllerId);
      else
         NetObj::linkObjects(controller, chassis);
   }
   for (uint32_t nodeId : otherNodes)
   {
      std::shared_ptr<NetObj> node = FindObjectById(nodeId);
      if (node != nullptr)
         NetObj::unlinkObjects(node, chassis);
   }
}

void Chassis::setBindUnderController(bool bind)
{
   m_mutex.lock();
   if (bind)
      m_flags |= CHASSIS_BIND_UNDER_CONTROLLER;
   else
      m_flags &= ~CHASSIS_BIND_UNDER_CONTROLLER;
   m_mutex.unlock();
   setModified(CHANGE_PROPERTIES);
   queueControllerBindingUpdate();
}

uint32_t Chassis::updateFlags(uint32_t flags, uint32_t mask)
{
   uint32_t oldFlags = DataCollectionTarget::updateFlags(flags, mask);
   if (mask & CHASSIS_BIND_UNDER_CONTROLLER)
      queueControllerBindingUpdate();
   return oldFlags;
}
