// The script class "NetObj", the base of every object's class: its attributes, or else the
// object's custom attribute of the name.
#include "ovcore-script-objects-netobj.h"

#include "ovcore-objects-netobj.h"

OVSL_NetObjClass g_ovslNetObjClass;

OVSL_NetObjClass::OVSL_NetObjClass()
{
   setName(L"NetObj");
}

OVSL_Value *OVSL_NetObjClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr || name.value[0] == '?')
      return value;
   return objectOf(object)->getCustomAttributeForOVSL(object->vm(), name.value);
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
