// "get-object" and "explain-object-status" on the object the model names,
// and "find-objects": one pass over the object index with the criteria the
// model gives, cheap tests first, then a short summary of every match.
#include "aikit.h"
#include "object-lookup.h"

#include <ovcore-ai-functions.h>
#include <ovcore-classes-interface.h>
#include <ovcore-nodes-json.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-status.h>
#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <memory>
#include <string>
#include <unordered_set>

namespace
{
// Counted in wide characters after conversion from UTF-8. A longer name is cut to this length, not
// refused.
constexpr size_t NAME_CRITERION_LENGTH = 255;
constexpr double NAME_SIMILARITY = 0.8;

// The runtime state bits a node summary shows, in the order it shows them.
struct StateBit
{
   const char *key;
   uint32_t bit;
};
// Each entry becomes a member of "state" in every node summary, true or false, so a reader can
// tell a clear bit from one that is not reported.
const StateBit NODE_STATE_BITS[] = {
    {"agentUnreachable", 0x10000}, {"snmpUnreachable", 0x20000},  {"ethernetIpUnreachable", 0x40000}, {"cacheModeNotSupported", 0x80000},
    {"snmpTrapFlood", 0x100000},   {"icmpUnreachable", 0x200000}, {"sshUnreachable", 0x400000},       {"modbusUnreachable", 0x800000},
    {"unreachable", 0x1},          {"networkPathProblem", 0x2},
};

// Zero, empty or invalid means "not set" for each criterion, and MatchesCriteria skips it. A
// zoneUIN or parentId of 0 therefore filters nothing.
struct SearchCriteria
{
   uint32_t userId = 0;
   uint32_t parentId = 0;
   uint32_t zoneUIN = 0;
   std::wstring name;
   std::unordered_set<int> classes;
   InetAddress address;

   // Leaves out userId, which says who asks and not what is sought. An empty "classes" array
   // counts as no criterion.
   bool isEmpty() const { return classes.empty() && !address.isValid() && name.empty() && (parentId == 0) && (zoneUIN == 0); }
};

// A number as the module reads numbers, then taken as 32 bits unsigned.
uint32_t NumericCriterion(json_t *arguments, const char *name)
{
   // A missing member gives 0, the "not set" value of both criteria read this way. A negative
   // number wraps: -1 becomes 4294967295.
   return static_cast<uint32_t>(GetJsonIntegerArgument(arguments, name, 0));
}

// The class codes of "classes" into criteria; the refusal for a name the
// class table does not hold.
std::string ReadClassCriterion(json_t *arguments, SearchCriteria *criteria)
{
   json_t *classes = json_object_get(arguments, "classes");
   auto add = [criteria](json_t *element) -> std::string
   {
      const char *name = json_string_value(element);
      int code = NetObj::getObjectClassByNameA(name);
      if (code == 0)
         return Refusal(std::string("Invalid object class ") + ((name != nullptr) ? name : "(not a text)"));
      criteria->classes.insert(code);
      return std::string();
   };
   if (json_is_string(classes))
      return add(classes);
   // Reached for a missing member too: anything that is neither text nor array sets no class
   // criterion and is not refused.
   if (!json_is_array(classes))
      return std::string();
   size_t index;
   json_t *element;
   json_array_foreach(classes, index, element)
   {
      // Stops at the first bad name. Codes already inserted stay in criteria, which does no harm
      // because F_FindObjects returns on any refusal without searching.
      std::string refusal = add(element);
      if (!refusal.empty())
         return refusal;
   }
   return std::string();
}

// An empty result means that the criteria can be used; any other text is the refusal to return as
// it is.
std::string ReadSearchCriteria(json_t *arguments, SearchCriteria *criteria)
{
   criteria->parentId = NumericCriterion(arguments, "parentId");
   criteria->zoneUIN = NumericCriterion(arguments, "zoneUIN");
   const char *name = GetJsonStringArgument(arguments, "name");
   if (name != nullptr)
   {
      criteria->name = UTF8ToWide(name);
      if (criteria->name.size() > NAME_CRITERION_LENGTH)
         criteria->name.resize(NAME_CRITERION_LENGTH);
   }
   const char *address = GetJsonStringArgument(arguments, "ipAddress");
   if (address != nullptr)
   {
      criteria->address = InetAddress::parse(address);
      // A text that does not parse has to be refused here. An invalid address means "not set"
      // later on, so letting it through would drop the filter and widen the search.
      if (!criteria->address.isValid())
         return Refusal("Invalid IP address");
   }
   return ReadClassCriterion(arguments, criteria);
}

// True if any of four tests holds: the text contained in the name or the alias, or similar enough
// to either as a whole. The containment tests stand first, so the fuzzy comparison runs only for
// objects they miss. "core" finds "Core-SW1" by containment, without regard to case.
bool NameMatches(const std::wstring &text, const wchar_t *name, const wchar_t *alias)
{
   return (ov_wcsistr(name, text.c_str()) != nullptr) || (ov_wcsistr(alias, text.c_str()) != nullptr) ||
          FuzzyMatchStringsIgnoreCase(text.c_str(), name, NAME_SIMILARITY) ||
          FuzzyMatchStringsIgnoreCase(text.c_str(), alias, NAME_SIMILARITY);
}

// Flags, rights, zone and class first: they cost least.
bool MatchesCriteria(NetObj *object, const SearchCriteria &criteria)
{
   // The read right is tested for every candidate here, and F_FindObjects relies on it: the
   // summaries are built with no further check.
   if (object->isDeleted() || object->isUnpublished() || !object->checkAccessRights(criteria.userId, OBJECT_ACCESS_READ))
      return false;
   if ((criteria.zoneUIN != 0) && (static_cast<uint32_t>(object->getZoneUIN()) != criteria.zoneUIN))
      return false;
   // Criteria of different kinds must all hold, while the classes are alternatives. Two classes
   // with zoneUIN 5 select objects of either class, but only inside zone 5.
   if (!criteria.classes.empty() && (criteria.classes.count(object->getObjectClass()) == 0))
      return false;
   if (!criteria.name.empty() && !NameMatches(criteria.name, object->getName(), object->getAlias().cstr()))
      return false;
   // Compares the primary address alone; other addresses an object may have are not looked at
   // here.
   if (criteria.address.isValid() && !object->getPrimaryIpAddress().equals(criteria.address))
      return false;
   return (criteria.parentId == 0) || object->isParent(criteria.parentId);
}

void AddNodeSummary(const Node &node, json_t *summary)
{
   InetAddress address = node.getPrimaryIpAddress();
   // A node without a valid primary address gets no "primaryIpAddress" member at all, instead of
   // an empty text.
   if (address.isValid())
   {
      char text[MAX_IP_ADDR_TEXT_LEN];
      json_object_set_new(summary, "primaryIpAddress", json_string(address.toStringA(text)));
   }
   // Read once, so that all the flags in one summary describe the same moment.
   uint32_t state = node.getState();
   json_t *flags = json_object();
   for (const StateBit &bit : NODE_STATE_BITS)
      json_object_set_new(flags, bit.key, json_boolean((state & bit.bit) != 0));
   json_object_set_new(summary, "state", flags);
}

void AddInterfaceSummary(const Interface &iface, json_t *summary)
{
   char mac[MAC_ADDR_MAX_TEXT_LEN];
   json_object_set_new(summary, "ianaIfType", json_integer(iface.getIfType()));
   // json_string copies the text, so the local buffer may go out of scope once the member is set.
   json_object_set_new(summary, "macAddress", json_string(iface.getMacAddress().toStringA(mac, MacAddressNotation::COLON_SEPARATED)));
   json_object_set_new(summary, "mtu", json_integer(iface.getMtu()));
   json_object_set_new(summary, "speed", json_integer(static_cast<json_int_t>(iface.getSpeed())));
   json_object_set_new(summary, "adminState", json_string(GetInterfaceAdminStateText(iface.getAdminState())));
   json_object_set_new(summary, "operState", json_string(GetInterfaceOperStateText(iface.getOperState())));
}

// Returns a new reference. The members set here are common to all classes; nodes and interfaces
// get their own added at the end.
json_t *ObjectSummary(NetObj &object)
{
   // Ample for the usual text form of a GUID, 36 characters and the terminator.
   char guid[64];
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(object.getId()));
   json_object_set_new(summary, "guid", json_string(object.getGuid().toStringA(guid)));
   json_object_set_new(summary, "class", json_string(object.getObjectClassNameA()));
   json_object_set_new(summary, "name", json_string_w(object.getName()));
   json_object_set_new(summary, "alias", json_string_w(object.getAlias().cstrOrNull()));
   json_object_set_new(summary, "category", json_integer(object.getCategoryId()));
   json_object_set_new(summary, "timestamp", json_timestamp_or_null(object.getLastModified()));
   json_object_set_new(summary, "status", json_string_w(GetStatusAsText(object.getStatus(), false)));
   json_object_set_new(summary, "customAttributes", object.getCustomAttributesAsJson(nullptr, nullptr));
   json_object_set_new(summary, "comments", json_string_w(object.getComments().cstrOrNull()));
   json_object_set_new(summary, "aiHint", json_string_w(object.getAIHint().cstrOrNull()));
   GeoLocation location = object.getGeoLocation();
   if (location.getType() != GL_UNSET)
      json_object_set_new(summary, "geoLocation", location.toJson());
   // The class code is what makes each static cast valid, so a further class needs its own test
   // before its cast.
   if (object.getObjectClass() == OBJECT_NODE)
      AddNodeSummary(static_cast<const Node &>(object), summary);
   else if (object.getObjectClass() == OBJECT_INTERFACE)
      AddInterfaceSummary(static_cast<const Interface &>(object), summary);
   return summary;
}
} // namespace

// Leaves exactly one of two outcomes: the object set and an empty refusal, or a null object and
// the refusal to return. Callers may therefore test the pointer alone.
std::string FindReadableObject(json_t *arguments, uint32_t userId, std::shared_ptr<NetObj> *object)
{
   *object = FindObjectByNameOrId(arguments, "object", -1);
   if (*object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);
   if (!(*object)->checkAccessRights(userId, OBJECT_ACCESS_READ))
   {
      // Without this reset the callers, which look only at the pointer, would go on to describe an
      // object the user may not read.
      object->reset();
      return Refusal(AI_ACCESS_DENIED);
   }
   return std::string();
}

std::string F_GetObject(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<NetObj> object;
   std::string refusal = FindReadableObject(arguments, userId, &object);
   // Flag 0x02 adds the attributes named with one "$".
   return (object != nullptr) ? JsonResult(ObjectJsonForUser(*object, userId, 0x02 | NODE_JSON_SECRETS)) : refusal;
}

// Needs no more than the read right that FindReadableObject tests.
std::string F_ExplainObjectStatus(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<NetObj> object;
   std::string refusal = FindReadableObject(arguments, userId, &object);
   return (object != nullptr) ? JsonResult(object->buildStatusExplanation()) : refusal;
}

std::string F_FindObjects(json_t *arguments, uint32_t userId)
{
   SearchCriteria criteria;
   criteria.userId = userId;
   std::string refusal = ReadSearchCriteria(arguments, &criteria);
   if (!refusal.empty())
      return refusal;
   // With nothing set, MatchesCriteria would accept every object the user can read, and the answer
   // would list them all.
   if (criteria.isEmpty())
      return Refusal("At least one search criteria should be set");
   // The lambda holds criteria by reference, which is enough because criteria outlives the search.
   // Summaries are built afterwards from the matches, so the pass over the index does only the
   // tests.
   std::unique_ptr<SharedObjectArray<NetObj>> matches =
       g_idxObjectById.getObjects([&criteria](NetObj *object) { return MatchesCriteria(object, criteria); });
   // No match is not a refusal: the answer is then an empty array.
   json_t *list = json_array();
   for (int i = 0; i < matches->size(); i++)
      json_array_append_new(list, ObjectSummary(*matches->get(i)));
   return JsonResult(list);
}
