// The class JsonArray: a JSON array node read and changed in place.
#include "native-json.h"
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>
#include <jansson.h>

OVSL_JsonArrayClass g_ovslJsonArrayClass;

static json_t *ArrayNode(OVSL_Object *object)
{
   return static_cast<json_t *>(object->getData());
}

static bool InsertElement(json_t *array, size_t index, json_t *node)
{
   if (JsonReaches(node, array))
   {
      JsonReleaseNode(node);
      return false;
   }
   return json_array_insert_new(array, index, node) == 0;
}

static int Append(OVSL_Object *object, json_t *node, OVSL_Value **result, OVSL_VM *vm)
{
   json_t *array = ArrayNode(object);
   InsertElement(array, json_array_size(array), node);
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int AppendValue(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = JsonConvertibleCheck(argv[0]);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return Append(object, JsonStoredNode(argv[0]), result, vm);
}

static int AppendBoolean(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Append(object, JsonBooleanNode(argv[0]), result, vm);
}

static int AppendNull(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Append(object, json_null(), result, vm);
}

static int AppendString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Append(object, JsonStringNode(argv[0]), result, vm);
}

static int GetElement(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int32_t index = argv[0]->getValueAsInt32();
   json_t *element = (index >= 0) ? json_array_get(ArrayNode(object), index) : nullptr;
   *result = OVSLJsonShallowValue(element, vm);
   return OVSL_ERR_SUCCESS;
}

// Inserting may also append (index equal to the size); replacing needs an
// element at the index. Either way the answer is whether it was done.
enum class Placement
{
   INSERT,
   REPLACE
};

static int PlaceElement(OVSL_Object *object, Placement placement, OVSL_Value *indexValue, json_t *(*makeNode)(OVSL_Value *),
                        OVSL_Value *value, OVSL_Value **result, OVSL_VM *vm)
{
   if (!indexValue->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   json_t *array = ArrayNode(object);
   int32_t index = indexValue->getValueAsInt32();
   size_t limit = (placement == Placement::INSERT) ? json_array_size(array) + 1 : json_array_size(array);
   bool placed = false;
   if (index >= 0 && static_cast<size_t>(index) < limit)
   {
      json_t *node = makeNode(value);
      placed = (placement == Placement::INSERT) ? InsertElement(array, index, node) : JsonReplaceElement(array, index, node);
   }
   *result = vm->createValue(placed);
   return OVSL_ERR_SUCCESS;
}

static int Insert(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = JsonConvertibleCheck(argv[1]);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return PlaceElement(object, Placement::INSERT, argv[0], JsonStoredNode, argv[1], result, vm);
}

static int InsertBoolean(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::INSERT, argv[0], JsonBooleanNode, argv[1], result, vm);
}

static int InsertNull(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::INSERT, argv[0], JsonNullNode, nullptr, result, vm);
}

static int InsertString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::INSERT, argv[0], JsonStringNode, argv[1], result, vm);
}

static int Set(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = JsonConvertibleCheck(argv[1]);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return PlaceElement(object, Placement::REPLACE, argv[0], JsonStoredNode, argv[1], result, vm);
}

static int SetBoolean(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::REPLACE, argv[0], JsonBooleanNode, argv[1], result, vm);
}

static int SetNull(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::REPLACE, argv[0], JsonNullNode, nullptr, result, vm);
}

static int SetString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return PlaceElement(object, Placement::REPLACE, argv[0], JsonStringNode, argv[1], result, vm);
}

static int Serialize(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = JsonSerializedValue(ArrayNode(object), vm);
   return OVSL_ERR_SUCCESS;
}

OVSL_JsonArrayClass::OVSL_JsonArrayClass()
{
   setName(L"JsonArray");
   m_methods.emplace(OVSL_Identifier("append"), OVSL_ExtMethod{AppendValue, 1});
   m_methods.emplace(OVSL_Identifier("appendBoolean"), OVSL_ExtMethod{AppendBoolean, 1});
   m_methods.emplace(OVSL_Identifier("appendNull"), OVSL_ExtMethod{AppendNull, 0});
   m_methods.emplace(OVSL_Identifier("appendString"), OVSL_ExtMethod{AppendString, 1});
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{GetElement, 1});
   m_methods.emplace(OVSL_Identifier("insert"), OVSL_ExtMethod{Insert, 2});
   m_methods.emplace(OVSL_Identifier("insertBoolean"), OVSL_ExtMethod{InsertBoolean, 2});
   m_methods.emplace(OVSL_Identifier("insertNull"), OVSL_ExtMethod{InsertNull, 1});
   m_methods.emplace(OVSL_Identifier("insertString"), OVSL_ExtMethod{InsertString, 2});
   m_methods.emplace(OVSL_Identifier("serialize"), OVSL_ExtMethod{Serialize, 0});
   m_methods.emplace(OVSL_Identifier("set"), OVSL_ExtMethod{Set, 2});
   m_methods.emplace(OVSL_Identifier("setBoolean"), OVSL_ExtMethod{SetBoolean, 2});
   m_methods.emplace(OVSL_Identifier("setNull"), OVSL_ExtMethod{SetNull, 1});
   m_methods.emplace(OVSL_Identifier("setString"), OVSL_ExtMethod{SetString, 2});
}

static OVSL_Value *ElementValues(json_t *array, OVSL_VM *vm)
{
   auto values = new OVSL_Array(vm);
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      values->set(static_cast<int>(index), OVSLJsonShallowValue(element, vm));
   }
   return vm->createValue(values);
}

OVSL_Value *OVSL_JsonArrayClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      registerAttribute("size");
      registerAttribute("values");
      return nullptr;
   }
   if (!strcmp(name.value, "size"))
      return object->vm()->createValue(static_cast<uint32_t>(json_array_size(ArrayNode(object))));
   if (!strcmp(name.value, "values"))
      return ElementValues(ArrayNode(object), object->vm());
   return nullptr;
}

void OVSL_JsonArrayClass::onObjectDelete(OVSL_Object *object)
{
   JsonReleaseNode(ArrayNode(object));
}

json_t *OVSL_JsonArrayClass::toJson(OVSL_Object *object, int depth)
{
   return json_incref(ArrayNode(object));
}
