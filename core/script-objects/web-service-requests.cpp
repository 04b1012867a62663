// The script routines that turn a script's arguments into a web service definition's ad hoc
// request and its outcome into a "WebServiceResponse" object.
#include "ovcore-script-objects-websvc.h"

#include <jansson.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Reads a script call's arguments from left to right, makes the request through the binding's
// definition and node, and hands the script a response object. Both entry points recognise an
// argument named "acceptCached" and leave it out of the parameters, then meet in RespondToScript.
// They differ in that the one with data must first settle a body and a content type.
constexpr char ACCEPT_CACHED[] = "acceptCached";

// An unnamed argument has a null name, which strcmp must not receive.
bool IsAcceptCached(OVSL_Value *value)
{
   return (value->getName() != nullptr) && (strcmp(value->getName(), ACCEPT_CACHED) == 0);
}

void AddParameters(StringList *parameters, int from, int argc, OVSL_Value **argv)
{
   for (int i = from; i < argc; i++)
      parameters->add(argv[i]->getValueAsCString());
}

bool IsJsonContainer(OVSL_Value *value)
{
   return value->isObject(L"JsonObject") || value->isObject(L"JsonArray");
}

// The text from json_dumps is the caller's to free, and is null on failure, which gives an empty
// body.
String JsonText(OVSL_Value *value)
{
   json_t *json = value->toJson(16);
   char *text = json_dumps(json, JSON_INDENT(3));
   json_decref(json);
   String result = (text != nullptr) ? String(text) : String();
   free(text);
   return result;
}

int RespondToScript(const WebServiceBinding &binding, HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
                    const wchar_t *contentType, bool acceptCached, OVSL_Value **result, OVSL_VM *vm)
{
   WebServiceResponseData response =
       binding.definition->makeCustomRequest(binding.node, method, parameters, body, contentType, acceptCached);
   *result = CreateWebServiceResponseScriptObject(vm, response);
   // Success is returned whatever the request's outcome, which the script finds in the response
   // object.
   return OVSL_ERR_SUCCESS;
}
} // namespace

int ExecuteWebServiceRequest(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                             HttpRequestMethod method)
{
   bool leadingFlag = (argc > 0) && IsAcceptCached(argv[0]);
   // A leading flag is consumed even when false or given to DELETE, but only a true one on GET
   // allows a cached answer.
   bool acceptCached = leadingFlag && argv[0]->isTrue() && (method == HttpRequestMethod::GET);
   StringList parameters;
   AddParameters(&parameters, leadingFlag ? 1 : 0, argc, argv);
   return RespondToScript(binding, method, parameters, nullptr, nullptr, acceptCached, result, vm);
}

int ExecuteWebServiceRequestWithData(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                                     HttpRequestMethod method)
{
   int next = ((argc > 0) && IsAcceptCached(argv[0])) ? 1 : 0;
   // A call holding nothing but the flag has next = 1 and argc = 1, so it fails for want of a
   // body.
   if (next >= argc)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   OVSL_Value *bodyValue = argv[next++];
   String body;
   if (IsJsonContainer(bodyValue))
      body = JsonText(bodyValue);
   else if (bodyValue->isNull())
      body = binding.definition->requestData;
   else if (bodyValue->isString())
      body = bodyValue->getValueAsCString();
   else
      return OVSL_ERR_NOT_STRING;
   // The flag may also follow the body. Its value is ignored in both places, as false is passed on
   // below.
   if ((next < argc) && IsAcceptCached(argv[next]))
      next++;
   // Parameters can only follow an explicit content type: body, "text/plain", "a" leaves next at 2
   // and sends "a" as the sole parameter.
   String contentType = L"application/json";
   if (next < argc)
   {
      if (!argv[next]->isString())
         return OVSL_ERR_NOT_STRING;
      contentType = argv[next++]->getValueAsCString();
   }
   StringList parameters;
   AddParameters(&parameters, next, argc, argv);
   return RespondToScript(binding, method, parameters, body, contentType, false, result, vm);
}
