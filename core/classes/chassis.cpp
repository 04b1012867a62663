// A chassis's controller: its items collected through it (what the
// controller's proxy agent gets for them is in nodes/chassis-proxy-info.cpp),
// its deletion, and the objects laid out in the chassis.
#include "ovcore-classes-chassis.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <jansson.h>

// Keeps the link between a chassis and the node that controls it, and lists what is laid out in
// it. m_controllerId is 0 when there is no controller; checkController vets a new id for the
// modify methods before they store it, and onObjectDelete resets it when that node is deleted. The
// layout's header is read under m_mutex, which is released before the children are visited.
Chassis::Chassis() : DataCollectionTarget(0), m_controllerId(0) {}

Chassis::Chassis(const wchar_t *chassisName, uint32_t controllerId) : DataCollectionTarget(chassisName, 0), m_controllerId(controllerId) {}

PhysicalPlacement Chassis::getPhysicalPlacement() const
{
   LockGuard guard(m_mutex);
   return m_rackPlacement;
}

// Id 0 asks for no controller and needs no rights. Otherwise the id must be that of a node, must
// not be a child of the chassis, since that would close a loop, and the user is checked for read,
// agent and SNMP access to it. The first failing test decides the code.
uint32_t Chassis::checkController(uint32_t controllerId, uint32_t userId) const
{
   if (controllerId == 0)
      return RCC_SUCCESS;
   std::shared_ptr<NetObj> controller = FindObjectById(controllerId, OBJECT_NODE);
   if (controller == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (isChild(controllerId))
      return RCC_OBJECT_LOOP;
   return controller->checkAccessRights(userId, ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

void Chassis::onObjectDelete(const NetObj &object)
{
   m_mutex.lock();
   if (object.getId() == m_controllerId)
   {
      m_controllerId = 0;
      // saveToDatabase writes the chassis row only with this flag set; without it the deleted
      // node's id would come back at the next load.
      setModified(CHANGE_CLASS_DATA);
      ovlog_debug_tag(L"obj.relations", 3, L"Chassis::onObjectDelete(%ls [%u]): controller node %ls [%u] deleted", getName(), getId(),
                      object.getName(), object.getId());
   }
   m_mutex.unlock();
   DataCollectionTarget::onObjectDelete(object);
}

void Chassis::onDataCollectionChange()
{
   DataCollectionTarget::onDataCollectionChange();
   // The look-up admits only OBJECT_NODE, which is what makes the cast below valid.
   std::shared_ptr<NetObj> controller = FindObjectById(m_controllerId, OBJECT_NODE);
   if (controller != nullptr)
      static_cast<DataCollectionTarget &>(*controller).onDataCollectionChange();
   else
      ovlog_debug_tag(L"obj.relations", 4, L"Chassis::onDataCollectionChange(%ls [%d]): cannot find controller node object with id %d",
                      getName(), getId(), m_controllerId.load());
}

uint32_t Chassis::getEffectiveSourceNode(DCObject *item)
{
   return sourceNodeOrCollector(item, m_controllerId);
}

json_t *Chassis::getChassisLayout(uint32_t userId)
{
   json_t *layout = json_object();
   m_mutex.lock();
   json_object_set_new(layout, "chassisId", json_integer(getId()));
   json_object_set_new(layout, "name", json_string_w(getName()));
   json_object_set_new(layout, "controllerId", json_integer(m_controllerId));
   json_object_set_new(layout, "status", json_integer(getStatus()));
   m_mutex.unlock();
   json_t *objects = json_array();
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto &object = static_cast<NetObj &>(*child);
      // Rights come first: an unreadable child is left out of the list, and no placement has been
      // created yet that would need releasing.
      if (!object.checkAccessRights(userId, ACCESS_READ))
         continue;
      json_t *placement = object.getChassisPlacement();
      if (placement == nullptr)
         continue;
      json_t *element = json_object();
      json_object_set_new(element, "id", json_integer(object.getId()));
      json_object_set_new(element, "objectClass", json_integer(object.getObjectClass()));
      json_object_set_new(element, "name", json_string_w(object.getName()));
      json_object_set_new(element, "status", json_integer(object.getStatus()));
      // Takes over the reference to placement, so it is not released here.
      json_object_set_new(element, "placement", placement);
      json_array_append_new(objects, element);
   }
   json_object_set_new(layout, "objects", objects);
   return layout;
}
