// The JSON classes of the scripting language: JsonObject and JsonArray wrap
// a live JSON node, so that scripts read and change a document in place.
//
// Ownership: an object of either class holds one counted reference to its
// node, taken when the object is made and dropped when the last object on
// the same data goes. Several objects, containers and documents may share
// one node: a change through one is seen through all. Values are read from
// a node shallowly (nested objects and arrays come back as objects sharing
// their node) and stored into it as their own node when they are JSON
// objects, else converted at OVSL_JSON_DEPTH.
//
// Thread-safety: the class singletons are shared by every VM, like every
// class; a node and the objects on it belong to the thread of their VM.
#pragma once

#include "ovsl-object.h"

typedef struct json_t json_t;

// Nesting the classes and their constructors convert script values with.
#define OVSL_JSON_DEPTH 16

class OVSL_JsonObjectClass : public OVSL_Class
{
 public:
   OVSL_JsonObjectClass();

   // Any name the base class does not answer reads the member of that name
   // (null when missing) and writes it.
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override;
   void onObjectDelete(OVSL_Object *object) override;
   // The object's own node, shared whatever the depth.
   json_t *toJson(OVSL_Object *object, int depth) override;
};

class OVSL_JsonArrayClass : public OVSL_Class
{
 public:
   OVSL_JsonArrayClass();

   // "size" and "values".
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   json_t *toJson(OVSL_Object *object, int depth) override;
};

extern OVSL_JsonObjectClass g_ovslJsonObjectClass;
extern OVSL_JsonArrayClass g_ovslJsonArrayClass;

// A new value for what a script reads from a node (borrowed): a JsonObject
// or JsonArray object sharing a JSON object or array, the scalar as a
// string, int64, real or boolean, and null for JSON null or no node.
OVSL_Value *OVSLJsonShallowValue(json_t *json, OVSL_VM *vm);
