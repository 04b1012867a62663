#include "ovcore-script-netobj.h"

#include "ovcore-netobj.h"

#include <ovunicode.h>

OVSL_NetObjClass g_ovslNetObjClass;

// Names are nearly always short ASCII, which needs no decoding.
template <size_t Size> static void NameToWide(const char *name, wchar_t (&buffer)[Size])
{
   for (size_t i = 0; i < Size - 1; i++)
   {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c >= 0x80)
         break;
      buffer[i] = c;
      if (c == 0)
         return;
   }
   utf8_to_wchar(name, -1, buffer, Size);
}

OVSL_NetObjClass::OVSL_NetObjClass()
{
   setName(L"NetObj");
}

OVSL_Value *OVSL_NetObjClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr || name.value[0] == '?')
      return value;
   wchar_t attributeName[128];
   NameToWide(name.value, attributeName);
   return objectOf(object)->getCustomAttributeForOVSL(object->vm(), attributeName);
}

void OVSL_NetObjClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<std::shared_ptr<NetObj> *>(object->getData());
}

void OVSL_NetObjClass::moveTo(OVSL_Object *object, std::shared_ptr<NetObj> &&target)
{
   *static_cast<std::shared_ptr<NetObj> *>(object->getData()) = std::move(target);
}

const std::shared_ptr<NetObj> &OVSL_NetObjClass::objectOf(const OVSL_Object *object)
{
   return *static_cast<const std::shared_ptr<NetObj> *>(object->getData());
}
