// The script classes "WebService" and "WebServiceResponse": read-only views of a web service
// definition bound to a node and of the result of one request through it.
#include "ovcore-script-objects-websvc.h"

#include "ovcore-dc-services-websvc.h"
#include "record-class.h"

namespace
{
using Binding = WebServiceBinding;
const OVSL_AttributeReader<Binding> s_webServiceAttributes[] = {
    {"description", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->description.cstr()); }},
    {"id", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->id); }},
    {"name", [](const Binding &b, OVSL_VM *vm) { return vm->createValue(b.definition->name.cstr()); }},
};

using Response = WebServiceResponseData;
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

OVSL_RecordClass s_webServiceClass(L"WebService", s_webServiceAttributes);
OVSL_RecordClass s_responseClass(L"WebServiceResponse", s_responseAttributes);
} // namespace

OVSL_Value *CreateWebServiceScriptObject(OVSL_VM *vm, const WebServiceBinding &binding)
{
   return s_webServiceClass.create(vm, binding);
}

OVSL_Value *CreateWebServiceResponseScriptObject(OVSL_VM *vm, const WebServiceResponseData &response)
{
   return s_responseClass.create(vm, response);
}

OVSL_Value *CreateFailedWebServiceResponse(OVSL_VM *vm, const wchar_t *message)
{
   WebServiceResponseData response;
   response.errorMessage = String(message).left(255);
   return CreateWebServiceResponseScriptObject(vm, response);
}
