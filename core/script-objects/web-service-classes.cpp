// The script classes "WebService" and "WebServiceResponse": a web service definition bound to a
// node, whose methods make ad hoc requests through the node's agent, and the result of one request.
#include "ovcore-script-objects-websvc.h"

#include <ovsl-vm.h>

// Exposes two plain C++ records to scripts: a binding that can make requests and a response that
// is only read. Attribute reads go through getTableAttribute with one reader table per class,
// while each script method is a template instance that hands its fixed HTTP method to one of two
// Execute functions. A script object owns the heap copy that a Create function made for it and
// onObjectDelete frees it, so the type allocated, the class object passed with it and the casts
// back must stay in step.
OVSL_WebServiceClass g_ovslWebServiceClass;
OVSL_WebServiceResponseClass g_ovslWebServiceResponseClass;

namespace
{
using Binding = WebServiceBinding;
const OVSL_AttributeReader<Binding> s_webServiceAttributes[] = {
    {"description", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->description.cstr()); }},
    {"id", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->id); }},
    {"name", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->name.cstr()); }},
};

using Response = WebServiceResponseData;
// Two fields answer to two names each: "body" and "document" both read the document,
// "httpResponseCode" and "statusCode" the same code. Without a redirect, "redirectUrl" gives a
// value created from nothing instead of an empty string.
const OVSL_AttributeReader<Response> s_responseAttributes[] = {
    {"agentErrorCode", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.agentErrorCode); }},
    {"body", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.document.cstr()); }},
    {"document", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.document.cstr()); }},
    {"errorMessage", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.errorMessage.cstr()); }},
    {"httpResponseCode", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.httpResponseCode); }},
    {"redirectUrl",
     [](const Response &r, OVSL_VM *vm) { return r.hasRedirectUrl ? vm->createValue(r.redirectUrl.cstr()) : vm->createValue(); }},
    {"statusCode", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.httpResponseCode); }},
    {"success", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.success); }},
};

// The cast is unchecked, so this may be called only for objects of the "WebService" class. The
// reference points into the object's own data and ends with it.
const Binding &BindingOf(OVSL_Object *object)
{
   return *static_cast<const Binding *>(object->getData());
}

// The HTTP method is a template argument because the handler's signature has no room for it; each
// instance is an ordinary function that can be stored in the method table.
template <HttpRequestMethod method>
int RequestWithoutBody(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ExecuteWebServiceRequest(BindingOf(object), argc, argv, result, vm, method);
}

template <HttpRequestMethod method> int RequestWithBody(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ExecuteWebServiceRequestWithData(BindingOf(object), argc, argv, result, vm, method);
}
} // namespace

OVSL_WebServiceClass::OVSL_WebServiceClass()
{
   setName(L"WebService");
   // GET and DELETE treat what follows an optional flag as parameters, while the other three
   // methods demand a body argument.
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{RequestWithoutBody<HttpRequestMethod::GET>, -1});
   m_methods.emplace(OVSL_Identifier("delete"), OVSL_ExtMethod{RequestWithoutBody<HttpRequestMethod::DELETE>, -1});
   m_methods.emplace(OVSL_Identifier("post"), OVSL_ExtMethod{RequestWithBody<HttpRequestMethod::POST>, -1});
   m_methods.emplace(OVSL_Identifier("put"), OVSL_ExtMethod{RequestWithBody<HttpRequestMethod::PUT>, -1});
   m_methods.emplace(OVSL_Identifier("patch"), OVSL_ExtMethod{RequestWithBody<HttpRequestMethod::PATCH>, -1});
}

OVSL_Value *OVSL_WebServiceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_webServiceAttributes);
}

void OVSL_WebServiceClass::onObjectDelete(OVSL_Object *object)
{
   // The data pointer is cast back because delete needs the real type to run its destructor.
   delete static_cast<Binding *>(object->getData());
}

OVSL_WebServiceResponseClass::OVSL_WebServiceResponseClass()
{
   setName(L"WebServiceResponse");
}

OVSL_Value *OVSL_WebServiceResponseClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_responseAttributes);
}

void OVSL_WebServiceResponseClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<Response *>(object->getData());
}

OVSL_Value *CreateWebServiceScriptObject(OVSL_VM *vm, const WebServiceBinding &binding)
{
   // The copy lets the script object outlive the caller's binding.
   return vm->createObjectValue(&g_ovslWebServiceClass, new Binding(binding));
}

OVSL_Value *CreateWebServiceResponseScriptObject(OVSL_VM *vm, const WebServiceResponseData &response)
{
   return vm->createObjectValue(&g_ovslWebServiceResponseClass, new Response(response));
}

OVSL_Value *CreateFailedWebServiceResponse(OVSL_VM *vm, const wchar_t *message)
{
   WebServiceResponseData response;
   // A message of 300 characters keeps its first 255. The other fields stay as
   // WebServiceResponseData initialises them.
   response.errorMessage = String(message).left(255);
   return CreateWebServiceResponseScriptObject(vm, response);
}
