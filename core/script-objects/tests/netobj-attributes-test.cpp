// The attributes every monitored object shows to scripts, their fallback to
// custom attributes after the common ones and before a derived class's, and
// the attributes that need the right to view alarms.
#include "netobj-script-fixture.h"

#include "log-capture.h"

#include <ovcore-script-objects-netobj.h>
#include <ovcore-script-objects-node.h>

#include <string>

namespace
{
struct AttributeType
{
   const wchar_t *name;
   const wchar_t *type; // typeof on the node of the fixture
};

// Object-valued attributes with nothing behind them read as null on this node, while their id
// counterparts still read as uint32: category is null, categoryId is uint32. A fixture node that
// gained a category or a zone proxy would need other types here.
const AttributeType s_attributes[] = {
    {L"aiHint", L"string"},           {L"alarms", L"array"},
    {L"alarmStats", L"array"},        {L"alias", L"string"},
    {L"asset", L"null"},              {L"assetId", L"uint32"},
    {L"assetProperties", L"null"},    {L"backupZoneProxy", L"null"},
    {L"backupZoneProxyId", L"uint32"}, {L"category", L"null"},
    {L"categoryId", L"uint32"},       {L"children", L"array"},
    {L"city", L"string"},             {L"comments", L"string"},
    {L"country", L"string"},          {L"creationTime", L"int64"},
    {L"customAttributes", L"hashmap"}, {L"district", L"string"},
    {L"geolocation", L"object"},      {L"guid", L"string"},
    {L"id", L"uint32"},               {L"ipAddr", L"string"},
    {L"ipAddress", L"object"},        {L"isInMaintenanceMode", L"boolean"},
    {L"isMaintenanceScheduled", L"boolean"}, {L"maintenanceInitiator", L"uint32"},
    {L"mapImage", L"string"},         {L"name", L"string"},
    {L"nameOnMap", L"string"},        {L"parents", L"array"},
    {L"postcode", L"string"},         {L"primaryZoneProxy", L"null"},
    {L"primaryZoneProxyId", L"uint32"}, {L"region", L"string"},
    {L"responsibleUsers", L"array"},  {L"state", L"uint32"},
    {L"status", L"int32"},            {L"streetAddress", L"string"},
    {L"timeZone", L"null"},           {L"timeZoneRule", L"null"},
    {L"type", L"int32"},
};
// Twenty rows of two and a last row of one make 41. Adding or dropping a pair stops the build
// until this number follows.
static_assert(sizeof(s_attributes) / sizeof(s_attributes[0]) == 41, "every common attribute");

// For the name alias this gives "return typeof($object->alias);". The name goes into the source
// unquoted, so it has to be a plain script identifier.
std::wstring TypeOf(const wchar_t *name)
{
   return std::wstring(L"return typeof($object->") + name + L");";
}
} // namespace

TEST_F(NetObjScriptTest, EveryCommonAttributeReadsOnANodeAContainerAndAnInterface)
{
   for (const AttributeType &attribute : s_attributes)
   {
      EXPECT_EQ(Run(TypeOf(attribute.name).c_str(), node), attribute.type) << attribute.name;
      // With position 0, rfind matches only at the very start, so npos means that the result does
      // not begin with "error". The container and the interface may show another type than the
      // node; the read only has to succeed.
      EXPECT_EQ(Run(TypeOf(attribute.name).c_str(), site).rfind(L"error", 0), std::wstring::npos) << attribute.name;
      EXPECT_EQ(Run(TypeOf(attribute.name).c_str(), port).rfind(L"error", 0), std::wstring::npos) << attribute.name;
   }
   // The check goes one way: each name in the table must be listed, while the class may list more.
   const StringSet &listed = g_ovslNodeClass.scanAttributes();
   for (const AttributeType &attribute : s_attributes)
      EXPECT_TRUE(listed.contains(attribute.name)) << attribute.name;
   EXPECT_TRUE(listed.contains(L"interfaces")) << "the node's own names are listed too";
}

TEST_F(NetObjScriptTest, AttributesShowTheObjectsValues)
{
   // The last two rows differ only in the operator: -> on an unknown name ends the script with
   // error 15, ?. turns the same read into null.
   const struct
   {
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {L"return $object->name .. ' ' .. $object->ipAddr .. ' ' .. ($object->type == 2);", L"switch 10.60.0.1 true"},
       {L"return $object->parents[0]->name .. ' ' .. $object->children[0]->name .. ' ' .. classof($object->children[0]);",
        L"site ge-1 Interface"},
       {L"return $object->mapImage;", L"00000000-0000-0000-0000-000000000000"},
       {L"return $object->geolocation->type;", L"0"},
       {L"return $object->guid == null;", L"false"},
       {L"$object->setTimeZone('UTC'); return $object->timeZone;", L"UTC"},
       {L"return $object->noSuchAttribute;", L"error 15"},
       {L"return $object?.noSuchAttribute;", L"null"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Run(c.source, node), c.expected) << c.source;
}

TEST_F(NetObjScriptTest, CustomAttributesHideDerivedAttributesButNotTheCommonOnes)
{
   // This name belongs to the node class itself, so the custom value wins over it. The next one is
   // a common attribute, so its custom value stays out of reach of $object->name.
   node->setCustomAttribute(L"interfaces", SharedString(L"mine"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"name", SharedString(L"not the name"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"flag", SharedString(L"true"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"$$hidden", SharedString(L"x"), 0, StateChange::IGNORE);
   EXPECT_EQ(Run(L"return $object->interfaces;", node), L"mine");
   EXPECT_EQ(Run(L"return $object->name;", node), L"switch");
   // One stored text has two types: read as an attribute, "true" becomes a boolean; read through
   // the map, it stays a string.
   EXPECT_EQ(Run(L"return typeof($object->flag) .. ' ' .. typeof($object->customAttributes['flag']);", node), L"boolean string");
   // The $$ name was set above, yet the map leaves it out.
   EXPECT_EQ(Run(L"return $object->customAttributes['$$hidden'] == null;", node), L"true");
   EXPECT_EQ(Run(L"return $object->customAttributes['site'];", node), L"north");
}

TEST_F(NetObjScriptTest, AlarmsNeedTheRightToViewThem)
{
   LogCapture log(7);
   // A missing right gives null and lets the script go on, so both comparisons are evaluated and
   // their texts joined.
   EXPECT_EQ(Run(L"return ($object->alarms == null) .. ($object->alarmStats == null);", node, ScriptUser::VIEWER), L"truetrue");
   EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000010)")) << log.dump();
   // With the right but without alarms the array and the counter exist and are zero, which tells
   // "no alarms" from the refusal above.
   EXPECT_EQ(Run(L"return $object->alarms.size .. ' ' .. $object->alarmStats[4];", node, ScriptUser::OPERATOR), L"0 0");
}
