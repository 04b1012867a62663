// Deleting an object: module hooks, the delete event, removal from the indexes, detaching from
// parents and children (deleting the children it alone held and emptied subnets), the parents'
// status recalculated, and live objects told of every object deleted.
#include "hook-list.h"

#include "ovcore-kernel-modules.h"
#include "ovcore-objects-change-events.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-deletion-steps.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-scheduler.h"

#include <ovlog.h>
#include <ovsrvflags.h>

bool NetObj::deleteObject(NetObj *initiator, SharedObjectArray<NetObj> *deletedObjects)
{
   ovlog_debug_tag(L"obj.lifecycle", 4, L"Deleting object %d [%ls]", id, name);

   m_mutex.lock();
   if (m_isDeleteInitiated)
   {
      m_mutex.unlock();
      ovlog_debug_tag(L"obj.lifecycle", 4, L"Attempt to call NetObj::deleteObject() multiple times for object %d [%ls]", id, name);
      return false;
   }
   m_isDeleteInitiated = true;
   m_isUnpublished = true;
   m_mutex.unlock();

   SharedObjectArray<NetObj> localDeletedObjects;
   SharedObjectArray<NetObj> *deleted = (deletedObjects != nullptr) ? deletedObjects : &localDeletedObjects;

   if (!(g_flags & AF_SHUTDOWN))
      ForEachModuleEntry(&OVMODULE::pfPreObjectDelete, [this](const OVMODULE &, auto hook) { hook(this); return false; });

   prepareForDeletion();

   ovlog_debug_tag(L"obj.lifecycle", 5, L"NetObj::deleteObject(): deleting object %d from indexes", id);
   NetObjDeleteFromIndexes(*this);

   SharedObjectArray<NetObj> toDelete;
   SharedObjectArray<NetObj> toRecalculate;
   detachChildren(&toDelete);
   detachParents(initiator, &toDelete, &toRecalculate);

   for (const std::shared_ptr<NetObj> &object : toDelete)
   {
      ovlog_debug_tag(L"obj.relations", 5, L"NetObj::deleteObject(): calling deleteObject() on %ls [%d]", object->name, object->id);
      object->deleteObject(this, deleted);
   }

   for (const std::shared_ptr<NetObj> &object : toRecalculate)
      object->calculateCompoundStatus(false);

   DeleteScheduledTasksByObjectId(id, false);

   m_mutex.lock();
   m_isUnpublished = false;
   m_isDeleted = true;
   setModified(CHANGE_ALL);
   m_mutex.unlock();

   deleted->add(self());
   ovlog_debug_tag(L"obj.lifecycle", 4, L"Object [%u] deleted successfully", id);

   if (deletedObjects == nullptr)
   {
      ovlog_debug_tag(L"obj.lifecycle", 5, L"NetObj::deleteObject(%ls [%u]): sending batched onObjectDelete notifications for %d objects", name,
                      id, deleted->size());
      notifyLiveObjectsOfDeletion(*deleted);
   }
   return true;
}

// The child list is taken whole under its lock and worked on after the lock
// is released: a child's locks are never taken while this object holds one
// of its list locks, so propagation into the child cannot deadlock with it.
void NetObj::detachChildren(SharedObjectArray<NetObj> *toDelete)
{
   ovlog_debug_tag(L"obj.relations", 5, L"NetObj::deleteObject(): clearing child list for object %d", id);
   for (const std::shared_ptr<NObject> &child : takeList(&childList, &childListLock))
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getParentsCount(-1) == 1 && object->isDirectParent(id))
      {
         toDelete->add(object);
      }
      else
      {
         ovlog_debug_tag(L"obj.relations", 5, L"NetObj::deleteObject(): calling deleteParentReference() on %ls [%u]", object->name, object->id);
         object->deleteParentReference(id);
         object->setModified(CHANGE_RELATIONS);
      }
   }
}

void NetObj::detachParents(NetObj *initiator, SharedObjectArray<NetObj> *toDelete, SharedObjectArray<NetObj> *toRecalculate)
{
   ovlog_debug_tag(L"obj.relations", 5, L"NetObj::deleteObject(): clearing parent list for object %ls [%u]", name, id);
   for (const std::shared_ptr<NObject> &parent : takeList(&parentList, &parentListLock))
   {
      if (parent.get() == initiator)
         continue;
      auto object = std::static_pointer_cast<NetObj>(parent);
      object->deleteChildReference(id);
      object->setModified(CHANGE_RELATIONS);
      if (object->getObjectClass() == OBJECT_SUBNET && (g_flags & AF_DELETE_EMPTY_SUBNETS) && object->getChildrenCount(-1) == 0)
         toDelete->add(object);
      else
         toRecalculate->add(object);
   }
}

void NetObj::notifyLiveObjectsOfDeletion(const SharedObjectArray<NetObj> &deletedObjects)
{
   std::unique_ptr<SharedObjectArray<NetObj>> liveObjects = g_idxObjectById.getObjects([](NetObj *object) { return !object->isDeleted(); });
   for (const std::shared_ptr<NetObj> &object : *liveObjects)
      for (const std::shared_ptr<NetObj> &deleted : deletedObjects)
         if (deleted->id != object->id)
            object->onObjectDelete(*deleted);
}

static HookList<ObjectDeletionStep> s_deletionSteps;

void AddObjectDeletionStep(ObjectDeletionStep step)
{
   s_deletionSteps.add(step);
}

void NetObj::prepareForDeletion()
{
   executeHookScript(L"ObjectDelete");

   ReportObjectDeleted(*this);

   for (ObjectDeletionStep step : s_deletionSteps)
      step(*this);
}

uint32_t NetObj::getDeleteEventCode() const
{
   return 0;
}

void NetObj::onObjectDelete(const NetObj &object)
{
   LockGuard lock(m_mutex);

   if (m_trustedObjects != nullptr && m_trustedObjects->contains(object.id))
   {
      ovlog_debug_tag(L"obj.relations", 5, L"NetObj::onObjectDelete(%ls [%u]): deleted object %ls [%u] was listed as trusted object", name, id,
                      object.name, object.id);
      m_trustedObjects->remove(m_trustedObjects->indexOf(object.id));
      if (m_trustedObjects->isEmpty())
      {
         delete m_trustedObjects;
         m_trustedObjects = nullptr;
      }
      setModified(CHANGE_PROPERTIES);
   }

   int dashboard = m_dashboards.indexOf(object.id);
   if (dashboard != -1)
   {
      m_dashboards.remove(dashboard);
      ovlog_debug_tag(L"obj.relations", 3, L"NetObj::onObjectDelete(%ls [%u]): deleted dashboard %ls [%u] was listed as object's dashboard", name,
                      id, object.name, object.id);
      setModified(CHANGE_DASHBOARDS);
   }

   if (m_drillDownObjectId == object.id)
   {
      m_drillDownObjectId = 0;
      ovlog_debug_tag(L"obj.relations", 3, L"NetObj::onObjectDelete(%ls [%u]): deleted object %ls [%u] was used as drill down object", name, id,
                      object.name, object.id);
      setModified(CHANGE_PROPERTIES);
   }
}

void NetObj::destroy()
{
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      object->deleteParentReference(id);
      if (object->getParentsCount(-1) == 0)
         object->destroy();
   }

   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      parent->deleteChildReference(id);
}

std::vector<std::shared_ptr<NObject>> NetObj::takeList(LinkList *list, WritePreferringRWLock *lock)
{
   lock->writeLock();
   std::vector<std::shared_ptr<NObject>> objects = list->take();
   lock->unlock();
   return objects;
}
