// The class JsonObject: a JSON object node read and changed in place,
// through its methods and through attributes named like its members.
#include "native-json.h"
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>
#include <jansson.h>

OVSL_JsonObjectClass g_ovslJsonObjectClass;

static json_t *ObjectNode(OVSL_Object *object)
{
   return static_cast<json_t *>(object->getData());
}

static int GetMember(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   char name[JSON_MEMBER_NAME_SIZE];
   JsonMemberName(argv[0], name);
   *result = OVSLJsonShallowValue(json_object_get(ObjectNode(object), name), vm);
   return OVSL_ERR_SUCCESS;
}

static int Keys(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   auto keys = new OVSL_Array(vm);
   int index = 0;
   const char *key;
   json_t *member;
   json_object_foreach(ObjectNode(object), key, member)
   {
      keys->set(index++, vm->createValue(key));
   }
   *result = vm->createValue(keys);
   return OVSL_ERR_SUCCESS;
}

static int Serialize(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = JsonSerializedValue(ObjectNode(object), vm);
   return OVSL_ERR_SUCCESS;
}

// The setters share one form: a string-like name, then the node to store.
static int SetMemberNode(OVSL_Object *object, OVSL_Value *nameValue, json_t *(*makeNode)(OVSL_Value *), OVSL_Value *value,
                         OVSL_Value **result, OVSL_VM *vm)
{
   if (!nameValue->isString())
      return OVSL_ERR_NOT_STRING;
   char name[JSON_MEMBER_NAME_SIZE];
   JsonMemberName(nameValue, name);
   JsonReplaceMember(ObjectNode(object), name, makeNode(value));
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int Set(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = JsonConvertibleCheck(argv[1]);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return SetMemberNode(object, argv[0], JsonStoredNode, argv[1], result, vm);
}

static int SetBoolean(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SetMemberNode(object, argv[0], JsonBooleanNode, argv[1], result, vm);
}

static int SetNull(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SetMemberNode(object, argv[0], JsonNullNode, nullptr, result, vm);
}

static int SetString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SetMemberNode(object, argv[0], JsonStringNode, argv[1], result, vm);
}

OVSL_JsonObjectClass::OVSL_JsonObjectClass()
{
   setName(L"JsonObject");
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{GetMember, 1});
   m_methods.emplace(OVSL_Identifier("keys"), OVSL_ExtMethod{Keys, 0});
   m_methods.emplace(OVSL_Identifier("serialize"), OVSL_ExtMethod{Serialize, 0});
   m_methods.emplace(OVSL_Identifier("set"), OVSL_ExtMethod{Set, 2});
   m_methods.emplace(OVSL_Identifier("setBoolean"), OVSL_ExtMethod{SetBoolean, 2});
   m_methods.emplace(OVSL_Identifier("setNull"), OVSL_ExtMethod{SetNull, 1});
   m_methods.emplace(OVSL_Identifier("setString"), OVSL_ExtMethod{SetString, 2});
}

OVSL_Value *OVSL_JsonObjectClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr || name.value[0] == '?')
      return value;
   return OVSLJsonShallowValue(json_object_get(ObjectNode(object), name.value), object->vm());
}

bool OVSL_JsonObjectClass::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   JsonReplaceMember(ObjectNode(object), name.value, JsonStoredNode(value));
   return true;
}

void OVSL_JsonObjectClass::onObjectDelete(OVSL_Object *object)
{
   JsonReleaseNode(ObjectNode(object));
}

json_t *OVSL_JsonObjectClass::toJson(OVSL_Object *object, int depth)
{
   return json_incref(ObjectNode(object));
}
