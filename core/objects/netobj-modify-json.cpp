// A modify request in JSON form (the web API's): the members present
// replace the object's common fields. The members' types are checked before
// any is applied.
#include "ovcore-objects-netobj.h"
#include "status-settings.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovuuid.h>

namespace
{
// Checks a JSON document against tables of member rules, then copies the members it carries into
// the object. checkJSONModification walks the tables and tests the time zone without changing the
// object; modifyFromJSON hands its result and two steps to runModification. modifyFromJSONInternal
// runs under m_mutex and sets the plain fields, location and status settings, while
// modifyFromJSONInternalStage2 runs after the unlock for comments and time zone. An absent member
// leaves its field alone, whereas a JSON null for the alias, say, empties it. Values found with
// json_object_get are borrowed from the document, so nothing here releases them.
enum class JsonRule
{
   STRING,
   STRING_OR_NULL,
   INTEGER_OR_NULL,
   GUID_OR_NULL,
   OBJECT,
   OBJECT_OR_NULL,
   FOUR_ELEMENTS
};

struct MemberRule
{
   const char *name;
   JsonRule rule;
};
} // namespace

// name and statusCalculation refuse null; the other members accept it. A member that is not listed
// passes unchecked, so the table has to grow with each common member that modifyFromJSONInternal
// or its second stage reads.
static const MemberRule COMMON_MEMBERS[] = {
    {"name", JsonRule::STRING},
    {"alias", JsonRule::STRING_OR_NULL},
    {"nameOnMap", JsonRule::STRING_OR_NULL},
    {"comments", JsonRule::STRING_OR_NULL},
    {"category", JsonRule::INTEGER_OR_NULL},
    {"drilldownObjectId", JsonRule::INTEGER_OR_NULL},
    {"mapImage", JsonRule::GUID_OR_NULL},
    {"location", JsonRule::OBJECT_OR_NULL},
    {"statusCalculation", JsonRule::OBJECT},
    {"timeZone", JsonRule::STRING_OR_NULL},
    {"timeZoneRule", JsonRule::STRING_OR_NULL},
};

static const MemberRule LOCATION_MEMBERS[] = {
    {"geoLocation", JsonRule::OBJECT_OR_NULL},
    {"postalAddress", JsonRule::OBJECT_OR_NULL},
};

static const MemberRule POSTAL_ADDRESS_MEMBERS[] = {
    {"country", JsonRule::STRING_OR_NULL},  {"region", JsonRule::STRING_OR_NULL},        {"city", JsonRule::STRING_OR_NULL},
    {"district", JsonRule::STRING_OR_NULL}, {"streetAddress", JsonRule::STRING_OR_NULL}, {"postcode", JsonRule::STRING_OR_NULL},
};

static const MemberRule STATUS_CALCULATION_MEMBERS[] = {
    {"translation", JsonRule::FOUR_ELEMENTS},
    {"thresholds", JsonRule::FOUR_ELEMENTS},
};

static bool Matches(json_t *value, JsonRule rule)
{
   switch (rule)
   {
   case JsonRule::STRING:
      return json_is_string(value);
   case JsonRule::STRING_OR_NULL:
      return json_is_string(value) || json_is_null(value);
   case JsonRule::INTEGER_OR_NULL:
      return json_is_integer(value) || json_is_null(value);
   case JsonRule::GUID_OR_NULL:
   {
      uuid_t guid;
      return json_is_null(value) || (json_is_string(value) && _uuid_parseA(json_string_value(value), guid));
   }
   case JsonRule::OBJECT:
      return json_is_object(value);
   case JsonRule::OBJECT_OR_NULL:
      return json_is_object(value) || json_is_null(value);
   // Checks the length, not the elements, so [1, null, 3, 4] passes; ReadFourShorts gives
   // json_integer_or the current value to fall back on at each position.
   case JsonRule::FOUR_ELEMENTS:
      return json_is_array(value) && (json_array_size(value) == 4);
   }
   return false;
}

// N is deduced from the table, so the loop covers it without a separate count. An absent member
// passes, as do members the table does not name.
template <size_t N> static bool MembersMatch(json_t *object, const MemberRule (&rules)[N])
{
   for (const MemberRule &r : rules)
   {
      json_t *value = json_object_get(object, r.name);
      if ((value != nullptr) && !Matches(value, r.rule))
         return false;
   }
   return true;
}

// Every member of the common part of the right type, nested ones included.
static bool IsValidCommonDocument(json_t *data)
{
   if (!json_is_object(data) || !MembersMatch(data, COMMON_MEMBERS))
      return false;
   json_t *location = json_object_get(data, "location");
   if (json_is_object(location))
   {
      if (!MembersMatch(location, LOCATION_MEMBERS))
         return false;
      json_t *address = json_object_get(location, "postalAddress");
      if (json_is_object(address) && !MembersMatch(address, POSTAL_ADDRESS_MEMBERS))
         return false;
   }
   json_t *status = json_object_get(data, "statusCalculation");
   // A status that is present is an object by now, since COMMON_MEMBERS refuses null for it, so
   // its members can be tested without another type check.
   return (status == nullptr) || MembersMatch(status, STATUS_CALCULATION_MEMBERS);
}

// A string member's text; null for null or an absent member.
static const char *StringMember(json_t *object, const char *member)
{
   return json_string_value(json_object_get(object, member));
}

uint32_t NetObj::checkJSONModification(json_t *data) const
{
   if (!IsValidCommonDocument(data))
      return RCC_INVALID_ARGUMENT;
   const char *timeZone = StringMember(data, "timeZone");
   // An absent, null or empty zone has no name to test. Stage two then leaves the zone alone in
   // the first case and clears it in the other two.
   if ((timeZone == nullptr) || (timeZone[0] == 0))
      return RCC_SUCCESS;
   const char *rule = StringMember(data, "timeZoneRule");
   return checkTimeZone(String(timeZone), String((rule != nullptr) ? rule : ""));
}

// The check is an argument, so it is evaluated before runModification is entered and m_mutex is
// taken. The lambdas capture by reference, which holds because both are run before the call
// returns.
uint32_t NetObj::modifyFromJSON(json_t *data, GenericClientSession *session)
{
   return runModification(
       checkJSONModification(data), [&] { return modifyFromJSONInternal(data, session); },
       [&] { return modifyFromJSONInternalStage2(data, session); });
}

// The result is cut to 16 bits, the width ReadStatusSettings reads from a message: 300 stays 300,
// while 70000 comes out as 4464.
static int16_t ShortMember(json_t *object, const char *member, int32_t current)
{
   return static_cast<int16_t>(json_integer_or(json_object_get(object, member), current));
}

static void ReadFourShorts(json_t *array, int32_t *values)
{
   if (array == nullptr)
      return;
   for (size_t i = 0; i < 4; i++)
      values[i] = static_cast<int16_t>(json_integer_or(json_array_get(array, i), values[i]));
}

static void UpdateStatusSettings(json_t *status, StatusSettings *settings)
{
   settings->calcAlg = ShortMember(status, "calcAlg", settings->calcAlg);
   settings->propAlg = ShortMember(status, "propAlg", settings->propAlg);
   settings->fixedStatus = ShortMember(status, "fixedStatus", settings->fixedStatus);
   settings->shift = ShortMember(status, "shift", settings->shift);
   settings->singleThreshold = ShortMember(status, "singleThreshold", settings->singleThreshold);
   ReadFourShorts(json_object_get(status, "translation"), settings->translation);
   ReadFourShorts(json_object_get(status, "thresholds"), settings->thresholds);
}

// Accepts integer and real numbers, so 57 and 57.5 both work; a string, null or absent member
// keeps the current coordinate.
static double CoordinateOr(json_t *object, const char *member, double current)
{
   json_t *value = json_object_get(object, member);
   return json_is_number(value) ? json_number_value(value) : current;
}

// Builds a full location from a partial one: a member holding just latitude 57.5 changes the
// latitude and carries over type, longitude, accuracy and timestamp.
static GeoLocation UpdatedGeoLocation(json_t *member, const GeoLocation &current)
{
   return GeoLocation(static_cast<int32_t>(json_integer_or(json_object_get(member, "type"), current.getType())),
                      CoordinateOr(member, "latitude", current.getLatitude()), CoordinateOr(member, "longitude", current.getLongitude()),
                      static_cast<int32_t>(json_integer_or(json_object_get(member, "accuracy"), current.getAccuracy())),
                      static_cast<time_t>(json_integer_or(json_object_get(member, "timestamp"), current.getTimestamp())));
}

// The text of a string member, empty text for null.
static SharedString TextOrEmpty(json_t *value)
{
   return SharedString(json_text_or_empty(value));
}

// The document was checked whole before this step (checkJSONModification).
uint32_t NetObj::modifyFromJSONInternal(json_t *data, GenericClientSession *)
{
   if (const char *text = StringMember(data, "name"))
      setNameFromRequest(String(text));
   // The pointer is null for an absent member but not for a JSON null, which therefore gets in and
   // empties the alias. The fields below use the same distinction.
   if (json_t *value = json_object_get(data, "alias"))
      m_alias = TextOrEmpty(value);
   if (json_t *value = json_object_get(data, "nameOnMap"))
      m_nameOnMap = TextOrEmpty(value);
   // json_integer_value gives 0 for a JSON null, so null sets the category to 0.
   if (json_t *value = json_object_get(data, "category"))
      m_categoryId = static_cast<uint32_t>(json_integer_value(value));
   if (json_t *value = json_object_get(data, "drilldownObjectId"))
      m_drillDownObjectId = static_cast<uint32_t>(json_integer_value(value));
   if (json_t *value = json_object_get(data, "mapImage"))
      m_mapImage = json_is_string(value) ? uuid::parseA(json_string_value(value)) : uuid();

   json_t *location = json_object_get(data, "location");
   // json_is_null is false for a null pointer, so this branch means an explicit null, and an
   // absent location passes both branches untouched.
   if (json_is_null(location))
   {
      m_geoLocation = GeoLocation();
      m_postalAddress = PostalAddress();
   }
   else if (location != nullptr)
   {
      // Only a location goes into the history, not its removal.
      json_t *member = json_object_get(location, "geoLocation");
      if (json_is_null(member))
         m_geoLocation = GeoLocation();
      else if (member != nullptr)
         setGeoLocation(UpdatedGeoLocation(member, m_geoLocation));
      if ((member = json_object_get(location, "postalAddress")) != nullptr)
         m_postalAddress = m_postalAddress.updatedFromJson(member);
   }

   if (json_t *status = json_object_get(data, "statusCalculation"))
   {
      // Starts from the current settings so that members the document omits keep their values when
      // the whole set is stored back.
      StatusSettings settings = getStatusSettings();
      UpdateStatusSettings(status, &settings);
      setStatusSettings(settings);
   }
   return RCC_SUCCESS;
}

// The comments are expanded here, outside m_mutex: their macros read custom
// attributes, whose lock comes first.
uint32_t NetObj::modifyFromJSONInternalStage2(json_t *data, GenericClientSession *)
{
   json_t *timeZone = json_object_get(data, "timeZone");
   json_t *rule = json_object_get(data, "timeZoneRule");
   // A JSON null reaches setComments as a null pointer. The temporary String lives until the call
   // ends, so its text stays valid.
   if (json_t *comments = json_object_get(data, "comments"))
      setComments(json_is_string(comments) ? String(json_string_value(comments)).cstr() : nullptr);

   // A rule sent without a zone has no effect.
   if (timeZone == nullptr)
      return RCC_SUCCESS;
   const char *name = json_string_value(timeZone);
   if ((name == nullptr) || (name[0] == 0))
   {
      clearTimeZone();
      return RCC_SUCCESS;
   }
   const char *ruleText = json_string_value(rule);
   return setTimeZone(String(name), String((ruleText != nullptr) ? ruleText : ""));
}
