// What ad-hoc script runs take from the request and give back: the run's
// arguments and its result in JSON form, the same for synchronous and
// streamed runs.
#pragma once

#include <jansson.h>

#include <vector>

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
