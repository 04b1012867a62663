#include "ovcore-netobj.h"

bool NetObj::getObjectAttribute(const wchar_t *, wchar_t **, bool *) const
{
   return false;
}

OVSL_Value *NetObj::createOVSLObject(OVSL_VM *)
{
   return nullptr;
}

OVSL_Value *NetObj::getParentsForOVSL(OVSL_VM *)
{
   return nullptr;
}

OVSL_Value *NetObj::getChildrenForOVSL(OVSL_VM *)
{
   return nullptr;
}

bool NetObj::executeHookScript(const wchar_t *)
{
   return false;
}
