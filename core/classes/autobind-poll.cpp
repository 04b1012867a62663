// The automatic binding poll from the owner's side: the frame every owner's
// poll runs in, the candidates of a pass, and the pass of containers, which
// runs filter 0 over every candidate in one VM and makes the candidate the
// owner's child or takes it away.
#include "ovcore-classes-autobind.h"

#include "../datacoll/autobind-events.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-binding.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovtime.h>


static const wchar_t DEBUG_TAG_AUTOBIND_POLL[] = L"poll.autobind";

namespace
{
// The kinds of object besides nodes that a pass takes only while the
// configuration variable of their kind, with the pass's suffix, is on.
struct OptionalCandidateKind
{
   const wchar_t *prefix;
   int objectClass;
};

const OptionalCandidateKind s_optionalCandidateKinds[] = {
    {L"Objects.AccessPoints.", OBJECT_ACCESSPOINT}, {L"Objects.Clusters.", OBJECT_CLUSTER},
    {L"Objects.Collectors.", OBJECT_COLLECTOR},     {L"Objects.CoolingZones.", OBJECT_COOLINGZONE},
    {L"Objects.Facilities.", OBJECT_FACILITY},      {L"Objects.MobileDevices.", OBJECT_MOBILEDEVICE},
    {L"Objects.PowerDomains.", OBJECT_POWERDOMAIN}, {L"Objects.Racks.", OBJECT_RACK},
    {L"Objects.Rooms.", OBJECT_ROOM},               {L"Objects.Sensors.", OBJECT_SENSOR},
};
} // namespace

std::unique_ptr<SharedObjectArray<NetObj>> AutoBindTarget::getObjectsForAutoBind(const wchar_t *optionSuffix)
{
   // One bit per class code; every code of a candidate kind is below 64.
   uint64_t classes = UINT64_C(1) << OBJECT_NODE;
   for (const OptionalCandidateKind &kind : s_optionalCandidateKinds)
   {
      if (ConfigReadBoolean((String(kind.prefix) + optionSuffix).cstr(), false))
         classes |= UINT64_C(1) << kind.objectClass;
   }
   return g_idxObjectById.getObjects(
       [classes](NetObj *object)
       {
          int objectClass = object->getObjectClass();
          return (objectClass >= 0) && (objectClass < 64) && ((classes & (UINT64_C(1) << objectClass)) != 0);
       });
}

void AutoBindTarget::runAutoBindPoll(Pollable *pollable, PollState *state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                                     const wchar_t *ownerKind, const std::function<void()> &pass)
{
   runAutoBindPoll(pollable, state, poller, session, requestId, ownerKind, pass,
                   [this, ownerKind]
                   {
                      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 5, L"Finished autobind poll of %ls %ls [%u])", ownerKind, m_owner->getName(),
                                      m_owner->getId());
                   });
}

void AutoBindTarget::runAutoBindPoll(Pollable *pollable, PollState *state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                                     const wchar_t *ownerKind, const std::function<void()> &pass, const std::function<void()> &finish)
{
   poller->setStatus(L"wait for lock");
   pollable->pollerLock();
   int64_t startTime = GetCurrentTimeMs();
   bool passRan = !IsServerFlagSet(AF_SHUTDOWN);
   if (passRan)
   {
      m_owner->setPollRequestor(session, requestId);
      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 5, L"Starting autobind poll of %ls %ls [%u]", ownerKind, m_owner->getName(), m_owner->getId());
      poller->setStatus(L"checking objects");
      pass();
      m_owner->setPollRequestor(nullptr, 0);
   }
   state->complete(GetCurrentTimeMs() - startTime);
   m_owner->setModified(CHANGE_POLL_DATA);
   pollable->pollerUnlock();
   if (passRan)
      finish();
}

void AutoBindTarget::bindCandidate(const std::shared_ptr<NetObj> &owner, const std::shared_ptr<NetObj> &candidate)
{
   uint32_t rcc = ValidateObjectBinding(*candidate, *owner);
   if (rcc != RCC_SUCCESS)
   {
      owner->sendPollerMsg(L"   Cannot bind object %ls (%ls)\r\n", candidate->getName(), BindingRefusal(rcc));
      ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4,
                      L"AutoBindTarget::runContainerAutoBindPoll(): cannot bind object \"%ls\" [%u] to %ls \"%ls\" [%u] (RCC=%u)",
                      candidate->getName(), candidate->getId(), owner->getObjectClassNameW(), owner->getName(), owner->getId(), rcc);
      return;
   }
   owner->sendPollerMsg(L"   Binding object %ls\r\n", candidate->getName());
   ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4, L"AutoBindTarget::runContainerAutoBindPoll(): binding object \"%ls\" [%u] to %ls \"%ls\" [%u]",
                   candidate->getName(), candidate->getId(), owner->getObjectClassNameW(), owner->getName(), owner->getId());
   if (!NetObj::linkObjects(owner, candidate))
      return;
   PostAutoBindEvent(SYS_CONTAINER_AUTOBIND, *candidate, L"container", *owner);
   owner->calculateCompoundStatus(false);
}

void AutoBindTarget::unbindCandidate(const std::shared_ptr<NetObj> &owner, const std::shared_ptr<NetObj> &candidate)
{
   owner->sendPollerMsg(L"   Removing object %ls\r\n", candidate->getName());
   ovlog_debug_tag(DEBUG_TAG_AUTOBIND_POLL, 4, L"AutoBindTarget::runContainerAutoBindPoll(): removing object \"%ls\" [%u] from %ls \"%ls\" [%u]",
                   candidate->getName(), candidate->getId(), owner->getObjectClassNameW(), owner->getName(), owner->getId());
   NetObj::unlinkObjects(owner, candidate);
   PostAutoBindEvent(SYS_CONTAINER_AUTOUNBIND, *candidate, L"container", *owner);
   owner->calculateCompoundStatus(false);
}

void AutoBindTarget::runContainerAutoBindPoll()
{
   if (!isAutoBindEnabled(0))
   {
      m_owner->sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return;
   }
   auto owner = std::static_pointer_cast<NetObj>(m_owner->shared_from_this());
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = getObjectsForAutoBind(L"ContainerAutoBind");
   bool unbindEnabled = isAutoUnbindEnabled(0);
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &candidate : *candidates)
   {
      if ((candidate.get() == m_owner) || candidate->isDeleted() || candidate->isDeleteInitiated())
         continue;
      // The child list is looked at only for a decision that can change it.
      int decision = isApplicable(&vm, candidate, nullptr, 0, m_owner);
      if ((decision == AUTOBIND_BIND) && !m_owner->isDirectChild(candidate->getId()))
         bindCandidate(owner, candidate);
      else if ((decision == AUTOBIND_UNBIND) && unbindEnabled && m_owner->isDirectChild(candidate->getId()))
         unbindCandidate(owner, candidate);
   }
   delete vm;
}
