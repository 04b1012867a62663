// The map link as styling scripts see it: attributes read from the copy in
// the pass's container, and setters that go through the container, so that
// a setter asking for what is already there leaves the link unmodified.
// Objects at the ends, interfaces and data sources reach the script only
// where its user may read them.
#include "ovcore-classes-networkmap-link-script.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-env-dci.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-topology-networkmap-link-container.h"

#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <vector>

// Script objects for map links all carry the address of this one instance, so it has to outlive
// the VMs that hold such objects.
OVSL_NetworkMapLinkClass g_ovslNetworkMapLinkClass;

namespace
{
using Link = NetworkMapLinkContainer;

// Bounds the last branch of SetLinkColorConfig: a source above it is accepted without an error and
// changes nothing, so a script passing 6 gets a null result and an untouched link.
constexpr uint32_t HIGHEST_COLOR_SOURCE = 5;

// The object's data is the raw container pointer given to CreateMapLinkScriptObject. The cast is
// unchecked, so functions using it may only be registered on this class, and the container must
// live as long as scripts can reach the object.
NetworkMapLinkContainer *LinkContainerOf(OVSL_Object *object)
{
   return static_cast<NetworkMapLinkContainer *>(object->getData());
}

bool ColorSourceIs(const Link &l, int source)
{
   return l.getLink().colorSource == source;
}

// A script gets a null value, not false, when the link takes its colour from another source, so it
// can tell a flag that is off from one that does not apply.
OVSL_Value *ObjectStatusFlag(const Link &l, OVSL_VM *vm, const char *member)
{
   return ColorSourceIs(l, MAP_LINK_COLOR_SOURCE_OBJECT_STATUS) ? vm->createValue(l.getConfigFlag(member)) : vm->createValue();
}

// The colour details depend on colorSource: an attribute belonging to another source reads as null
// even if the link still stores a value for it. In containers made by updateLinks, element1 and
// element2 already hold object identifiers instead of map element identifiers, which is why they
// can be used directly for object1 and objectId1. Entries stand in byte order of their names, with
// object2 before objectId1.
const OVSL_AttributeReader<Link> s_mapLinkAttributes[] = {
    {"color",
     [](const Link &l, OVSL_VM *vm)
     { return ColorSourceIs(l, MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR) ? vm->createValue(CSSColorText(l.getLink().color).cstr()) : vm->createValue(); }},
    {"colorObjects",
     [](const Link &l, OVSL_VM *vm)
     { return ColorSourceIs(l, MAP_LINK_COLOR_SOURCE_OBJECT_STATUS) ? l.getColorObjectsForOVSL(vm) : vm->createValue(); }},
    {"colorScriptName",
     [](const Link &l, OVSL_VM *vm)
     { return ColorSourceIs(l, MAP_LINK_COLOR_SOURCE_SCRIPT) ? vm->createValue(l.getLink().colorProvider.cstr()) : vm->createValue(); }},
    {"colorSource", [](const Link &l, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(l.getLink().colorSource)); }},
    {"connectorName1", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().connectorName1.cstr()); }},
    {"connectorName2", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().connectorName2.cstr()); }},
    // Each read hands out fresh copies; the container parses once.
    {"dataSource", [](const Link &l, OVSL_VM *vm) { return l.getDataSourcesForOVSL(vm); }},
    {"interface1", [](const Link &l, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, l.getLink().interface1); }},
    {"interface2", [](const Link &l, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, l.getLink().interface2); }},
    {"name", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().name.cstr()); }},
    {"object1", [](const Link &l, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, l.getLink().element1); }},
    {"object2", [](const Link &l, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, l.getLink().element2); }},
    {"objectId1", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().element1); }},
    {"objectId2", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getLink().element2); }},
    {"routing", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("routing")); }},
    {"style", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("style")); }},
    {"type", [](const Link &l, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(l.getLink().type)); }},
    {"useActiveThresholds", [](const Link &l, OVSL_VM *vm) { return ObjectStatusFlag(l, vm, "useActiveThresholds"); }},
    {"useInterfaceUtilization", [](const Link &l, OVSL_VM *vm) { return ObjectStatusFlag(l, vm, "useInterfaceUtilization"); }},
    {"width", [](const Link &l, OVSL_VM *vm) { return vm->createValue(l.getConfigValue("width")); }},
};

// On success the text still belongs to the script value, so it is only to be used during the call;
// on failure *text is not written, and callers must check the code first.
int LinkTextArgument(OVSL_Value **argv, int argc, const wchar_t **text)
{
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *text = argv[0]->getValueAsCString();
   return OVSL_ERR_SUCCESS;
}

// Only the low 32 bits are kept: 4294967297 arrives as 1 and -1 as 4294967295. Range checks, if a
// value needs them, are left to the setter behind it.
int LinkIntegerArgument(OVSL_Value **argv, int argc, uint32_t *value)
{
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *value = static_cast<uint32_t>(argv[0]->getValueAsInt64());
   return OVSL_ERR_SUCCESS;
}

// A whole number is the identifier itself; an "Interface" object gives its
// own; anything else is no interface.
int LinkInterfaceArgument(OVSL_Value **argv, int argc, uint32_t *interfaceId)
{
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // Integers are taken without looking up an object, so the identifier reaches the setter whether
   // or not such an interface exists.
   if (argv[0]->isInteger())
   {
      *interfaceId = static_cast<uint32_t>(argv[0]->getValueAsInt64());
      return OVSL_ERR_SUCCESS;
   }
   std::shared_ptr<NetObj> object;
   // Whatever code the object check returns, the script sees OVSL_ERR_NOT_INTEGER, the same error
   // as for a value of a wrong type.
   if (MonitoredObjectArgument(argv[0], L"Interface", &object) != OVSL_ERR_SUCCESS)
      return OVSL_ERR_NOT_INTEGER;
   *interfaceId = object->getId();
   return OVSL_ERR_SUCCESS;
}

// The setter is a template parameter because the method table takes plain functions: each
// instantiation has the common signature and needs no stored state. The container is touched only
// after the argument has passed its checks.
template <void (Link::*Setter)(const wchar_t *)> int SetLinkText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   const wchar_t *text;
   int rc = LinkTextArgument(argv, argc, &text);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   (LinkContainerOf(object)->*Setter)(text);
   return ReturnScriptValue(result, vm->createValue());
}

// A setter of one 32-bit value that Argument reads from the arguments.
template <int (*Argument)(OVSL_Value **, int, uint32_t *), void (Link::*Setter)(uint32_t)>
int SetLinkNumber(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   uint32_t value;
   // Argument fills value only when it succeeds, so the early return below also keeps an
   // uninitialised number away from the setter.
   int rc = Argument(argv, argc, &value);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   (LinkContainerOf(object)->*Setter)(value);
   return ReturnScriptValue(result, vm->createValue());
}

// Monitored objects give their identifiers, whole numbers stand for
// themselves, and anything else in the list is skipped.
std::vector<uint32_t> ColorObjectIds(const OVSL_Array &list)
{
   // List order and duplicates are preserved: a list of 7, a text and 7 again yields 7, 7. An
   // empty list yields an empty vector, which is passed on like any other.
   std::vector<uint32_t> ids;
   for (int i = 0; i < list.size(); i++)
   {
      OVSL_Value *element = list.getByPosition(i);
      std::shared_ptr<NetObj> object;
      if (element->isInteger())
         ids.push_back(static_cast<uint32_t>(element->getValueAsInt64()));
      else if (element->isObject() && (MonitoredObjectArgument(element, &object) == OVSL_ERR_SUCCESS))
         ids.push_back(object->getId());
   }
   return ids;
}

// The source code is in argv[0], so the object list is the second script argument. The two flags
// are optional and count as false when omitted; the upper limit on arguments was already checked
// by SetLinkColorConfig.
int SetObjectStatusColor(Link *link, int argc, OVSL_Value **argv)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[1]->isArray())
      return OVSL_ERR_NOT_ARRAY;
   bool useActiveThresholds = (argc > 2) && argv[2]->isTrue();
   bool useInterfaceUtilization = (argc > 3) && argv[3]->isTrue();
   link->setColorSourceToObjectStatus(ColorObjectIds(*argv[1]->getValueAsArray()), useActiveThresholds, useInterfaceUtilization);
   return OVSL_ERR_SUCCESS;
}

// Whole numbers are 0xRRGGBB, texts CSS colours; a text that is no colour
// changes nothing rather than storing black.
int SetCustomColor(Link *link, int argc, OVSL_Value **argv)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   uint32_t color = 0;
   if (argv[1]->isInteger())
   {
      auto rgb = static_cast<uint32_t>(argv[1]->getValueAsInt64());
      // The stored colour has red in the lowest byte, so red and blue trade places while green
      // stays. For 0xFF8000 the three parts are 0xFF, 0x8000 and 0, giving 0x0080FF.
      color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
   }
   else if (argv[1]->isString())
   {
      // Returning here skips the setter as a whole, so the link keeps its previous colour source
      // as well as its colour, and the script sees a successful call.
      if (!ParseCSSColor(argv[1]->getValueAsCString(), &color))
         return OVSL_ERR_SUCCESS;
   }
   else
   {
      return OVSL_ERR_NOT_STRING;
   }
   link->setColorSourceToCustomColor(color);
   return OVSL_ERR_SUCCESS;
}

int SetScriptColor(Link *link, int argc, OVSL_Value **argv)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   link->setColorSourceToScript(argv[1]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

// The first argument picks the helper, and each helper checks the arguments its own source needs.
// They all validate before calling the container, so a call that ends in an error leaves the link
// as it was.
int SetLinkColorConfig(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // A negative number turns into a large unsigned one, for example -1 into 4294967295, and so
   // falls past the range test below instead of reaching setColorSource.
   auto source = static_cast<uint32_t>(argv[0]->getValueAsInt64());
   Link *link = LinkContainerOf(object);
   int rc = OVSL_ERR_SUCCESS;
   // Sources that need details are matched before the general range test; otherwise they could be
   // set through setColorSource without their objects, colour or script name.
   if (source == MAP_LINK_COLOR_SOURCE_OBJECT_STATUS)
      rc = SetObjectStatusColor(link, argc, argv);
   else if (source == MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR)
      rc = SetCustomColor(link, argc, argv);
   else if (source == MAP_LINK_COLOR_SOURCE_SCRIPT)
      rc = SetScriptColor(link, argc, argv);
   else if (source <= HIGHEST_COLOR_SOURCE)
      link->setColorSource(static_cast<int>(source));
   // The result value is created only on success; on an error *result stays unwritten.
   return (rc == OVSL_ERR_SUCCESS) ? ReturnScriptValue(result, vm->createValue()) : rc;
}

// Positions and directions other than 1 and 2 are the default 0.
int DataSourceCode(OVSL_Value *value)
{
   // The comparison is made on all 64 bits, before narrowing, so 4294967297 becomes 0 and is not
   // mistaken for 1.
   int64_t code = value->getValueAsInt64();
   return ((code == 1) || (code == 2)) ? static_cast<int>(code) : 0;
}

int UpdateLinkDataSource(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const DCObjectInfo *dci = DCIScriptObjectDescriptor(argv[0]);
   if (dci == nullptr)
      return OVSL_ERR_NOT_OBJECT;
   if ((argc > 1) && !argv[1]->isNull() && !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   // Unlike the format, position and direction may not be null: if given, they must be integers.
   // All checks come before the container is called, so a rejected call changes nothing.
   if (((argc > 2) && !argv[2]->isInteger()) || ((argc > 3) && !argv[3]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   // An explicit null becomes a null pointer while an omitted argument becomes a text literal,
   // which lets updateDataSource tell the two calls apart.
   const wchar_t *format = (argc > 1) ? (argv[1]->isNull() ? nullptr : argv[1]->getValueAsCString()) : L"";
   int location = (argc > 2) ? DataSourceCode(argv[2]) : 0;
   int direction = (argc > 3) ? DataSourceCode(argv[3]) : 0;
   LinkContainerOf(object)->updateDataSource(dci->getOwnerId(), dci->getId(), format, location, direction);
   return ReturnScriptValue(result, vm->createValue());
}

// The arguments are ignored because the method is registered with a fixed count of 0.
int ClearLinkDataSource(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   LinkContainerOf(object)->clearDataSource();
   return ReturnScriptValue(result, vm->createValue());
}

int RemoveLinkDataSource(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   uint32_t index;
   int rc = LinkIntegerArgument(argv, argc, &index);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   // The cast undoes the unsigned conversion in LinkIntegerArgument, so a script's -1 arrives here
   // as -1 again and not as a huge index.
   LinkContainerOf(object)->removeDataSource(static_cast<int>(index));
   return ReturnScriptValue(result, vm->createValue());
}
} // namespace

OVSL_NetworkMapLinkClass::OVSL_NetworkMapLinkClass()
{
   setName(L"NetworkMapLink");
   // The count -1 goes with functions that test argc themselves; a new method registered this way
   // must do the same before it reads argv.
   m_methods.emplace(OVSL_Identifier("setName"), OVSL_ExtMethod{SetLinkText<&Link::setName>, -1});
   m_methods.emplace(OVSL_Identifier("setConnectorName1"), OVSL_ExtMethod{SetLinkText<&Link::setConnectorName1>, -1});
   m_methods.emplace(OVSL_Identifier("setConnectorName2"), OVSL_ExtMethod{SetLinkText<&Link::setConnectorName2>, -1});
   m_methods.emplace(OVSL_Identifier("setInterface1"), OVSL_ExtMethod{SetLinkNumber<LinkInterfaceArgument, &Link::setInterface1>, -1});
   m_methods.emplace(OVSL_Identifier("setInterface2"), OVSL_ExtMethod{SetLinkNumber<LinkInterfaceArgument, &Link::setInterface2>, -1});
   m_methods.emplace(OVSL_Identifier("setRoutingAlgorithm"), OVSL_ExtMethod{SetLinkNumber<LinkIntegerArgument, &Link::setRoutingAlgorithm>, -1});
   m_methods.emplace(OVSL_Identifier("setStyle"), OVSL_ExtMethod{SetLinkNumber<LinkIntegerArgument, &Link::setStyle>, -1});
   m_methods.emplace(OVSL_Identifier("setWidth"), OVSL_ExtMethod{SetLinkNumber<LinkIntegerArgument, &Link::setWidth>, -1});
   m_methods.emplace(OVSL_Identifier("setColorConfig"), OVSL_ExtMethod{SetLinkColorConfig, -1});
   m_methods.emplace(OVSL_Identifier("updateDataSource"), OVSL_ExtMethod{UpdateLinkDataSource, -1});
   m_methods.emplace(OVSL_Identifier("clearDataSource"), OVSL_ExtMethod{ClearLinkDataSource, 0});
   m_methods.emplace(OVSL_Identifier("removeDataSource"), OVSL_ExtMethod{RemoveLinkDataSource, -1});
}

OVSL_Value *OVSL_NetworkMapLinkClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_mapLinkAttributes);
}

// The VM only borrows the container. The caller keeps ownership and must delete the VM, or replace
// the variable, before the container goes away.
OVSL_Value *CreateMapLinkScriptObject(OVSL_VM *vm, NetworkMapLinkContainer *container)
{
   return vm->createObjectValue(&g_ovslNetworkMapLinkClass, container);
}
