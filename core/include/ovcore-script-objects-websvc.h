// The script classes "WebService" (a web service definition bound to the node whose agent makes
// its requests, with a method for each request kind) and "WebServiceResponse" (the outcome of one
// request), and the routines that turn a script's arguments into a request. Each script object
// owns a copy of its record: the binding's shared references keep the definition and the node
// alive as long as the object lives. Every attribute is read-only.
//
// Thread-safety: one class instance shared by every VM; a script object belongs to the VM (and
// thread) running it.
#pragma once

#include "ovcore-dc-services-websvc.h"

#include <ovsl-object.h>
#include <ovsrv-web-service.h>

#include <memory>

class NetObj;
class OVSL_Value;
class OVSL_VM;

struct WebServiceBinding
{
   std::shared_ptr<WebServiceDefinition> definition;
   std::shared_ptr<NetObj> node;
};

class OVSL_WebServiceClass : public OVSL_Class
{
 public:
   OVSL_WebServiceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

class OVSL_WebServiceResponseClass : public OVSL_Class
{
 public:
   OVSL_WebServiceResponseClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_WebServiceClass g_ovslWebServiceClass;
extern OVSL_WebServiceResponseClass g_ovslWebServiceResponseClass;

// New object values owned by the VM, each on a copy of the record.
OVSL_Value *CreateWebServiceScriptObject(OVSL_VM *vm, const WebServiceBinding &binding);
OVSL_Value *CreateWebServiceResponseScriptObject(OVSL_VM *vm, const WebServiceResponseData &response);
// A failure before any request was made, with its message.
OVSL_Value *CreateFailedWebServiceResponse(OVSL_VM *vm, const wchar_t *message);

// GET or DELETE: an optional leading "acceptCached" named argument (honoured for GET only), then the
// parameters that fill the definition's %1 to %99. Never a script error: a request that cannot be
// made still gives a response, not successful, whose error message says why.
int ExecuteWebServiceRequest(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                             HttpRequestMethod method);
// POST, PUT or PATCH: the body (a JSON object or array is sent as JSON, null sends the definition's
// request data), an optional content type (default "application/json"), then the parameters; an
// "acceptCached" argument is skipped. Error 12 without a body, 17 for a body or content type that
// is no text.
int ExecuteWebServiceRequestWithData(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                                     HttpRequestMethod method);
