// The templates' automatic apply and remove rules, run for one target in
// its configuration poll, the removal of a template from a target (now or
// after the grace period, through a one-time scheduled task that a later
// apply decision cancels) and the target's templates for scripts.
#include "../datacoll/autobind-events.h"
#include "ovcore-classes-template.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-scheduler.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

// Keeps a target's templates in line with their rules. applyTemplates evaluates each enabled
// template: a bind decision goes to ApplyTemplateByRule, an unbind decision to
// scheduleTemplateRemoval, which removes at once or leaves a one-time task. That task later enters
// the removeTemplate overload taking task parameters, which finds both objects again and calls the
// one that does the work. Scheduling, the duplicate check and cancelling share nothing but the
// task key, so all three must build it the same way.
static const wchar_t DEBUG_TAG_AUTOBIND_POLL[] = L"poll.autobind";
static const wchar_t REMOVE_TEMPLATE_TASK[] = L"DataCollection.RemoveTemplate";

static constexpr time_t SECONDS_PER_GRACE_DAY = 86400;

// Names one template and target pair: template 12 and target 345 give
// "Delete.Template.12.NetObj.345". If the format changes, tasks scheduled under the old key are no
// longer found, neither as duplicates nor for cancelling.
static String RemovalTaskKey(uint32_t templateId, uint32_t targetId)
{
   return String::format(L"Delete.Template.%u.NetObj.%u", templateId, targetId);
}

// pollObject serves only to receive the poller message; the template is taken off this object. The
// link goes first, then the removal from the target is queued on the template, and the event is
// posted without waiting for that queue.
void DataCollectionTarget::removeTemplate(Template *t, NetObj *pollObject)
{
   pollObject->sendPollerMsg(L"   Removing template %ls from %ls\r\n", t->getName(), name);
   ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                   L"DataCollectionTarget::removeTemplate(): removing template %d \"%ls\" from object %d \"%ls\"", t->getId(), t->getName(),
                   id, name);
   NetObj::unlinkObjects(std::static_pointer_cast<NetObj>(t->shared_from_this()), self());
   t->queueRemoveFromTarget(id, true);
   PostAutoBindEvent(SYS_TEMPLATE_AUTOREMOVE, *this, L"template", *t);
}

void DataCollectionTarget::removeTemplate(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   // The task carries the target as its object id and the template as a GUID in its persistent
   // data. If either can no longer be found, the task ends without doing anything. The rule is not
   // evaluated again here, so a removal that is no longer wanted has to be cancelled before the
   // task runs.
   std::shared_ptr<NetObj> object = FindObjectById(parameters->m_objectId);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return;
   uuid guid = (parameters->m_persistentData != nullptr) ? uuid::parse(parameters->m_persistentData) : uuid();
   std::shared_ptr<Template> t = std::dynamic_pointer_cast<Template>(FindObjectByGUID(guid, OBJECT_TEMPLATE));
   if (t != nullptr)
      static_cast<DataCollectionTarget &>(*object).removeTemplate(t.get(), object.get());
}

void DataCollectionTarget::scheduleTemplateRemoval(Template *t, NetObj *pollObject)
{
   // Zero, the default, and negative values mean no grace period: the template is removed within
   // this call.
   int32_t gracePeriod = ConfigReadInt(L"DataCollection.TemplateRemovalGracePeriod", 0);
   if (gracePeriod <= 0)
   {
      removeTemplate(t, pollObject);
      return;
   }

   String key = RemovalTaskKey(t->getId(), id);
   // The unbind decision comes back at every poll during the grace period, because the template
   // stays linked until the task runs. Without this check each poll would add another task. The
   // first task keeps its time, so repeated polls do not push the removal back.
   if (CountScheduledTasksByKey(key) > 0)
   {
      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                      L"DataCollectionTarget::scheduleTemplateRemoval(\"%ls\" [%u]): removal of template \"%ls\" [%u] already scheduled",
                      name, id, t->getName(), t->getId());
      pollObject->sendPollerMsg(L"   Removal of template %ls from %ls already scheduled\r\n", t->getName(), name);
      return;
   }
   wchar_t guid[64];
   // A grace period of 3 days gives now + 3 * 86400 = 259200 seconds. The constant is a time_t, so
   // the product is not limited to int32_t where time_t is wider; in 32 bits it would overflow
   // from 24856 days on. The GUID and id passed here are what the task handler reads back.
   AddOneTimeScheduledTask(REMOVE_TEMPLATE_TASK, SchedulerNow() + gracePeriod * SECONDS_PER_GRACE_DAY, t->getGuid().toString(guid), nullptr,
                           0, id, SYSTEM_ACCESS_FULL, L"", key, true);
   ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                   L"DataCollectionTarget::scheduleTemplateRemoval(\"%ls\" [%u]): scheduled removal of template \"%ls\" [%u]", name, id,
                   t->getName(), t->getId());
   pollObject->sendPollerMsg(L"   Scheduled removal of template %ls from %ls\r\n", t->getName(), name);
}

bool DataCollectionTarget::cancelTemplateRemoval(const Template &t)
{
   // True only if a task was really pending, which lets the caller report a cancellation just when
   // there was one.
   return DeleteScheduledTasksByKey(RemovalTaskKey(t.getId(), id)) > 0;
}

// The template applies to the target: a pending removal is cancelled, and a
// template not yet above the target is applied unless another of its
// exclusion group already is.
static void ApplyTemplateByRule(DataCollectionTarget *target, Template *t)
{
   // Must come before the check for an existing link: a template waiting for removal is still
   // linked, so returning early would leave its task in place and the template would be removed
   // although the rule applies again.
   if (target->cancelTemplateRemoval(*t))
   {
      target->sendPollerMsg(L"   Pending removal from template \"%ls\" cancelled\r\n", t->getName());
      ovlog_debug_tag(DEBUG_TAG_BIND, 4,
                      L"DataCollectionTarget::applyTemplates(): pending template \"%ls\" [%u] removal from object \"%ls\" [%u] cancelled",
                      t->getName(), t->getId(), target->getName(), target->getId());
   }
   if (t->isDirectChild(target->getId()))
      return;

   // Checked only for a template that is not linked yet, so one already applied is never taken off
   // by this test.
   std::shared_ptr<Template> conflict = t->findExclusionGroupConflict(*target);
   if (conflict != nullptr)
   {
      String group = t->getExclusionGroup();
      target->sendPollerMsg(L"   Skipping template \"%ls\" - template \"%ls\" from the same exclusion group \"%ls\" already applied\r\n",
                            t->getName(), conflict->getName(), group.cstr());
      ovlog_debug_tag(
          DEBUG_TAG_BIND, 4,
          L"DataCollectionTarget::applyTemplates(): skipping template \"%ls\" [%u] for object \"%ls\" [%u] - template \"%ls\" [%u] from "
          L"exclusion group \"%ls\" already applied",
          t->getName(), t->getId(), target->getName(), target->getId(), conflict->getName(), conflict->getId(), group.cstr());
      return;
   }
   target->sendPollerMsg(L"   Applying template \"%ls\"\r\n", t->getName());
   ovlog_debug_tag(DEBUG_TAG_BIND, 4, L"DataCollectionTarget::applyTemplates(): applying template \"%ls\" [%u] to object \"%ls\" [%u]",
                   t->getName(), t->getId(), target->getName(), target->getId());
   t->applyToTarget(std::static_pointer_cast<DataCollectionTarget>(target->shared_from_this()));
   PostAutoBindEvent(SYS_TEMPLATE_AUTOAPPLY, *target, L"template", *t);
}

void DataCollectionTarget::applyTemplates()
{
   if (IsShutdownInProgress() || !IsServerFlagSet(AF_AUTOBIND_ON_CONF_POLL))
      return;
   sendPollerMsg(L"Processing template automatic apply rules\r\n");
   std::unique_ptr<SharedObjectArray<NetObj>> templates = g_idxObjectById.getObjects(
       [](NetObj *object)
       {
          // The loop below casts to Template without a check and relies on this filter letting
          // nothing else through.
          auto t = (object->getObjectClass() == OBJECT_TEMPLATE) ? dynamic_cast<Template *>(object) : nullptr;
          return (t != nullptr) && !t->isDeleted() && t->isAutoBindEnabled(0);
       });
   std::shared_ptr<NetObj> target = self();
   for (const std::shared_ptr<NetObj> &object : *templates)
   {
      auto t = static_cast<Template *>(object.get());
      OVSL_VM *vm = nullptr;
      int decision = t->isApplicable(&vm, target, nullptr, 0, nullptr);
      delete vm;
      // A bind decision is passed on even when the template is already applied, since a pending
      // removal may need cancelling. An unbind decision counts only if the template allows
      // automatic removal and is linked to this target.
      if (decision == AUTOBIND_BIND)
         ApplyTemplateByRule(this, t);
      else if ((decision == AUTOBIND_UNBIND) && t->isAutoUnbindEnabled(0) && t->isDirectChild(id))
         scheduleTemplateRemoval(t, this);
   }
}

OVSL_Array *DataCollectionTarget::getTemplatesForOVSL(OVSL_VM *vm)
{
   // Parents that fail either check are left out without an error, so a script may see fewer
   // templates than are applied, or an empty array.
   auto templates = new OVSL_Array(vm);
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(OBJECT_TEMPLATE));
   for (const std::shared_ptr<NetObj> &parent : *parents)
   {
      // The VM logs a refusal.
      if (parent->isTrustedObject(id) && vm->validateAccess(0, 1, parent.get()))
         templates->append(parent->createOVSLObject(vm));
   }
   return templates;
}
