// The script class "DataCollectionTarget": the "NetObj" methods and attributes, then the template,
// DCI and switch methods and the attribute "templates".
#include "dctarget-methods.h"

#include "ovcore-script-objects-dctarget.h"

OVSL_DCTargetClass g_ovslDCTargetClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const OVSL_AttributeReader<Object> s_targetAttributes[] = {
    {"templates", DCTargetTemplatesForOVSL},
};
} // namespace

OVSL_DCTargetClass::OVSL_DCTargetClass()
{
   setName(L"DataCollectionTarget");
   for (NetObjMethodGroup group : {DCTargetTemplateMethods(), DCTargetDCIMethods(), DCTargetSwitchMethods()})
      AddMethods(m_methods, group);
}

OVSL_Value *OVSL_DCTargetClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_targetAttributes);
}
