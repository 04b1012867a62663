// The JSON constructors and JsonParse of the core function set, and the
// nodes the JSON classes store. Handlers follow the native function
// contract: arguments borrowed and never changed, result created in the
// VM's pool, 0 or an error code.
#pragma once

#include <ovsl-environment.h>

typedef struct json_t json_t;

int F_new_JsonObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_new_JsonArray(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_JsonParse(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Room for a member name given to a method, terminator included: longer
// names are cut at a character boundary.
#define JSON_MEMBER_NAME_SIZE 256

// The UTF-8 member name of a string-like value, cut to fit the buffer.
void JsonMemberName(OVSL_Value *value, char (&name)[JSON_MEMBER_NAME_SIZE]);

// New nodes (caller owns one reference) for what the setters store: the
// value itself (a JsonObject or JsonArray object as its own node), its
// truth, its string form (empty for null), or JSON null whatever the value.
json_t *JsonStoredNode(OVSL_Value *value);
json_t *JsonBooleanNode(OVSL_Value *value);
json_t *JsonStringNode(OVSL_Value *value);
json_t *JsonNullNode(OVSL_Value *value);

// The node's JSON text, indented by three spaces with members in the node's
// own order; empty when the node cannot be written (it contains itself).
OVSL_Value *JsonSerializedValue(json_t *json, OVSL_VM *vm);
