// The binding pass of owners that attach themselves to objects rather than
// gather them as children: dashboards, dashboard templates and network
// maps. Filter 0 runs over every candidate in one VM; the candidates keep
// the owner in their own list of dashboards and maps.
#include "ovcore-classes-autobind.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovsl-vm.h>

// Runs an owner's filter over objects from the global index and turns the verdicts into additions
// and removals. associateCandidatesByFilter passes a callback to runAutoBindDecisions, which
// gathers the candidates, evaluates them one after another and calls back only for verdicts that
// are to be acted on. The callback then changes the candidate's own list, and reports and logs
// only what really changed.
static const wchar_t DEBUG_TAG_ASSOCIATION[] = L"poll.autobind";

static std::unique_ptr<SharedObjectArray<NetObj>> GetAssociationCandidates()
{
   static const int classes[] = {OBJECT_SUBNET,      OBJECT_NETWORK,     OBJECT_CONTAINER, OBJECT_ZONE,
                                 OBJECT_SERVICEROOT, OBJECT_CONDITION,   OBJECT_COLLECTOR, OBJECT_FACILITY,
                                 OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_ROOM};
   return g_idxObjectById.getObjects(
       [](NetObj *object)
       {
          // Data collection targets qualify whatever their class, so the list above needs only the
          // other classes that may be bound.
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

bool AutoBindTarget::runAutoBindDecisions(const std::function<void(const std::shared_ptr<NetObj> &, bool)> &decide)
{
   // False means only that binding is switched off for filter 0; a pass without candidates still
   // returns true.
   if (!isAutoBindEnabled(0))
   {
      m_owner->sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return false;
   }
   // Read once, so the same rule holds for the whole pass.
   bool unbindEnabled = isAutoUnbindEnabled(0);
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = GetAssociationCandidates();
   // Passed by address to isApplicable, so a VM set up for one candidate serves the next. With no
   // candidates it stays null, and deleting null does nothing.
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &object : *candidates)
   {
      int decision = isApplicable(&vm, object, nullptr, 0, m_owner);
      // With unbinding off, an object that the filter now rejects keeps the owner. A verdict that
      // is neither bind nor unbind changes nothing in either case.
      if ((decision == AUTOBIND_BIND) || ((decision == AUTOBIND_UNBIND) && unbindEnabled))
         decide(object, decision == AUTOBIND_BIND);
   }
   delete vm;
   return true;
}

void AutoBindTarget::associateCandidatesByFilter(const wchar_t *className, const wchar_t *ownerKind)
{
   NetObj *owner = m_owner;
   runAutoBindDecisions(
       [owner, className, ownerKind](const std::shared_ptr<NetObj> &object, bool bind)
       {
          String kind = String(object->getObjectClassNameW()).toLowercase();
          // The result of addDashboard decides whether the addition is reported. If it returns
          // false, nothing more happens, because the branch below requires bind to be false.
          if (bind && object->addDashboard(owner->getId()))
          {
             owner->sendPollerMsg(L"   Adding to %ls %ls\r\n", kind.cstr(), object->getName());
             ovlog_debug_tag(DEBUG_TAG_ASSOCIATION, 4, L"%ls::autobindPoll(): adding %ls \"%ls\" [%u] to %ls \"%ls\" [%u]", className, ownerKind,
                             owner->getName(), owner->getId(), kind.cstr(), object->getName(), object->getId());
          }
          else if (!bind && object->removeDashboard(owner->getId()))
          {
             ovlog_debug_tag(DEBUG_TAG_ASSOCIATION, 4, L"%ls::autobindPoll(): removing %ls \"%ls\" [%u] from %ls \"%ls\" [%u]", className,
                             ownerKind, owner->getName(), owner->getId(), kind.cstr(), object->getName(), object->getId());
             owner->sendPollerMsg(L"   Removing from %ls %ls\r\n", kind.cstr(), object->getName());
          }
       });
}
