// The map link as styling scripts see it: attributes read from the copy in
// the pass's container, and setters that go through the container, so that
// a setter asking for what is already there leaves the link unmodified.
#include "ovcore-classes-networkmap-link-script.h"
#include "ovcore-topology-networkmap-link-container.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

OVSL_NetworkMapLinkClass g_ovslNetworkMapLinkClass;

namespace
{
using Link = NetworkMapLinkContainer;

NetworkMapLinkContainer *LinkContainerOf(OVSL_Object *object)
{
   return static_cast<NetworkMapLinkContainer *>(object->getData());
}

const OVSL_AttributeReader<Link> s_mapLinkAttributes[] = {
    {"colorSource", [](const Link &l, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(l.getLink().colorSource)); }},
    {"connectorName1", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().connectorName1.cstr()); }},
    {"connectorName2", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().connectorName2.cstr()); }},
    {"name", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().name.cstr()); }},
    {"objectId1", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().element1); }},
    {"objectId2", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().element2); }},
    {"routing", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("routing")); }},
    {"style", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("style")); }},
    {"type", [](const Link &l, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(l.getLink().type)); }},
    {"width", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("width")); }},
};

int LinkTextArgument(OVSL_Value **argv, int argc, const wchar_t **text)
{
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *text = argv[0]->getValueAsCString();
   return OVSL_ERR_SUCCESS;
}

int LinkIntegerArgument(OVSL_Value **argv, int argc, uint32_t *value)
{
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *value = static_cast<uint32_t>(argv[0]->getValueAsInt64());
   return OVSL_ERR_SUCCESS;
}

template <void (Link::*Setter)(const wchar_t *)> int SetLinkText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   const wchar_t *text;
   int rc = LinkTextArgument(argv, argc, &text);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   (LinkContainerOf(object)->*Setter)(text);
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

template <void (Link::*Setter)(uint32_t)> int SetLinkNumber(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   uint32_t value;
   int rc = LinkIntegerArgument(argv, argc, &value);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   (LinkContainerOf(object)->*Setter)(value);
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int ClearLinkDataSource(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   LinkContainerOf(object)->clearDataSource();
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int RemoveLinkDataSource(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   uint32_t index;
   int rc = LinkIntegerArgument(argv, argc, &index);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   LinkContainerOf(object)->removeDataSource(static_cast<int>(index));
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}
} // namespace

OVSL_NetworkMapLinkClass::OVSL_NetworkMapLinkClass()
{
   setName(L"NetworkMapLink");
   m_methods.emplace(OVSL_Identifier("setName"), OVSL_ExtMethod{SetLinkText<&Link::setName>, -1});
   m_methods.emplace(OVSL_Identifier("setConnectorName1"), OVSL_ExtMethod{SetLinkText<&Link::setConnectorName1>, -1});
   m_methods.emplace(OVSL_Identifier("setConnectorName2"), OVSL_ExtMethod{SetLinkText<&Link::setConnectorName2>, -1});
   m_methods.emplace(OVSL_Identifier("setRoutingAlgorithm"), OVSL_ExtMethod{SetLinkNumber<&Link::setRoutingAlgorithm>, -1});
   m_methods.emplace(OVSL_Identifier("setStyle"), OVSL_ExtMethod{SetLinkNumber<&Link::setStyle>, -1});
   m_methods.emplace(OVSL_Identifier("setWidth"), OVSL_ExtMethod{SetLinkNumber<&Link::setWidth>, -1});
   m_methods.emplace(OVSL_Identifier("clearDataSource"), OVSL_ExtMethod{ClearLinkDataSource, 0});
   m_methods.emplace(OVSL_Identifier("removeDataSource"), OVSL_ExtMethod{RemoveLinkDataSource, -1});
}

OVSL_Value *OVSL_NetworkMapLinkClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_mapLinkAttributes);
}

OVSL_Value *CreateMapLinkScriptObject(OVSL_VM *vm, NetworkMapLinkContainer *container)
{
   return vm->createObjectValue(&g_ovslNetworkMapLinkClass, container);
}
