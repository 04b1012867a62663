// Binding and unbinding objects: the checks, what the parent's class makes of the change (a
// template applies itself to its target instead of a link), the parents' status, and an audit
// record of each change.
#include "ovcore-objects-binding.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsharedstring.h>

namespace
{
uint32_t Bind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeConflicts,
              SharedString *conflictingTemplateName)
{
   uint32_t rcc = ValidateObjectBinding(*child, *parent);
   if (rcc != RCC_SUCCESS)
      return rcc;
   return parent->bindChild(child, removeConflicts, conflictingTemplateName);
}

uint32_t Unbind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeDCI)
{
   if (!IsValidParentClass(child->getObjectClass(), parent->getObjectClass()))
      return RCC_INCOMPATIBLE_OPERATION;
   if (!child->isDirectParent(parent->getId()))
      return RCC_INVALID_ARGUMENT;
   NetObj::unlinkObjects(parent, child);
   parent->calculateCompoundStatus(false);
   parent->onChildUnbound(child, removeDCI);
   return RCC_SUCCESS;
}

void AuditBindingChange(const NetObj &parent, const NetObj &child, bool bind, GenericClientSession *session)
{
   session->writeAuditLog(L"OBJECTS", true, parent.getId(),
                          bind ? L"%ls %ls [%u] bound to %ls %ls [%u] as parent object" : L"%ls %ls [%u] unbound from %ls %ls [%u] as parent object",
                          parent.getObjectClassNameW(), parent.getName(), parent.getId(), child.getObjectClassNameW(), child.getName(),
                          child.getId());
   session->writeAuditLog(L"OBJECTS", true, child.getId(),
                          bind ? L"%ls %ls [%u] bound to %ls %ls [%u] as child object" : L"%ls %ls [%u] unbound from %ls %ls [%u] as child object",
                          child.getObjectClassNameW(), child.getName(), child.getId(), parent.getObjectClassNameW(), parent.getName(),
                          parent.getId());
}
} // namespace

uint32_t NetObj::bindChild(const std::shared_ptr<NetObj> &child, bool removeConflicts, SharedString *conflictingTemplateName)
{
   if (!NetObj::linkObjects(self(), child))
      return RCC_INVALID_OBJECT_ID;
   calculateCompoundStatus(false);
   return RCC_SUCCESS;
}

uint32_t ChangeObjectBinding(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool bind, bool removeConflicts,
                             bool removeDCI, GenericClientSession *session, SharedString *conflictingTemplateName)
{
   uint32_t rcc = bind ? Bind(parent, child, removeConflicts, conflictingTemplateName) : Unbind(parent, child, removeDCI);
   if (rcc == RCC_SUCCESS)
      AuditBindingChange(*parent, *child, bind, session);
   return rcc;
}
