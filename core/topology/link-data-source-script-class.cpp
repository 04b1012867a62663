// The data sources of map links as scripts read them: the record's fields,
// and the DCI and its owner only where the script's user may read the
// owner, the DCI looked up as that user.
#include "ovcore-topology-link-data-source-script.h"

#include "ovcore-script-env-dci.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-vm.h>

OVSL_LinkDataSourceClass g_ovslLinkDataSourceClass;

namespace
{
using Source = LinkDataSource;

const OVSL_AttributeReader<Source> s_dataSourceAttributes[] = {
    {"dci", [](const Source &s, OVSL_VM *vm) { return DCObjectForOVSL(vm, s.nodeId, s.dciId); }},
    {"dciId", [](const Source &s, OVSL_VM *vm) { return vm->createValue(s.dciId); }},
    {"direction", [](const Source &s, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(s.direction)); }},
    {"format", [](const Source &s, OVSL_VM *vm) { return vm->createValue(s.formatString.cstr()); }},
    {"location", [](const Source &s, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(s.location)); }},
    {"object", [](const Source &s, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, s.nodeId); }},
    {"objectId", [](const Source &s, OVSL_VM *vm) { return vm->createValue(s.nodeId); }},
};
} // namespace

OVSL_LinkDataSourceClass::OVSL_LinkDataSourceClass()
{
   setName(L"LinkDataSource");
}

OVSL_Value *OVSL_LinkDataSourceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_dataSourceAttributes);
}

void OVSL_LinkDataSourceClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<Source *>(object->getData());
}

OVSL_Value *CreateLinkDataSourceScriptObject(OVSL_VM *vm, LinkDataSource source)
{
   return vm->createObjectValue(&g_ovslLinkDataSourceClass, new Source(std::move(source)));
}
