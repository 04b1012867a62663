// The template's automatic binding poll: filter 0 decides for every
// candidate whether the template applies to it. A target the filter accepts
// again keeps the template when its removal was pending; one it rejects
// loses the template after the grace period, or at once without one, as in
// the targets' own configuration polls.
#include "ovcore-classes-template.h"

#include "../datacoll/autobind-events.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-events-codes.h"

#include <ovlog.h>
#include <ovsl-vm.h>

static const wchar_t DEBUG_TAG_AUTOBIND_POLL[] = L"poll.autobind";

void Template::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   bool bindingEnabled = false;
   runAutoBindPoll(
       this, &autobindPollState(), poller, session, requestId, L"template", [this, &bindingEnabled] { bindingEnabled = applyByFilter(); },
       [this, &bindingEnabled]
       {
          // A disabled pass and one that ran over the candidates end with lines of their own.
          ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 5,
                          bindingEnabled ? L"Finished autobind poll of template \"%ls\" [%u])"
                                         : L"Finished autobind poll of template %ls [%u])",
                          name, id);
       });
}

bool Template::applyByFilter()
{
   if (!isAutoBindEnabled(0))
   {
      sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return false;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = getObjectsForAutoBind(L"TemplateAutoApply");
   bool unbindEnabled = isAutoUnbindEnabled(0);
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &candidate : *candidates)
   {
      if (candidate->isDeleted() || candidate->isDeleteInitiated())
         continue;
      // Every kind of candidate collects data.
      auto target = std::static_pointer_cast<DataCollectionTarget>(candidate);
      int decision = isApplicable(&vm, candidate, nullptr, 0, this);
      if (decision == AUTOBIND_BIND)
         applyByFilter(target);
      else if ((decision == AUTOBIND_UNBIND) && unbindEnabled && isDirectChild(target->getId()))
         target->scheduleTemplateRemoval(this, this);
   }
   delete vm;
   return true;
}

void Template::applyByFilter(const std::shared_ptr<DataCollectionTarget> &target)
{
   if (target->cancelTemplateRemoval(*this))
   {
      sendPollerMsg(L"   Pending removal from \"%ls\" cancelled\r\n", target->getName());
      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                      L"Template::autobindPoll(): pending removal of template \"%ls\" [%u] from object \"%ls\" [%u] cancelled", name, id,
                      target->getName(), target->getId());
   }
   if (isDirectChild(target->getId()))
      return;

   std::shared_ptr<Template> conflict = findExclusionGroupConflict(*target);
   if (conflict != nullptr)
   {
      String group = getExclusionGroup();
      sendPollerMsg(L"   Skipping \"%ls\" - template \"%ls\" from the same exclusion group \"%ls\" already applied\r\n", target->getName(),
                    conflict->getName(), group.cstr());
      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                      L"Template::autobindPoll(): skipping binding of template \"%ls\" [%u] to object \"%ls\" [%u] - template \"%ls\" [%u] "
                      L"from exclusion group \"%ls\" already applied",
                      name, id, target->getName(), target->getId(), conflict->getName(), conflict->getId(), group.cstr());
      return;
   }
   sendPollerMsg(L"   Applying to \"%ls\"\r\n", target->getName());
   ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4, L"Template::autobindPoll(): binding object \"%ls\" [%u] to template \"%ls\" [%u]",
                   target->getName(), target->getId(), name, id);
   if (applyToTarget(target))
      PostAutoBindEvent(SYS_TEMPLATE_AUTOAPPLY, *target, L"template", *this);
}
