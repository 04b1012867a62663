// What the scripts that requests run share: the arguments of ad-hoc runs
// and their result in JSON form, the same for synchronous and streamed
// runs, the security context of a run in the request's name, and the
// answer to a script that failed.
#pragma once

#include "restapi.h"

#include <jansson.h>

#include <vector>

class OVSL_SecurityContext;
class OVSL_Value;
class OVSL_VM;

// The value's JSON form; with resultAsMap a result that is no hash map
// becomes {"element1": ..., "element2": ...}, one member per array element
// (or one for a single value), holding an element's text form, null
// without one, or a hash map's JSON form.
json_t *ScriptResultToJson(OVSL_Value *result, bool resultAsMap);

// Values of the VM for the elements of a "parameters" array: a real number,
// a 64-bit integer, a string, or null for any other JSON value; none when
// parameters is no array.
std::vector<OVSL_Value *> ScriptArgumentsFromJson(json_t *parameters, OVSL_VM *vm);

// The requesting user's rights; audit records in the user's name from the
// client's address.
OVSL_SecurityContext *NewRequestSecurityContext(Context *context);

// {"reason": reason, "diagnostic": diagnostic}, which it takes over; returns the status.
int AnswerScriptFailure(Context *context, const char *reason, json_t *diagnostic, int status);
