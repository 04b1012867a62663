// The script class "DateTime": attributes over the time and its calendar
// fields, the format method and the string form.
#include <ovsl-datetime.h>
#include <ovsl-vm.h>
#include <cstring>

OVSL_DateTimeClass g_ovslDateTimeClass;

namespace
{
// A calendar field under its names; the year shows as the full year.
struct FieldAttribute
{
   const char *names[3]; // unused places are null
   int tm::*field;
   int32_t offset;
};

const FieldAttribute FIELD_ATTRIBUTES[] = {
   {{"second", "sec", "tm_sec"}, &tm::tm_sec, 0},
   {{"minute", "min", "tm_min"}, &tm::tm_min, 0},
   {{"hour", "tm_hour", nullptr}, &tm::tm_hour, 0},
   {{"day", "mday", "tm_mday"}, &tm::tm_mday, 0},
   {{"month", "mon", "tm_mon"}, &tm::tm_mon, 0},
   {{"year", "tm_year", nullptr}, &tm::tm_year, 1900},
   {{"dayOfYear", "yday", "tm_yday"}, &tm::tm_yday, 0},
   {{"dayOfWeek", "wday", "tm_wday"}, &tm::tm_wday, 0},
   {{"isDST", "isdst", "tm_isdst"}, &tm::tm_isdst, 0},
};

const FieldAttribute *FindFieldAttribute(const OVSL_Identifier &name)
{
   for (const FieldAttribute &attribute : FIELD_ATTRIBUTES)
      for (const char *attributeName : attribute.names)
         if (attributeName != nullptr && !strcmp(attributeName, name.value))
            return &attribute;
   return nullptr;
}

OVSL_DateTime *DateTimeOf(OVSL_Object *object)
{
   return static_cast<OVSL_DateTime *>(object->getData());
}

// Only numbers and booleans carry a value into a field.
int32_t FieldValue(const OVSL_Value *value)
{
   return (value->isBoolean() || value->isNumeric()) ? value->getValueAsInt32() : 0;
}

int FormatMethod(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   OVSL_Value *pattern = argv[0];
   if (!pattern->isNull() && !pattern->isString())
      return OVSL_ERR_NOT_STRING;
   String text = DateTimeOf(object)->format(pattern->isNull() ? nullptr : pattern->getValueAsCString());
   *result = vm->createValue(text.cstr());
   return OVSL_ERR_SUCCESS;
}
} // namespace

OVSL_DateTimeClass::OVSL_DateTimeClass()
{
   setName(L"DateTime");
   m_methods.emplace(OVSL_Identifier("format"), OVSL_ExtMethod{FormatMethod, 1});
}

OVSL_Value *OVSL_DateTimeClass::createValue(OVSL_VM *vm, int64_t time, bool utc)
{
   return vm->createObjectValue(&g_ovslDateTimeClass, new OVSL_DateTime(time, utc));
}

OVSL_Value *OVSL_DateTimeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const FieldAttribute &attribute : FIELD_ATTRIBUTES)
         for (const char *attributeName : attribute.names)
            if (attributeName != nullptr)
               registerAttribute(attributeName);
      registerAttribute("isUTC");
      registerAttribute("timestamp");
      return nullptr;
   }
   OVSL_DateTime *dt = DateTimeOf(object);
   OVSL_VM *vm = object->vm();
   if (dt == nullptr || vm == nullptr)
      return nullptr;
   dt->updateTime();
   const FieldAttribute *attribute = FindFieldAttribute(name);
   if (attribute != nullptr)
      return vm->createValue(static_cast<int32_t>(dt->fields.*attribute->field + attribute->offset));
   if (!strcmp(name.value, "isUTC"))
      return vm->createValue(dt->utc);
   if (!strcmp(name.value, "timestamp"))
      return vm->createValue(dt->time);
   return nullptr;
}

bool OVSL_DateTimeClass::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   OVSL_DateTime *dt = DateTimeOf(object);
   if (dt == nullptr)
      return false;
   const FieldAttribute *attribute = FindFieldAttribute(name);
   if (attribute != nullptr)
   {
      // Wraps like the int32 arithmetic of scripts instead of overflowing.
      dt->fields.*attribute->field = static_cast<int32_t>(static_cast<int64_t>(FieldValue(value)) - attribute->offset);
      dt->timeCurrent = false;
      return true;
   }
   if (!strcmp(name.value, "isUTC"))
   {
      bool utc = value->isTrue();
      if (utc != dt->utc)
      {
         dt->updateTime();
         dt->utc = utc;
         dt->updateFields();
      }
      return true;
   }
   if (!strcmp(name.value, "timestamp"))
   {
      dt->time = value->getValueAsInt64();
      dt->timeCurrent = true;
      dt->updateFields();
      return true;
   }
   return false;
}

void OVSL_DateTimeClass::onObjectDelete(OVSL_Object *object)
{
   delete DateTimeOf(object);
}

void OVSL_DateTimeClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   OVSL_DateTime *dt = DateTimeOf(object);
   if (dt != nullptr)
      buffer->append(dt->format(nullptr));
}
