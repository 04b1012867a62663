// Binding a child below a parent and unbinding it: the core applies or
// removes templates and changes cluster membership with it, and audits it.
// A template may be applied by whoever may read it.
#include "object-properties.h"
#include "object-forms.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-nodes-json.h>
#include <ovcore-objects-binding.h>
#include <ovcore-objects-lookup.h>
#include <ovrcc.h>

namespace
{
std::shared_ptr<NetObj> GetBindingParent(Context *context, int *status)
{
   std::shared_ptr<NetObj> parent = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_READ, status);
   if (parent == nullptr)
      return nullptr;
   if ((parent->getObjectClass() != OBJECT_TEMPLATE) && !parent->checkAccessRights(context->getUserId(), OBJECT_ACCESS_MODIFY))
   {
      AuditRefusedModification(context, *parent);
      *status = 403;
      return nullptr;
   }
   return parent;
}

std::shared_ptr<NetObj> GetBindingChild(Context *context, int *status)
{
   uint32_t childId = context->getPlaceholderValueAsUInt32(L"child-id", 0);
   return GetObjectById(context, childId, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, status);
}

// 0 with both objects, or the status of the first lookup that failed.
int OpenBindingPair(Context *context, std::shared_ptr<NetObj> *parent, std::shared_ptr<NetObj> *child)
{
   int status;
   *parent = GetBindingParent(context, &status);
   if (*parent == nullptr)
      return status;
   *child = GetBindingChild(context, &status);
   return (*child == nullptr) ? status : 0;
}

int SendBindingError(Context *context, uint32_t rcc, const NetObj &parent, const NetObj &child, const SharedString &conflictingTemplate)
{
   switch (rcc)
   {
   case RCC_ACCESS_DENIED:
      context->setErrorResponse("Access denied");
      return 403;
   case RCC_INVALID_ARGUMENT:
      return AnswerFormattedReason(context, 400, L"Object %ls [%u] is not a direct child of object %ls [%u]", child.getName(), child.getId(),
                                   parent.getName(), parent.getId());
   case RCC_INCOMPATIBLE_OPERATION:
      return AnswerFormattedReason(context, 400, L"Object of class %ls cannot be bound as a child of object of class %ls",
                                   child.getObjectClassNameW(), parent.getObjectClassNameW());
   case RCC_OBJECT_LOOP:
      context->setErrorResponse("Binding would create a loop in the object hierarchy");
      return 409;
   case RCC_DCI_COPY_ERRORS:
      context->setErrorResponse("Errors occurred while copying data collection configuration from template");
      return 500;
   case RCC_TEMPLATE_EXCLUSION_GROUP_CONFLICT:
      return AnswerFormattedReason(context, 409, L"Template conflicts with already applied template \"%ls\" from the same exclusion group",
                                   conflictingTemplate.cstr());
   case RCC_HIERARCHY_VIOLATION:
      return AnswerFormattedReason(context, 409, L"Binding object %ls [%u] to %ls [%u] violates object hierarchy rules", child.getName(),
                                   child.getId(), parent.getName(), parent.getId());
   default:
      context->setErrorResponse("Internal error");
      return 500;
   }
}
} // namespace

int H_ObjectChildBind(Context *context)
{
   std::shared_ptr<NetObj> parent, child;
   int status = OpenBindingPair(context, &parent, &child);
   if (status != 0)
      return status;
   bool force = context->getQueryParameterAsBoolean("force", false);
   SharedString conflictingTemplate;
   uint32_t rcc = ChangeObjectBinding(parent, child, true, force, false, context, &conflictingTemplate);
   if (rcc != RCC_SUCCESS)
      return SendBindingError(context, rcc, *parent, *child, conflictingTemplate);
   if (!StoreObjectChange(context, parent, {child}))
      return 503;
   uint32_t userId = context->getUserId();
   json_t *answer = ObjectJsonForUser(*child, userId, NODE_JSON_SECRETS);
   AddEffectiveRights(answer, *child, userId);
   return AnswerWithDocument(context, answer, 200);
}

int H_ObjectChildUnbind(Context *context)
{
   std::shared_ptr<NetObj> parent, child;
   int status = OpenBindingPair(context, &parent, &child);
   if (status != 0)
      return status;
   bool removeDCI = context->getQueryParameterAsBoolean("remove-dci", false);
   SharedString conflictingTemplate;
   uint32_t rcc = ChangeObjectBinding(parent, child, false, false, removeDCI, context, &conflictingTemplate);
   if (rcc != RCC_SUCCESS)
      return SendBindingError(context, rcc, *parent, *child, conflictingTemplate);
   return StoreObjectChange(context, parent, {child}) ? 204 : 503;
}
