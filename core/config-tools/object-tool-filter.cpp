// The object filter of a tool: which nodes, interfaces and other objects
// offer it, by node capabilities, SNMP object id, platform, templates and
// custom attribute names.
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-netobj.h"

#include <ovarray.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <pugixml.hpp>

#include <memory>
#include <utility>

namespace
{
// Decides whether a tool is offered for an object by testing the conditions whose bits are set in
// the filter's flags; all of them must hold. The filter is parsed anew from XML on each call and
// nothing is cached. Conditions on capabilities, SNMP object id and platform are tested against
// facts of a node, fetched through a callback that must be installed beforehand. Template
// conditions use the object or its node, while attribute conditions use the object itself.
const uint32_t FILTER_SNMP = 0x001;
const uint32_t FILTER_AGENT = 0x002;
const uint32_t FILTER_SNMP_OID = 0x004;
const uint32_t FILTER_PLATFORM = 0x008;
const uint32_t FILTER_TEMPLATE = 0x010;
const uint32_t FILTER_CUSTOM_ATTRIBUTE = 0x040;
const uint32_t FILTER_SSH = 0x080;
const uint32_t FILTER_ETHERNET_IP = 0x100;
const uint32_t FILTER_MODBUS_TCP = 0x200;
// The union of the bits NodePasses tests: 0x00F for the first four and 0x380 for SSH, EtherNet/IP
// and Modbus. A new bit tested there must be added here too, or IsToolFilterApplicable never
// reaches the test.
const uint32_t FILTERS_NEEDING_NODE = 0x38F;

// Filter bits and capability bits are separate numberings that agree only in part: 0x80 stands on
// both sides for SSH, but filter bit 0x100 goes with capability 0x800000.
const struct
{
   uint32_t filterBit;
   uint64_t capability;
} CAPABILITY_TESTS[] = {{FILTER_SNMP, 0x1}, {FILTER_AGENT, 0x2}, {FILTER_SSH, 0x80}, {FILTER_ETHERNET_IP, 0x800000}, {FILTER_MODBUS_TCP, 0x1000000}};

// Set by another library file's static initialiser, which may run before
// this file's: the reader lives in a function so that it exists by then.
std::function<bool(const NetObj &, ObjectToolNodeFacts *)> &NodeFactsReader()
{
   static std::function<bool(const NetObj &, ObjectToolNodeFacts *)> reader;
   return reader;
}

// A text counts only when its bit is set in flags, and an empty text under a set bit restricts
// nothing by itself.
struct ObjectFilter
{
   uint32_t flags = 0;
   String snmpOid;
   String platforms;
   String templates;
   String attributes;
};

String ElementText(const pugi::xml_node &root, const char *name)
{
   // A missing child reads as an empty string in pugixml, so an absent element and an empty one
   // give the same result.
   wchar_t *text = WideStringFromUTF8String(root.child(name).text().get());
   String result(text);
   MemFree(text);
   return result;
}

// False when the document does not parse or is no object filter.
bool ParseFilter(const char *document, ObjectFilter *filter)
{
   pugi::xml_document xml;
   if (!xml.load_string(document))
      return false;
   pugi::xml_node root = xml.child("objectMenuFilter");
   if (!root)
      return false;
   // Missing flags become 0, which IsToolFilterApplicable treats like having no filter.
   filter->flags = root.child("flags").text().as_uint(0);
   filter->snmpOid = ElementText(root, "snmpOid");
   filter->platforms = ElementText(root, "toolOS");
   filter->templates = ElementText(root, "toolTemplate");
   filter->attributes = ElementText(root, "toolCustomAttributes");
   return true;
}

bool MatchesAny(const wchar_t *text, const StringList &expressions)
{
   // One matching expression is enough; an empty list matches nothing, so callers test for an
   // empty filter text first.
   for (const wchar_t *expression : expressions)
   {
      if (RegexpMatchW(text, expression, true))
         return true;
   }
   return false;
}

std::shared_ptr<NetObj> FirstParentNode(const NetObj &object)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_NODE));
   // The shared pointer keeps the node alive after the array is freed on return. Without a parent
   // node the result is null, which callers take as a failed condition.
   return (parents->size() > 0) ? parents->getShared(0) : nullptr;
}

std::shared_ptr<NetObj> NodeOf(const std::shared_ptr<NetObj> &object)
{
   switch (object->getObjectClass())
   {
      case OBJECT_NODE:
         return object;
      case OBJECT_INTERFACE:
         return FirstParentNode(*object);
      default:
         return nullptr;
   }
}

bool NodePasses(const ObjectFilter &filter, const NetObj &node)
{
   ObjectToolNodeFacts facts;
   const auto &reader = NodeFactsReader();
   // Without a reader, or when it has no facts for the node, the conditions cannot be confirmed
   // and the tool is not offered.
   if (!reader || !reader(node, &facts))
      return false;
   for (const auto &test : CAPABILITY_TESTS)
   {
      // Each requested capability is required. With flags 0x3 and capabilities 0x2, the SNMP entry
      // already fails, although the agent entry would pass.
      if ((filter.flags & test.filterBit) && !(facts.capabilities & test.capability))
         return false;
   }
   if ((filter.flags & FILTER_SNMP_OID) && !filter.snmpOid.isEmpty() && !MatchStringW(filter.snmpOid, facts.snmpObjectId, false))
      return false;
   if ((filter.flags & FILTER_PLATFORM) && !filter.platforms.isEmpty() && !MatchesAny(facts.platformName, filter.platforms.split(L",", false)))
      return false;
   return true;
}

// The object whose templates count: the object itself for the classes that
// templates apply to, an interface's node, nothing for any other object.
std::shared_ptr<NetObj> TemplateHolder(const std::shared_ptr<NetObj> &object)
{
   switch (object->getObjectClass())
   {
      case OBJECT_NODE:
      case OBJECT_CLUSTER:
      case OBJECT_ACCESSPOINT:
      case OBJECT_SENSOR:
         return object;
      case OBJECT_INTERFACE:
         return FirstParentNode(*object);
      default:
         return nullptr;
   }
}

bool TemplatesPass(const ObjectFilter &filter, const std::shared_ptr<NetObj> &object)
{
   std::shared_ptr<NetObj> holder = TemplateHolder(object);
   // This precedes the test for an empty list, so the template bit alone already excludes classes
   // that cannot have templates.
   if (holder == nullptr)
      return false;
   if (filter.templates.isEmpty())
      return true;
   StringList expressions = filter.templates.split(L",", true);
   std::unique_ptr<SharedObjectArray<NetObj>> templates(holder->getParents(OBJECT_TEMPLATE));
   for (int i = 0; i < templates->size(); i++)
   {
      if (MatchesAny(templates->get(i)->getName(), expressions))
         return true;
   }
   return false;
}

bool AttributesPass(const ObjectFilter &filter, const NetObj &object)
{
   if (filter.attributes.isEmpty())
      return true;
   StringList expressions = filter.attributes.split(L",", true);
   std::unique_ptr<StringMap> attributes(object.getCustomAttributes(static_cast<const wchar_t *>(nullptr)));
   for (const auto &attribute : *attributes)
   {
      // Names starting with "$$" never satisfy the filter, even if an expression would match them.
      // Values are not looked at.
      if ((wcsncmp(attribute.key, L"$$", 2) != 0) && MatchesAny(attribute.key, expressions))
         return true;
   }
   return false;
}
} // namespace

void SetObjectToolNodeFactsReader(std::function<bool(const NetObj &, ObjectToolNodeFacts *)> reader)
{
   // Replaces any earlier reader.
   NodeFactsReader() = std::move(reader);
}

bool IsToolFilterApplicable(const char *document, const std::shared_ptr<NetObj> &object)
{
   ObjectFilter filter;
   if ((document == nullptr) || !ParseFilter(document, &filter) || (filter.flags == 0))
      return true;
   // Node conditions also narrow the classes. With flags 0x14, 0x14 & 0x38F is 0x04, so a node is
   // needed: a sensor fails here although TemplateHolder would accept it.
   if (filter.flags & FILTERS_NEEDING_NODE)
   {
      std::shared_ptr<NetObj> node = NodeOf(object);
      if ((node == nullptr) || !NodePasses(filter, *node))
         return false;
   }
   if ((filter.flags & FILTER_TEMPLATE) && !TemplatesPass(filter, object))
      return false;
   if ((filter.flags & FILTER_CUSTOM_ATTRIBUTE) && !AttributesPass(filter, *object))
      return false;
   return true;
}
