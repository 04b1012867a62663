// What the handlers that expand an object's text macros share: the alarm a
// request names for the alarm macros and the expansion in the request
// user's name.
#pragma once

#include "restapi.h"

#include <ovcore-events-alarms.h>
#include <ovcore-objects-netobj.h>
#include <ovstring.h>
#include <ovstrmap.h>

#include <memory>

// What a request whose text carries macros names: the text member, which
// must be a string, and the alarm of the alarm macros.
struct MacroTextRequest
{
   const char *handlerName;
   const char *textMember;
   // The debug line's tail and the reason of the 400 when the text is missing.
   const wchar_t *missingText;
   const char *missingReason;
};

struct MacroText
{
   json_t *document = nullptr;
   String text;
   // The copy of the alarm "alarmId" names; null for none or one that does
   // not exist.
   std::unique_ptr<Alarm> alarm;
};

// False when the request must be answered 400: no document, no text, or an
// alarm the user may not see (the refusal logged under the handler's name
// and left as the body).
bool ReadMacroText(Context *context, const NetObj &object, const MacroTextRequest &shape, MacroText *read);

// The text with the object's and the alarm's macros and the request's
// "inputFields"; script macros run only for a user who could run a library
// script on the object, and expand to nothing for any other.
StringBuffer ExpandRequestText(Context *context, const MacroText &read, const std::shared_ptr<NetObj> &object);

// The request's "inputFields": its members whose values are strings.
StringMap ReadRequestInputFields(json_t *request);
