// Script values stored as custom attributes: containers as structured (JSON) attributes, scalars
// as their text.
#include "ovcore-script-objects-helpers.h"

#include <ovsl-errors.h>
#include <ovsl-object.h>
#include <ovsl-value.h>

#include <jansson.h>

// Sorts a script value by kind and stores it on the object, or returns an error code and leaves
// the object as it was. Kinds that are not stored are refused first, containers go through toJson,
// and what remains is stored as text.
static constexpr int JSON_DEPTH = 16;

static bool IsJsonContainer(const OVSL_Value *value)
{
   // These return early because the class lookup below needs a value that holds an object.
   if (value->isArray() || value->isHashMap())
      return true;
   OVSL_Class *objectClass = value->getValueAsObject()->getClass();
   return objectClass->isInstanceOf(L"JsonObject") || objectClass->isInstanceOf(L"JsonArray");
}

int SetCustomAttributeFromOVSLValue(NObject *object, const wchar_t *name, OVSL_Value *value, StateChange change)
{
   if (value->isNull() || value->isGuid() || (value->getDataType() == OVSL_VALUE_ITERATOR))
      return OVSL_ERR_NOT_STRING;
   if (value->isArray() || value->isHashMap() || value->isObject())
   {
      if (!IsJsonContainer(value))
         return OVSL_ERR_NOT_CONTAINER;
      json_t *json = value->toJson(JSON_DEPTH);
      object->setCustomAttribute(name, json, change);
      // Drops the reference this function got from toJson, after the attribute call has used it.
      json_decref(json);
      return OVSL_ERR_SUCCESS;
   }
   object->setCustomAttribute(name, SharedString(value->getValueAsCString()), 0, change);
   return OVSL_ERR_SUCCESS;
}
