// The script classes "WebService" (a web service definition bound to the node whose agent makes
// its requests) and "WebServiceResponse" (the outcome of one request). Each script object owns a
// copy of its record: the binding's shared references keep the definition and the node alive as
// long as the object lives. Every attribute is read-only and the classes have no methods: requests
// are made by the node's callWebService.
//
// Thread-safety: one class instance shared by every VM; a script object belongs to the VM (and
// thread) running it.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>

class NetObj;
class OVSL_Value;
class OVSL_VM;
struct WebServiceDefinition;

struct WebServiceBinding
{
   std::shared_ptr<WebServiceDefinition> definition;
   std::shared_ptr<NetObj> node;
};

// success: the agent performed the request, whatever HTTP status the service gave.
struct WebServiceResponseData
{
   bool success = false;
   uint32_t agentErrorCode = 0;
   uint32_t httpResponseCode = 0;
   String errorMessage; // at most 255 characters
   String document;     // empty when there is none
   String redirectUrl;
   bool hasRedirectUrl = false;
};

// New object values owned by the VM, each on a copy of the record.
OVSL_Value *CreateWebServiceScriptObject(OVSL_VM *vm, const WebServiceBinding &binding);
OVSL_Value *CreateWebServiceResponseScriptObject(OVSL_VM *vm, const WebServiceResponseData &response);
// A failure before any request was made, with its message.
OVSL_Value *CreateFailedWebServiceResponse(OVSL_VM *vm, const wchar_t *message);
