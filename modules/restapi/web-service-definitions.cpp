// Web service definitions: listed, read, created, replaced and deleted. The
// password a request brings is stored encrypted by the registry and never
// answered; a replacement without one keeps the stored password.
#include "device-access-registries.h"
#include "result-answers.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

#include <memory>

namespace
{
// The definition's form for a client: whatever the registry gives, the
// password is not part of it.
json_t *WithoutPassword(json_t *definition)
{
   if (json_is_object(definition))
      json_object_del(definition, "password");
   return definition;
}

int AnswerDefinition(Context *context, uint32_t id, int status)
{
   json_t *definition = WithoutPassword(GetWebServiceDefinitionAsJson(id));
   return (definition != nullptr) ? AnswerWithDocument(context, definition, status) : status;
}

// A non-empty string member, else null.
const char *NonEmptyText(json_t *document, const char *member)
{
   const char *text = json_string_value(json_object_get(document, member));
   return ((text != nullptr) && (*text != 0)) ? text : nullptr;
}

// True when another definition than the one of ownId has the name.
bool IsNameTakenByOther(const char *name, uint32_t ownId)
{
   std::shared_ptr<WebServiceDefinition> other = FindWebServiceDefinition(String(name).cstr());
   return (other != nullptr) && (other->id != ownId);
}

int AnswerNameTaken(Context *context)
{
   context->setErrorResponse("Web service definition with this name already exists");
   return 409;
}

// Stores the definition built from the whole document under the id (0: a
// new one), audits it with the verb and answers it with the status.
int StoreDefinition(Context *context, json_t *request, uint32_t id, const wchar_t *auditFormat, int status)
{
   auto definition = std::make_shared<WebServiceDefinition>(request, id);
   if (ModifyWebServiceDefinition(definition) != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, auditFormat, definition->name.cstr(), definition->id);
   return AnswerDefinition(context, definition->id, status);
}
} // namespace

int H_WebServiceDefinitionList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS))
      return 403;
   json_t *definitions = GetWebServiceDefinitionsAsJson();
   size_t index;
   json_t *definition;
   json_array_foreach(definitions, index, definition)
      WithoutPassword(definition);
   return AnswerWithDocument(context, definitions, 200);
}

int H_WebServiceDefinitionDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"definition-id", 0);
   if (id == 0)
      return 400;
   json_t *definition = WithoutPassword(GetWebServiceDefinitionAsJson(id));
   return (definition != nullptr) ? AnswerWithDocument(context, definition, 200) : 404;
}

int H_WebServiceDefinitionCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_WebServiceDefinitionCreate");
   if (request == nullptr)
      return 400;
   const char *name = NonEmptyText(request, "name");
   if (name == nullptr)
   {
      context->setErrorResponse("Missing or invalid name field");
      return 400;
   }
   if (NonEmptyText(request, "url") == nullptr)
   {
      context->setErrorResponse("Missing or invalid url field");
      return 400;
   }
   if (IsNameTakenByOther(name, 0))
      return AnswerNameTaken(context);
   return StoreDefinition(context, request, 0, L"Web service definition \"%ls\" [%u] created", 201);
}

int H_WebServiceDefinitionUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"definition-id", 0);
   if (id == 0)
      return 400;
   if (FindWebServiceDefinition(id) == nullptr)
      return 404;
   json_t *request = RequireRequestDocument(context, "H_WebServiceDefinitionUpdate");
   if (request == nullptr)
      return 400;
   const char *name = NonEmptyText(request, "name");
   if ((name != nullptr) && IsNameTakenByOther(name, id))
      return AnswerNameTaken(context);
   return StoreDefinition(context, request, id, L"Web service definition \"%ls\" [%u] updated", 200);
}

int H_WebServiceDefinitionDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"definition-id", 0);
   if (id == 0)
      return 400;
   uint32_t rcc = DeleteWebServiceDefinition(id);
   if (rcc == RCC_INVALID_WEB_SERVICE_ID)
      return 404;
   if (rcc != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, L"Web service definition [%u] deleted", id);
   return 204;
}
