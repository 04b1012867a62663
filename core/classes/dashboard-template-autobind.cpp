// A dashboard template's automatic binding poll: one instance per object
// that filter 0 accepts, named by the name template, and none for the
// objects it rejects while unbinding is on. An instance a user deleted is
// made again at the next poll.
#include "ovcore-classes-dashboard.h"

#include "ovcore-classes-roots.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-memory.h"

#include <ovlog.h>
#include <ovthreadpool.h>

// Each decision of the filter goes through keepInstances to bindInstance or unbindInstance. The
// map m_instances, from object id to instance id, carries the state from one poll to the next: it
// decides between creating and renaming, and tells which dashboard to delete. The functions here
// take m_mutex only around the map itself and release it before they link, publish or delete
// dashboards. The template is marked as modified once, after all decisions, so that the map is
// saved.
static const wchar_t DEBUG_TAG_TEMPLATE_INSTANCES[] = L"poll.autobind";

void DashboardTemplate::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"dashboard template", [this] { keepInstances(); });
}

void DashboardTemplate::keepInstances()
{
   bool changed = false;
   runAutoBindDecisions(
       [this, &changed](const std::shared_ptr<NetObj> &object, bool bind)
       {
          if (bind)
          {
             // The call has to stand left of the ||. With the operands swapped, the first created
             // instance would make changed true, and the objects after it would no longer be
             // handled.
             changed = bindInstance(object) || changed;
             return;
          }
          unbindInstance(object);
          changed = true;
       });
   if (changed)
      setModified(CHANGE_CLASS_DATA);
}

// True tells the caller that createInstance was called, false that the instance was kept and at
// most renamed.
bool DashboardTemplate::bindInstance(const std::shared_ptr<NetObj> &object)
{
   String instanceName(ExpandText(getNameTemplate(), object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
   // A template that expands to nothing falls back to the object's own name.
   if (instanceName.isEmpty())
      instanceName = object->getName();
   // A deleted instance stays in the index until the syncer drops it.
   std::shared_ptr<NetObj> instance = FindObjectById(getInstanceId(object->getId()), OBJECT_DASHBOARD);
   // Covers an object without an entry, for which getInstanceId gives 0, an instance that no
   // longer exists, and one marked as deleted.
   if ((instance == nullptr) || instance->isDeleted())
   {
      createInstance(object, instanceName);
      return true;
   }
   renameInstance(instance, object, instanceName);
   return false;
}

// The template passes itself as the source, so the new dashboard starts with copies of its
// elements, columns and flags, and the object's id becomes the forced context.
void DashboardTemplate::createInstance(const std::shared_ptr<NetObj> &object, const String &instanceName)
{
   auto instance = MakeObject<Dashboard>(instanceName, object->getId(), this);
   instance->setComments(getCommentsSource().cstrOrNull());
   // On failure the map is left as it was, so the next poll tries again.
   if (!NetObjInsert(instance, true, false))
   {
      sendPollerMsg(L"\x7Fw   Dashboard instance %ls for object %ls not created: it cannot be stored\r\n", instanceName.cstr(),
                    object->getName());
      return;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   // The instance goes beside the template, under the template's first parent, or under the
   // dashboard root when the template has none. It has its parent before it is published.
   NetObj::linkObjects(parents->isEmpty() ? std::static_pointer_cast<NetObj>(g_dashboardRoot) : parents->getShared(0), instance);
   instance->publish();
   instance->calculateCompoundStatus(false);
   m_mutex.lock();
   // Overwrites the entry of an earlier instance that was deleted.
   m_instances[object->getId()] = instance->getId();
   m_mutex.unlock();
   sendPollerMsg(L"   Creating dashboard instance %ls for object %ls\r\n", instanceName.cstr(), object->getName());
   ovlog_debug_tag(DEBUG_TAG_TEMPLATE_INSTANCES, 4,
                   L"DashboardTemplate::autobindPoll(): creating dashboard instance \"%ls\" for object \"%ls\" [%u]", instanceName.cstr(),
                   object->getName(), object->getId());
}

// The stored name is cut to its room, so it is compared with the name cut
// the same way: a long expansion does not rename the instance at every poll.
void DashboardTemplate::renameInstance(const std::shared_ptr<NetObj> &instance, const std::shared_ptr<NetObj> &object,
                                       const String &instanceName)
{
   String storedName = instanceName.left(NAME_SIZE - 1);
   String oldName(instance->getName());
   if (oldName.equals(storedName))
      return;
   sendPollerMsg(L"   Renaming dashboard instance %ls to %ls for object %ls\r\n", oldName.cstr(), instanceName.cstr(), object->getName());
   ovlog_debug_tag(DEBUG_TAG_TEMPLATE_INSTANCES, 4,
                   L"DashboardTemplate::autobindPoll(): renaming dashboard instance \"%ls\" [%u] to \"%ls\" for object \"%ls\" [%u]",
                   oldName.cstr(), instance->getId(), instanceName.cstr(), object->getName(), object->getId());
   instance->setName(storedName);
}

void DashboardTemplate::unbindInstance(const std::shared_ptr<NetObj> &object)
{
   m_mutex.lock();
   auto entry = m_instances.find(object->getId());
   // The id is read before the erase, which invalidates the iterator.
   uint32_t instanceId = (entry != m_instances.end()) ? entry->second : 0;
   if (entry != m_instances.end())
      m_instances.erase(entry);
   m_mutex.unlock();
   std::shared_ptr<NetObj> instance = FindObjectById(instanceId, OBJECT_DASHBOARD);
   // Null when the object had no instance or the instance is already gone; the entry has been
   // removed in either case.
   if (instance != nullptr)
   {
      sendPollerMsg(L"   Deleting dashboard instance %ls for object %ls\r\n", instance->getName(), object->getName());
      ovlog_debug_tag(DEBUG_TAG_TEMPLATE_INSTANCES, 4,
                      L"DashboardTemplate::autobindPoll(): deleting dashboard instance \"%ls\" [%u] for object \"%ls\" [%u]",
                      instance->getName(), instance->getId(), object->getName(), object->getId());
      // The captured shared pointer keeps the instance alive until the pool runs the deletion.
      ThreadPoolExecute(g_mainThreadPool, [instance] { instance->deleteObject(); });
   }
}
