// A dashboard's automatic binding poll: filter 0 decides for every
// candidate whether the dashboard is among the candidate's dashboards.
// The candidates take the change themselves; the dashboard is not marked.
#include "ovcore-classes-dashboard.h"

#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovsl-vm.h>

static const wchar_t DEBUG_TAG_DASHBOARD_AUTOBIND[] = L"poll.autobind";

std::unique_ptr<SharedObjectArray<NetObj>> DashboardBase::getAutoBindCandidates()
{
   static const int classes[] = {OBJECT_SUBNET,      OBJECT_NETWORK,     OBJECT_CONTAINER, OBJECT_ZONE,
                                 OBJECT_SERVICEROOT, OBJECT_CONDITION,   OBJECT_COLLECTOR, OBJECT_FACILITY,
                                 OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_ROOM};
   return g_idxObjectById.getObjects(
       [](NetObj *object)
       {
          if (object->isDataCollectionTarget())
             return true;
          int objectClass = object->getObjectClass();
          for (int c : classes)
          {
             if (c == objectClass)
                return true;
          }
          return false;
       });
}

void Dashboard::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"dashboard", [this] { associateByFilter(); });
}

bool DashboardBase::runAutoBindDecisions(const std::function<void(const std::shared_ptr<NetObj> &, bool)> &decide)
{
   if (!isAutoBindEnabled(0))
   {
      sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return false;
   }
   bool unbindEnabled = isAutoUnbindEnabled(0);
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = getAutoBindCandidates();
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &object : *candidates)
   {
      int decision = isApplicable(&vm, object, nullptr, 0, this);
      if ((decision == AUTOBIND_BIND) || ((decision == AUTOBIND_UNBIND) && unbindEnabled))
         decide(object, decision == AUTOBIND_BIND);
   }
   delete vm;
   return true;
}

void Dashboard::associateByFilter()
{
   runAutoBindDecisions(
       [this](const std::shared_ptr<NetObj> &object, bool bind)
       {
          String kind = String(object->getObjectClassNameW()).toLowercase();
          if (bind && object->addDashboard(id))
          {
             sendPollerMsg(L"   Adding to %ls %ls\r\n", kind.cstr(), object->getName());
             ovlog_debug_tag(DEBUG_TAG_DASHBOARD_AUTOBIND, 4,
                             L"Dashboard::autobindPoll(): adding dashboard \"%ls\" [%u] to %ls \"%ls\" [%u]", name, id, kind.cstr(),
                             object->getName(), object->getId());
          }
          else if (!bind && object->removeDashboard(id))
          {
             ovlog_debug_tag(DEBUG_TAG_DASHBOARD_AUTOBIND, 4,
                             L"Dashboard::autobindPoll(): removing dashboard \"%ls\" [%u] from %ls \"%ls\" [%u]", name, id, kind.cstr(),
                             object->getName(), object->getId());
             sendPollerMsg(L"   Removing from %ls %ls\r\n", kind.cstr(), object->getName());
          }
       });
}
