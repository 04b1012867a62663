// The script class that "HttpRequest" and "HttpSession" share: the methods
// and attributes of the client settings both carry (authentication,
// headers, time-out, TLS checks, redirects, size limit, user agent, proxy).
//
// Thread-safety: the class instance is immutable after construction; the
// settings belong to the object's VM.
#pragma once

#include "ovcore-script-env-http.h"

#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <initializer_list>

class OVSL_HttpClientClass : public OVSL_Class
{
 public:
   OVSL_HttpClientClass();

 protected:
   // The attributes of "Object" and of the settings: a new value, or null
   // for a name they do not know. A probe records their names and the
   // derived class's own, and gives null.
   OVSL_Value *getClientAttr(OVSL_Object *object, const OVSL_Identifier &name, std::initializer_list<const char *> ownNames);
   // False for a name the settings do not know.
   bool setSettingsAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value);
};

// The settings of a session's or a request's object.
HttpClientSettings &HttpClientSettingsOf(OVSL_Object *object);

// A script value of string kind: a string, a boolean or a number.
bool IsHttpStringKind(const OVSL_Value *value);

// The method in upper case when it is one scripts may send; empty otherwise.
String SupportedHttpMethod(OVSL_Value *value);

// The body as an assignment to "body" sets it: null removes it, JSON
// objects and containers become compact JSON (with the header
// "Content-Type: application/json" unless one is set), anything else its
// string form.
void SetHttpRequestBody(HttpRequestData *request, OVSL_Value *value);
