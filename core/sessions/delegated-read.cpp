// The delegated read test that the last-value and threshold requests share.
#include "delegated-read.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"

bool MayReadThroughDelegate(const NetObj *context, const NetObj &target, uint32_t userId, DelegateReference kind, uint32_t id,
                            uint64_t extraRights)
{
   DelegateObject *delegate = (context != nullptr) ? context->getAsDelegate() : nullptr;
   if (delegate == nullptr)
      return false;
   bool shown = (kind == DelegateReference::OBJECT) ? delegate->isObjectShown(id) : delegate->isItemShown(id);
   return shown && context->checkAccessRights(userId, OBJECT_ACCESS_READ) &&
          target.checkAccessRights(userId, OBJECT_ACCESS_DELEGATED_READ | extraRights);
}
