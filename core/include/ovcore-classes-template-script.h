// The script class "Template" of data collection templates: besides what
// "NetObj" answers, the template's automatic apply rule, exclusion group and
// version, and the methods that apply it to a data collection target, remove
// it from one and change its automatic apply rule. Every method needs the
// modify right on the template, applying and removing also on the target,
// whose items change; a refused call changes nothing and returns false.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_TemplateClass : public OVSL_NetObjClass
{
 public:
   OVSL_TemplateClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_TemplateClass g_ovslTemplateClass;
