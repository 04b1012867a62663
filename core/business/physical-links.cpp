// The physical links between interfaces and patch panel ports, kept in
// memory: listed for an object, created, changed and deleted with read
// access to both ends, removed with an end's object, and read as a
// node's direct cables for its layer-2 map.
#include "ovcore-business-physical-links.h"

#include "ovcore-classes-interface.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovrcc.h>
#include <ovstring.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace
{
constexpr uint32_t LINK_FIELDS_BASE = 0x40000000;
constexpr uint32_t LINK_FIELDS_STRIDE = 20;

struct LinkEnd
{
   uint32_t objectId = 0;
   uint32_t nodeId = 0; // the interface's node, 0 for a rack
   uint32_t patchPanelId = 0;
   uint32_t portNumber = 0;
   bool front = true;

   bool sameObject(const LinkEnd &other) const { return objectId == other.objectId; }
   // A rack takes one cable per port and face; any other object one cable.
   bool sameSocket(const LinkEnd &other) const
   {
      return sameObject(other) && ((FindObjectById(objectId, OBJECT_RACK) == nullptr) ||
                                   ((patchPanelId == other.patchPanelId) && (portNumber == other.portNumber) && (front == other.front)));
   }
};

struct PhysicalLink
{
   uint32_t id = 0;
   String description;
   LinkEnd left;
   LinkEnd right;
};

std::mutex s_linksLock;
std::map<uint32_t, std::shared_ptr<PhysicalLink>> s_links;

LinkEnd EndFromMessage(const OVCPMessage &msg, uint32_t fieldId)
{
   LinkEnd end;
   end.objectId = msg.getFieldAsUInt32(fieldId);
   end.patchPanelId = msg.getFieldAsUInt32(fieldId + 1);
   end.portNumber = msg.getFieldAsUInt32(fieldId + 2);
   end.front = msg.getFieldAsBoolean(fieldId + 3);
   auto iface = std::static_pointer_cast<Interface>(FindObjectById(end.objectId, OBJECT_INTERFACE));
   end.nodeId = (iface != nullptr) ? iface->getParentNodeId() : 0;
   return end;
}

bool Readable(uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ);
}

// An end object that no longer exists does not keep its link from change.
bool ReadableOrGone(uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object == nullptr) || object->checkAccessRights(userId, OBJECT_ACCESS_READ);
}

void FillEnd(OVCPMessage *msg, uint32_t fieldId, const LinkEnd &end, bool visible)
{
   msg->setField(fieldId, visible ? end.objectId : 0);
   msg->setField(fieldId + 1, visible ? end.patchPanelId : 0);
   msg->setField(fieldId + 2, visible ? end.portNumber : 0);
   msg->setField(fieldId + 3, static_cast<int16_t>((visible && end.front) ? 1 : 0));
}

// The object's id, and for a rack listed without a patch panel its nodes.
std::set<uint32_t> FilterSet(const NetObj &object, uint32_t patchPanelId)
{
   std::set<uint32_t> ids = {object.getId()};
   if ((object.getObjectClass() == OBJECT_RACK) && (patchPanelId == 0))
   {
      std::unique_ptr<SharedObjectArray<NetObj>> nodes(object.getChildren(OBJECT_NODE));
      for (int i = 0; i < nodes->size(); i++)
         ids.insert(nodes->get(i)->getId());
   }
   return ids;
}

bool Touches(const LinkEnd &end, const std::set<uint32_t> &ids)
{
   return (ids.count(end.objectId) > 0) || (ids.count(end.nodeId) > 0);
}
} // namespace

void FillPhysicalLinksMessage(const NetObj *object, uint32_t userId, uint32_t patchPanelId, OVCPMessage *msg)
{
   std::set<uint32_t> ids;
   if (object != nullptr)
      ids = FilterSet(*object, patchPanelId);
   uint32_t fieldId = LINK_FIELDS_BASE;
   uint32_t count = 0;
   std::lock_guard<std::mutex> guard(s_linksLock);
   for (const auto &entry : s_links)
   {
      const PhysicalLink &link = *entry.second;
      bool reversed = (object != nullptr) && Touches(link.right, ids);
      if ((object != nullptr) && !reversed && !Touches(link.left, ids))
         continue;
      if ((patchPanelId != 0) && (link.left.patchPanelId != patchPanelId) && (link.right.patchPanelId != patchPanelId))
         continue;
      bool leftVisible = Readable(link.left.objectId, userId);
      bool rightVisible = Readable(link.right.objectId, userId);
      if (!leftVisible && !rightVisible)
         continue;
      msg->setField(fieldId, link.id);
      msg->setField(fieldId + 1, link.description.cstr());
      FillEnd(msg, fieldId + 2, reversed ? link.right : link.left, reversed ? rightVisible : leftVisible);
      FillEnd(msg, fieldId + 6, reversed ? link.left : link.right, reversed ? leftVisible : rightVisible);
      fieldId += LINK_FIELDS_STRIDE;
      count++;
   }
   msg->setField(VID_PHYSICAL_LINK_COUNT, count);
}

uint32_t UpdatePhysicalLinkFromMessage(const OVCPMessage &msg, uint32_t userId)
{
   auto link = std::make_shared<PhysicalLink>();
   link->id = msg.getFieldAsUInt32(LINK_FIELDS_BASE);
   wchar_t *description = msg.getFieldAsString(LINK_FIELDS_BASE + 1);
   link->description = (description != nullptr) ? description : L"";
   MemFree(description);
   link->left = EndFromMessage(msg, LINK_FIELDS_BASE + 2);
   link->right = EndFromMessage(msg, LINK_FIELDS_BASE + 6);
   if (!Readable(link->left.objectId, userId) || !Readable(link->right.objectId, userId))
      return RCC_ACCESS_DENIED;

   std::lock_guard<std::mutex> guard(s_linksLock);
   auto stored = s_links.find(link->id);
   if ((stored != s_links.end()) &&
       (!ReadableOrGone(stored->second->left.objectId, userId) || !ReadableOrGone(stored->second->right.objectId, userId)))
      return RCC_ACCESS_DENIED;
   for (const auto &entry : s_links)
   {
      const PhysicalLink &other = *entry.second;
      if (other.id == link->id)
         continue;
      for (const LinkEnd *end : {&link->left, &link->right})
      {
         if (end->sameSocket(other.left) || end->sameSocket(other.right))
            return RCC_INVALID_PHYSICAL_LINK_ID;
      }
   }
   if (link->left.sameSocket(link->right))
      return RCC_INVALID_PHYSICAL_LINK_ID;
   if (link->id == 0)
      link->id = CreateUniqueId(IDG_PHYSICAL_LINK);
   s_links[link->id] = link;
   return RCC_SUCCESS;
}

bool DeletePhysicalLink(uint32_t linkId, uint32_t userId)
{
   std::lock_guard<std::mutex> guard(s_linksLock);
   auto stored = s_links.find(linkId);
   if ((stored == s_links.end()) || !ReadableOrGone(stored->second->left.objectId, userId) ||
       !ReadableOrGone(stored->second->right.objectId, userId))
      return false;
   s_links.erase(stored);
   return true;
}

std::vector<L1_NEIGHBOR_INFO> GetL1Neighbors(uint32_t nodeId)
{
   std::vector<L1_NEIGHBOR_INFO> neighbors;
   std::lock_guard<std::mutex> guard(s_linksLock);
   for (const auto &entry : s_links)
   {
      const PhysicalLink &link = *entry.second;
      if ((link.left.nodeId == 0) || (link.right.nodeId == 0) || (link.left.nodeId == link.right.nodeId))
         continue;
      if (link.left.nodeId == nodeId)
         neighbors.push_back({link.left.objectId, link.right.objectId, link.right.nodeId, link.description});
      else if (link.right.nodeId == nodeId)
         neighbors.push_back({link.right.objectId, link.left.objectId, link.left.nodeId, link.description});
   }
   return neighbors;
}

void DeleteObjectPhysicalLinks(uint32_t objectId)
{
   std::lock_guard<std::mutex> guard(s_linksLock);
   for (auto it = s_links.begin(); it != s_links.end();)
   {
      if ((it->second->left.objectId == objectId) || (it->second->right.objectId == objectId))
         it = s_links.erase(it);
      else
         ++it;
   }
}
