// Ad hoc requests to a web service definition through a node's agent, and the script routines that
// turn a script's arguments into one: the parameters fill the definition's %1 to %99, a request
// with a body takes it (and its content type) first. A request that cannot be made still gives a
// response, not successful, whose error message says why.
#pragma once

#include "ovcore-script-objects-websvc.h"

#include <ovsrv-web-service.h>

#include <memory>

class Node;
class OVSL_Value;
class OVSL_VM;
class StringList;
struct WebServiceDefinition;

// body and contentType may be null; a content type replaces the definition's "Content-Type" header.
// With acceptCached the agent may answer from its cache for the definition's retention time.
WebServiceResponseData MakeWebServiceCustomRequest(const WebServiceDefinition &definition, const std::shared_ptr<Node> &node,
                                                   HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
                                                   const wchar_t *contentType, bool acceptCached);

// GET or DELETE: an optional leading "acceptCached" named argument (honoured for GET only), then the
// parameters. Never a script error.
int ExecuteWebServiceRequest(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                             HttpRequestMethod method);
// POST, PUT or PATCH: the body (a JSON object or array is sent as JSON, null sends the definition's
// request data), an optional content type (default "application/json"), then the parameters; an
// "acceptCached" argument is skipped. Error 12 without a body, 17 for a body or content type that
// is no text.
int ExecuteWebServiceRequestWithData(const WebServiceBinding &binding, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm,
                                     HttpRequestMethod method);
