// A business service's configuration poll: its automatic checks kept in
// step with its two filters, filter 0 over the objects of the admitted
// classes (object checks), filter 1 over every item of every data
// collection target (DCI checks). Only the service's own automatic checks
// count as existing; checks of deleted objects stay, since the pass visits
// only objects that exist.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cwchar>
#include <set>

namespace
{
// Compares what the filters decide now with the checks the service has, then adds or deletes the
// difference. configurationPoll runs the object pass and then the DCI pass, between
// BeginObjectPoll and EndObjectPoll. Both passes take a decision for each candidate, look for its
// check with findAutomaticCheck, and act only when the two disagree, so repeating a poll with the
// same decisions makes no duplicates. Each pass shares one script VM among its filter calls and
// frees it at the end.
constexpr int OBJECT_FILTER = 0;
constexpr int DCI_FILTER = 1;

// The classes that may get automatic object checks; empty admits every class.
std::set<int> AdmittedClasses()
{
   // Holds at most 1023 characters of the configured list and the terminator.
   wchar_t filter[1024];
   ConfigReadStr(L"BusinessServices.Check.AutobindClassFilter", filter, 1024, L"AccessPoint,Cluster,Interface,NetworkService,Node");
   std::set<int> classes;
   // Walks the list name by name. For "Node, Cluster" the first turn takes 4 characters, and the
   // next starts after the comma with " Cluster", where first is 1 and last is 7, giving
   // "Cluster". After a trailing comma start stands on the terminator and the loop ends.
   for (const wchar_t *start = filter; *start != 0;)
   {
      const wchar_t *end = wcschr(start, L',');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - start) : wcslen(start);
      std::wstring name(start, length);
      size_t first = name.find_first_not_of(L" \t");
      size_t last = name.find_last_not_of(L" \t");
      // An item that is empty or blank, as between two commas in a row, has no first character and
      // is passed over.
      if (first != std::wstring::npos)
      {
         int objectClass = NetObj::getObjectClassByNameW(name.substr(first, last - first + 1).c_str());
         // Class 0 means the name was not recognised; such a name is left out.
         if (objectClass != 0)
            classes.insert(objectClass);
      }
      start = (end != nullptr) ? end + 1 : start + length;
   }
   return classes;
}
} // namespace

std::shared_ptr<BusinessServiceCheck> BusinessService::findAutomaticCheck(BusinessServiceCheckType type, uint32_t objectId,
                                                                          uint32_t dciId) const
{
   // The list's lock is held while getType and the other getters take each check's own lock, so
   // code that holds a check's lock must not go on to take m_checkMutex.
   LockGuard guard(m_checkMutex);
   for (const auto &check : m_checks)
   {
      // A check made by the passes below carries this service's id as its prototype service. One
      // made by hand has 0 and one copied from another service has that service's id, so neither
      // matches. The item id is compared for DCI checks only.
      if ((check->getPrototypeServiceId() == getId()) && (check->getType() == type) && (check->getRelatedObject() == objectId) &&
          ((type != BusinessServiceCheckType::DCI) || (check->getRelatedDci() == dciId)))
         return check;
   }
   return nullptr;
}

void BusinessService::validateAutomaticObjectChecks()
{
   if (!isAutoBindEnabled(OBJECT_FILTER))
   {
      sendPollerMsg(L"Automatic creation of object based checks is disabled\r\n");
      return;
   }
   ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticObjectChecks(%ls): validating object based checks", name);
   sendPollerMsg(L"Validating automatically created object based checks\r\n");

   std::set<int> classes = AdmittedClasses();
   // Starts null and is handed by address to each isApplicable call, so one VM can serve the whole
   // pass; deleting it at the end is harmless if it is still null.
   OVSL_VM *vm = nullptr;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (const auto &object : *objects)
   {
      // An object outside the admitted classes counts as unbind without its filter being run.
      // Taking a class off the list therefore removes the checks of its objects at the next poll,
      // provided automatic unbinding is enabled.
      int decision = (!classes.empty() && (classes.count(object->getObjectClass()) == 0))
                         ? AUTOBIND_UNBIND
                         : isApplicable(&vm, object, nullptr, OBJECT_FILTER, this);
      // No decision leaves things as they are: an existing check stays and a missing one is not
      // made.
      if (decision == AUTOBIND_NO_DECISION)
         continue;
      std::shared_ptr<BusinessServiceCheck> existing = findAutomaticCheck(BusinessServiceCheckType::OBJECT, object->getId(), 0);
      if ((decision == AUTOBIND_BIND) && (existing == nullptr))
      {
         // The service's threshold is copied at this moment. A value of 0 makes the check fall
         // back to the configured default each time it is evaluated.
         auto check = std::make_shared<BusinessServiceCheck>(getId(), BusinessServiceCheckType::OBJECT, object->getId(), 0, object->getName(),
                                                             static_cast<int32_t>(getObjectStatusThreshold()));
         // Made again at the next poll, once the database takes its identifier.
         if (check->getId() == 0)
            continue;
         // The check joins the service's list before clients are told of it.
         appendCheck(check);
         ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticObjectChecks(%ls): object check %ls [%u] created", name,
                         object->getName(), check->getId());
         sendPollerMsg(L"   Object based check \"%ls\" created\r\n", object->getName());
         notifyCheckUpdate(*this, *check);
      }
      else if ((decision == AUTOBIND_UNBIND) && isAutoUnbindEnabled(OBJECT_FILTER) && (existing != nullptr))
      {
         ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticObjectChecks(%ls): object check %ls [%u] deleted", name,
                         object->getName(), existing->getId());
         sendPollerMsg(L"   Object based check \"%ls\" deleted\r\n", object->getName());
         deleteCheck(existing->getId());
      }
   }
   delete vm;
}

void BusinessService::validateAutomaticDCIChecks()
{
   if (!isAutoBindEnabled(DCI_FILTER))
   {
      sendPollerMsg(L"Automatic creation of DCI based checks is disabled\r\n");
      return;
   }
   ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticDCIChecks(%ls): validating DCI based checks", name);
   sendPollerMsg(L"Validating automatically created DCI based checks\r\n");

   OVSL_VM *vm = nullptr;
   // The predicate is what makes the cast to DataCollectionTarget below valid.
   std::unique_ptr<SharedObjectArray<NetObj>> targets = g_idxObjectById.getObjects([](NetObj *object) { return object->isDataCollectionTarget(); });
   for (const auto &object : *targets)
   {
      SharedObjectArray<DCObject> items =
          static_cast<DataCollectionTarget &>(*object).getDCObjectsByFilter([](DCObject *) { return true; }, 0);
      for (const auto &item : items)
      {
         int decision = isApplicable(&vm, object, item, DCI_FILTER, this);
         // An unbind that may not be carried out is dropped here, which spares the search for an
         // existing check.
         if ((decision == AUTOBIND_NO_DECISION) || ((decision == AUTOBIND_UNBIND) && !isAutoUnbindEnabled(DCI_FILTER)))
            continue;
         // Object id and item id together identify the check, so each item of a target can have
         // its own.
         std::shared_ptr<BusinessServiceCheck> existing = findAutomaticCheck(BusinessServiceCheckType::DCI, object->getId(), item->getId());
         if ((decision == AUTOBIND_UNBIND) && (existing != nullptr))
         {
            // Taken before the deletion because the messages still need it.
            SharedString description = existing->getDescription();
            ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticDCIChecks(%ls): DCI check %ls [%u] deleted", name,
                            description.cstr(), existing->getId());
            sendPollerMsg(L"   DCI based check \"%ls\" deleted\r\n", description.cstr());
            deleteCheck(existing->getId());
         }
         else if ((decision == AUTOBIND_BIND) && (existing == nullptr))
         {
            wchar_t description[1024];
            // The name joins object and item, as in "server1: CPU load", so checks on like-named
            // items of different objects can be told apart.
            swprintf(description, 1024, L"%ls: %ls", object->getName(), item->getName().cstr());
            auto check = std::make_shared<BusinessServiceCheck>(getId(), BusinessServiceCheckType::DCI, object->getId(), item->getId(),
                                                                description, static_cast<int32_t>(getDciStatusThreshold()));
            // Id 0 means none could be allocated. The check is dropped unannounced, and as no
            // check exists for the item, the next poll tries again.
            if (check->getId() == 0)
               continue;
            appendCheck(check);
            ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::validateAutomaticDCIChecks(%ls): DCI check %ls [%u] created", name, description,
                            check->getId());
            sendPollerMsg(L"   DCI based check \"%ls\" created\r\n", description);
            notifyCheckUpdate(*this, *check);
         }
      }
   }
   delete vm;
}

void BusinessService::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::configurationPoll(%ls): started", name);
   int64_t startTime;
   // On success it fills startTime, which EndObjectPoll needs at the end. On refusal no poll was
   // begun, so this branch returns without calling EndObjectPoll.
   if (!BeginObjectPoll(*this, *this, configurationPollState(), poller, session, requestId, &startTime))
   {
      // The requestor is set just long enough for the cancel message to reach the session that
      // asked for the poll, then cleared.
      setPollRequestor(session, requestId);
      sendPollerMsg(L"Server shutdown in progress, poll canceled \r\n");
      setPollRequestor(nullptr, 0);
      return;
   }
   sendPollerMsg(L"Configuration poll started\r\n");
   validateAutomaticObjectChecks();
   validateAutomaticDCIChecks();
   sendPollerMsg(L"Configuration poll finished\r\n");
   ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessService::configurationPoll(%ls): finished", name);
   EndObjectPoll(*this, *this, configurationPollState(), startTime);
}
