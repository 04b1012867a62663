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

// 0 when a value converts at OVSL_JSON_DEPTH whole, else the error that
// says its containers nest deeper: converting it would silently leave
// their elements out.
int JsonConvertibleCheck(const OVSL_Value *value);

// New nodes (caller owns one reference) for what the setters store: the
// value itself (a JsonObject or JsonArray object as its own node), its
// truth, its string form (empty for null), or JSON null whatever the value.
json_t *JsonStoredNode(OVSL_Value *value);
json_t *JsonBooleanNode(OVSL_Value *value);
json_t *JsonStringNode(OVSL_Value *value);
json_t *JsonNullNode(OVSL_Value *value);

// The node's JSON text, indented by three spaces with members in the node's
// own order; empty when the node cannot be written: it nests deeper than
// JsonParse reads, or native code handed over a node that contains itself.
OVSL_Value *JsonSerializedValue(json_t *json, OVSL_VM *vm);

// Drops the caller's reference like json_decref, freeing what goes with it
// one node at a time instead of recursively.
void JsonReleaseNode(json_t *json);
// True when the container is the node itself or lies anywhere inside it.
// Storing such a node in the container would make a cycle, which reference
// counting never frees, so every store refuses it.
bool JsonReaches(json_t *from, const json_t *target);
// Store a new node (taking the caller's reference) in place of a member or
// element; what is replaced is released with JsonReleaseNode. Nothing is
// stored when the node reaches the container. Replacing an element fails
// when there is none at the index.
void JsonReplaceMember(json_t *object, const char *name, json_t *value);
bool JsonReplaceElement(json_t *array, size_t index, json_t *value);
// False when objects and arrays nest more than limit levels deep (the node
// itself being the first); a node that contains itself is too deep.
bool JsonNestsWithin(json_t *json, int limit);
