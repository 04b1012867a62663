// The script methods of "Node" that reach web services: metric and list reads through the node's
// web service proxy, the definitions bound to the node, and ad hoc calls through its agent. Each
// needs the web service query right, as a client's web service request does, since the request
// carries the definition's credentials.
#include "../script-objects/node-methods.h"

#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-websvc.h"

#include <ovsl-array.h>
#include <ovstrlist.h>

#include <cwchar>

namespace
{
std::shared_ptr<NetObj> SharedNodeOf(OVSL_Object *object)
{
   return OVSL_NetObjClass::objectOf(object);
}

DataCollectionTarget &TargetNodeOf(OVSL_Object *object)
{
   return static_cast<DataCollectionTarget &>(TargetOf(object));
}

bool MayQuery(OVSL_VM *vm, OVSL_Object *object)
{
   return IsAllowed(vm, OBJECT_ACCESS_WEB_SERVICE_QUERY, TargetOf(object));
}

int ReadWebServiceParameter(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!MayQuery(vm, object))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   wchar_t buffer[256];
   if (TargetNodeOf(object).getMetricFromWebService(argv[0]->getValueAsCString(), buffer, 256) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   *result = vm->createValue(buffer);
   return OVSL_ERR_SUCCESS;
}

int ReadWebServiceList(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!MayQuery(vm, object))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   StringList *list;
   if (TargetNodeOf(object).getListFromWebService(argv[0]->getValueAsCString(), &list) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < list->size(); i++)
      array->append(vm->createValue(list->get(i)));
   delete list;
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}

int GetWebService(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!MayQuery(vm, object))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<WebServiceDefinition> definition = FindWebServiceDefinition(argv[0]->getValueAsCString());
   if (definition == nullptr)
      return ReturnNull(vm, result);
   *result = CreateWebServiceScriptObject(vm, WebServiceBinding{definition, SharedNodeOf(object)});
   return OVSL_ERR_SUCCESS;
}

const wchar_t *const METHOD_NAMES[] = {L"GET", L"POST", L"PUT", L"DELETE", L"PATCH"};

// The method code of a name in any letter case; -1 for any other text.
int MethodCodeOf(const wchar_t *name)
{
   for (int code = 0; code < 5; code++)
      if (wcscasecmp(name, METHOD_NAMES[code]) == 0)
         return code;
   return -1;
}

bool HasBody(HttpRequestMethod method)
{
   return (method == HttpRequestMethod::POST) || (method == HttpRequestMethod::PUT) || (method == HttpRequestMethod::PATCH);
}

// callWebService(name[, method][, arguments ...]): a null method is the definition's own; the request
// arguments follow the method, or the name when there is only the name.
int CallWebService(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!MayQuery(vm, object))
      return ReturnNull(vm, result);
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsText(argv[0]) || ((argc > 1) && !IsOptionalText(argv[1])))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<WebServiceDefinition> definition = FindWebServiceDefinition(argv[0]->getValueAsCString());
   if (definition == nullptr)
   {
      *result = CreateFailedWebServiceResponse(vm, L"Web service definition not found");
      return OVSL_ERR_SUCCESS;
   }
   HttpRequestMethod method = definition->httpRequestMethod;
   if ((argc > 1) && !argv[1]->isNull())
   {
      int code = MethodCodeOf(argv[1]->getValueAsCString());
      if (code < 0)
      {
         *result = CreateFailedWebServiceResponse(vm, L"Invalid web service request method");
         return OVSL_ERR_SUCCESS;
      }
      method = static_cast<HttpRequestMethod>(code);
   }
   int first = (argc > 1) ? 2 : 1;
   WebServiceBinding binding{definition, SharedNodeOf(object)};
   return HasBody(method) ? ExecuteWebServiceRequestWithData(binding, argc - first, argv + first, result, vm, method)
                          : ExecuteWebServiceRequest(binding, argc - first, argv + first, result, vm, method);
}

const NetObjMethod s_webServiceMethods[] = {
    {"callWebService", CallWebService, -1},
    {"getWebService", GetWebService, 1},
    {"readWebServiceList", ReadWebServiceList, 1},
    {"readWebServiceParameter", ReadWebServiceParameter, 1},
};
} // namespace

NetObjMethodGroup NodeWebServiceMethods()
{
   return GroupOf(s_webServiceMethods);
}
