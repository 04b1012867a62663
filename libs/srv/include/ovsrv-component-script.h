// The script class "Component": one component of a hardware component tree,
// read-only. Each script object holds a reference to the whole tree, so the
// tree outlives the server's copy while scripts still walk it.
#pragma once

#include "ovsrv-component.h"

#include <ovsl-object.h>

struct OVSL_ComponentHandle
{
   std::shared_ptr<ComponentTree> tree;
   const Component *component;
};

class OVSL_ComponentClass : public OVSL_Class
{
 public:
   OVSL_ComponentClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_ComponentClass g_ovslComponentClass;
