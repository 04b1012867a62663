// What the handlers that expand an object's text macros share: the alarm a
// request names for the alarm macros and the expansion in the request
// user's name.
#pragma once

#include "restapi.h"

#include <ovcore-events-alarms.h>
#include <ovcore-objects-netobj.h>
#include <ovstring.h>

#include <memory>

// The copy of the alarm the request's "alarmId" names, null for no alarm or
// one that does not exist. A user who may not see it leaves ok false, its
// refusal logged under the handler's name and left as the body of a 400.
std::unique_ptr<Alarm> ReadRequestAlarm(Context *context, json_t *request, const NetObj &object, const char *handlerName, bool *ok);

// The text with the object's and the alarm's macros and the request's
// "inputFields"; script macros run only for a user who could run a library
// script on the object, and expand to nothing for any other.
StringBuffer ExpandRequestText(Context *context, json_t *request, const wchar_t *text, const std::shared_ptr<NetObj> &object,
                               const Alarm *alarm);
