// The script class "GeoLocation": attributes and string form of a
// geographic position, and its construction from scripts.
#include "native-netclasses.h"
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>

OVSL_GeoLocationClass g_ovslGeoLocationClass;

static const OVSL_AttributeReader<GeoLocation> s_attributes[] = {
    {"isManual", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getType() == GL_MANUAL); }},
    {"isValid", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.isValid()); }},
    {"latitude", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getLatitude()); }},
    {"latitudeText", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getLatitudeAsString()); }},
    {"longitude", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getLongitude()); }},
    {"longitudeText", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getLongitudeAsString()); }},
    {"timestamp", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(l.getTimestamp())); }},
    {"type", [](const GeoLocation &l, OVSL_VM *vm) { return vm->createValue(l.getType()); }},
};

OVSL_GeoLocationClass::OVSL_GeoLocationClass()
{
   setName(L"GeoLocation");
}

OVSL_Value *OVSL_GeoLocationClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_GeoLocationClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<GeoLocation *>(object->getData());
}

static const wchar_t *SourceSuffix(int32_t type)
{
   switch (type)
   {
   case GL_MANUAL:
      return L" [manual]";
   case GL_GPS:
      return L" [gps]";
   case GL_NETWORK:
      return L" [network]";
   default:
      return L" [other]";
   }
}

void OVSL_GeoLocationClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   auto location = static_cast<const GeoLocation *>(object->getData());
   if (location == nullptr)
      return;
   if (location->getType() == GL_UNSET)
   {
      buffer->append(L"[undefined]");
      return;
   }
   buffer->append(location->getLatitudeAsString());
   buffer->append(L' ');
   buffer->append(location->getLongitudeAsString());
   buffer->append(SourceSuffix(location->getType()));
}

OVSL_Value *OVSL_GeoLocationClass::createObject(OVSL_VM *vm, const GeoLocation &location)
{
   return vm->createObjectValue(&g_ovslGeoLocationClass, new GeoLocation(location));
}

// Latitude, longitude, then optional type, timestamp and accuracy.
int F_new_GeoLocation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 2) || (argc > 5))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNumeric() || !argv[1]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   for (int i = 2; i < argc; i++)
      if (!argv[i]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
   int64_t type = (argc > 2) ? argv[2]->getValueAsInt64() : GL_MANUAL;
   if ((type < GL_UNSET) || (type > GL_NETWORK))
      type = GL_MANUAL;
   time_t timestamp = (argc > 3) ? static_cast<time_t>(argv[3]->getValueAsInt64()) : time(nullptr);
   int32_t accuracy = (argc > 4) ? argv[4]->getValueAsInt32() : 0;
   GeoLocation location(static_cast<int32_t>(type), argv[0]->getValueAsReal(), argv[1]->getValueAsReal(), accuracy, timestamp);
   *result = OVSL_GeoLocationClass::createObject(vm, location);
   return OVSL_ERR_SUCCESS;
}
