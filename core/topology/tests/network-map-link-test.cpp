// The map link's tests: the client and the server put connector names and element identifiers at
// swapped offsets, the JSON form leaves out what the link lacks, a topology update sets the style
// and drops the status objects unless the link is locked, and the configuration's data sources
// and status objects are counted with numbers read leniently.
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-networkmap-link.h"

#include <ovcp.h>
#include <ovjson.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The second link's block rather than the first, so that offsets counted from the start of the
// message instead of from the base would show.
constexpr uint32_t BASE = MAP_LINK_MESSAGE_BASE + MAP_LINK_MESSAGE_FIELDS;

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t buffer[256];
   return msg.getFieldAsString(fieldId, buffer, 256);
}

// Takes over the caller's reference and releases it, so the result of toJson can be passed
// straight in.
std::string Dump(json_t *value)
{
   std::string text = json_document_text(value);
   json_decref(value);
   return text;
}

// Only type, interfaces and name are filled in. The objects at the ends stay at their defaults, so
// the tests using this rely on update not needing them.
ObjLink Topology(int type, uint32_t interface1, uint32_t interface2, const wchar_t *name)
{
   ObjLink link;
   link.type = type;
   link.interface1 = interface1;
   link.interface2 = interface2;
   link.name = String(name);
   return link;
}
} // namespace

TEST(NetworkMapLink, ClientAndServerSwapConnectorNamesAndElementsOnTheWire)
{
   OVCPMessage fromClient;
   fromClient.setField(BASE, static_cast<uint32_t>(9));
   fromClient.setField(BASE + 1, L"trunk");
   fromClient.setField(BASE + 2, static_cast<int16_t>(LINK_TYPE_VPN));
   // A client sends the connector names at offsets 3 and 4 and the elements at 5 and 6.
   fromClient.setField(BASE + 3, L"eth0");
   fromClient.setField(BASE + 4, L"ge1");
   fromClient.setField(BASE + 5, static_cast<uint32_t>(4));
   fromClient.setField(BASE + 6, static_cast<uint32_t>(5));
   fromClient.setField(BASE + 7, static_cast<uint32_t>(MAP_LINK_LOCKED));
   fromClient.setField(BASE + 8, static_cast<int16_t>(MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR));
   fromClient.setField(BASE + 9, static_cast<uint32_t>(0x00FF8000));
   fromClient.setField(BASE + 10, L"");
   fromClient.setField(BASE + 11, L"{\"routing\":2}");
   fromClient.setField(BASE + 12, static_cast<uint32_t>(41));
   fromClient.setField(BASE + 13, static_cast<uint32_t>(51));

   NetworkMapLink link(fromClient, BASE);
   EXPECT_EQ(9u, link.id);
   EXPECT_EQ(4u, link.element1);
   EXPECT_EQ(5u, link.element2);
   EXPECT_STREQ(L"eth0", link.connectorName1.cstr());
   EXPECT_STREQ(L"ge1", link.connectorName2.cstr());
   EXPECT_EQ(LINK_TYPE_VPN, link.type);
   EXPECT_EQ(0x00FF8000u, link.color);
   EXPECT_EQ(41u, link.interface1);
   EXPECT_EQ(51u, link.interface2);

   OVCPMessage toClient;
   // fillMessage writes elements 4 and 5 at offsets 3 and 4 and the names at 5 and 6. The two
   // layouts differ in just these four fields among those checked, so a message made here cannot
   // be fed back to the constructor.
   link.fillMessage(&toClient, BASE);
   EXPECT_EQ(4u, toClient.getFieldAsUInt32(BASE + 3));
   EXPECT_EQ(5u, toClient.getFieldAsUInt32(BASE + 4));
   EXPECT_EQ(L"eth0", Text(toClient, BASE + 5));
   EXPECT_EQ(L"ge1", Text(toClient, BASE + 6));
   EXPECT_EQ(L"trunk", Text(toClient, BASE + 1));
   EXPECT_EQ(static_cast<uint32_t>(MAP_LINK_LOCKED), toClient.getFieldAsUInt32(BASE + 7));
   EXPECT_EQ(MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR, toClient.getFieldAsInt16(BASE + 8));
   EXPECT_EQ(L"{\"routing\":2}", Text(toClient, BASE + 11));
   EXPECT_EQ(51u, toClient.getFieldAsUInt32(BASE + 13));

   OVCPMessage bare;
   // A link without a name still sends the name field, while a missing configuration sends no
   // field at all.
   NetworkMapLink(1, 2, 0, 3, 0, LINK_TYPE_NORMAL).fillMessage(&bare, MAP_LINK_MESSAGE_BASE);
   EXPECT_FALSE(bare.isFieldExist(MAP_LINK_MESSAGE_BASE + 11)) << "no configuration, no field";
   EXPECT_TRUE(bare.isFieldExist(MAP_LINK_MESSAGE_BASE + 1));
}

TEST(NetworkMapLink, JsonLeavesOutTheIdentifierAndWhatTheLinkLacks)
{
   NetworkMapLink link(7, 2, 21, 3, 0, LINK_TYPE_WIRELESS);
   // Identifier 7 appears nowhere in the text. Names that are not set are written as null, but the
   // config key is missing altogether. The whole text is compared, so the order of the keys counts
   // too.
   EXPECT_EQ("{\"element1\":2,\"element2\":3,\"interface1\":21,\"interface2\":0,\"type\":10,\"name\":null,\"connectorName1\":null,"
             "\"connectorName2\":null,\"flags\":0,\"colorSource\":0,\"color\":0,\"colorProvider\":null}",
             Dump(link.toJson()));
   // JSON strings are UTF-8, so the one character U+00E9 comes back as the two bytes C3 A9.
   link.name = String(L"wlan \u00e9");
   link.config = String(L"{\"style\":2}");
   link.colorProvider = String(L"linkColor");
   // The strings checked below belong to this tree, so it is released only after the last of them
   // has been compared.
   json_t *json = link.toJson();
   EXPECT_STREQ("wlan \xc3\xa9", json_string_value(json_object_get(json, "name")));
   EXPECT_STREQ("{\"style\":2}", json_string_value(json_object_get(json, "config"))) << "the configuration as a string";
   EXPECT_STREQ("linkColor", json_string_value(json_object_get(json, "colorProvider")));
   json_decref(json);
}

TEST(NetworkMapLink, TopologyUpdateSetsTheStyleAndDropsStatusObjects)
{
   struct Case
   {
      const char *what;
      int type;
      const wchar_t *config;
      uint32_t flags;
      bool changed;
      const wchar_t *resultConfig;
      uint32_t resultInterface1;
   };
   // VPN links get style 3 and wireless links style 2, and other keys such as width are kept. A
   // style of "3" as text already counts as 3, so nothing is rewritten. An empty or unreadable
   // configuration is replaced by a new one with an empty dciList, but an ordinary link with none
   // is left as it is. Status objects are emptied, not removed as a key, and that counts as a
   // change. A locked link keeps everything, its interface included.
   const Case cases[] = {
       {"ordinary link, same interfaces", LINK_TYPE_NORMAL, L"", 0, false, L"", 11},
       {"VPN link, style already 3 as text", LINK_TYPE_VPN, L"{\"style\":\"3\",\"width\":4}", 0, false, L"{\"style\":\"3\",\"width\":4}", 11},
       {"VPN link, another style", LINK_TYPE_VPN, L"{\"style\":1,\"width\":4}", 0, true, L"{\"style\":3,\"width\":4}", 11},
       {"wireless link without configuration", LINK_TYPE_WIRELESS, L"", 0, true, L"{\"dciList\":[],\"style\":2}", 11},
       {"VPN link, broken configuration", LINK_TYPE_VPN, L"{routing", 0, true, L"{\"routing\":0,\"dciList\":[],\"style\":3}", 11},
       {"status objects dropped", LINK_TYPE_NORMAL, L"{\"objectStatusList\":[5,6]}", 0, true, L"{\"objectStatusList\":[]}", 11},
       {"locked link", LINK_TYPE_VPN, L"{\"objectStatusList\":[5]}", MAP_LINK_LOCKED, false, L"{\"objectStatusList\":[5]}", 99},
   };
   for (const Case &c : cases)
   {
      // A locked link starts on interface 99 to show that it keeps it.
      NetworkMapLink link(1, 2, (c.flags & MAP_LINK_LOCKED) ? 99 : 11, 3, 31, c.type);
      link.flags = c.flags;
      link.config = String(c.config);
      // The topology link has the same type as the stored one and, unless the link is locked, the
      // same interfaces. A reported change can therefore come only from the style or the status
      // objects.
      EXPECT_EQ(c.changed, link.update(Topology(c.type, 11, 31, L""), false)) << c.what;
      EXPECT_STREQ(c.resultConfig, link.config.cstr()) << c.what;
      EXPECT_EQ(c.resultInterface1, link.interface1) << c.what;
   }

   NetworkMapLink named(1, 2, 11, 3, 31, LINK_TYPE_NORMAL);
   named.name = String(L"typed by an operator");
   // The last argument says whether the topology's name replaces the present one. With false the
   // operator's name stays, and the result is true only because the interface went from 11 to 12.
   EXPECT_TRUE(named.update(Topology(LINK_TYPE_NORMAL, 12, 31, L"port"), false));
   EXPECT_STREQ(L"typed by an operator", named.name.cstr());
   EXPECT_EQ(12u, named.interface1);
   EXPECT_TRUE(named.update(Topology(LINK_TYPE_NORMAL, 12, 31, L"port"), true));
   EXPECT_STREQ(L"port", named.name.cstr());
   // Repeating an update that has already been applied reports no change.
   EXPECT_FALSE(named.update(Topology(LINK_TYPE_NORMAL, 12, 31, L"port"), true));
}

TEST(NetworkMapLink, DataSourcesAndStatusObjectsAreCountedWithLenientNumbers)
{
   NetworkMapLink link(1, 2, 0, 3, 0, LINK_TYPE_NORMAL);
   // The five entries are read as 7, 16, 8, 1 and 0: "0x10" is hexadecimal, "010" octal, true is
   // 1, and an entry without a dciId counts as DCI 0.
   link.config = String(L"{\"dciList\":[{\"dciId\":7},{\"dciId\":\"0x10\"},{\"dciId\":\"010\"},{\"dciId\":true},{\"name\":\"x\"}],"
                        L"\"objectStatusList\":[20,21,\"22\"]}");
   CountingHashSet<uint32_t> dcis;
   // Adding the same link twice must give each DCI a count of 2, and one removal takes back one,
   // so DCI 16 is left with 1. A set that only knew membership would lose it at the first removal.
   link.getDciList(&dcis, true);
   link.getDciList(&dcis, true);
   for (uint32_t id : {7u, 16u, 8u, 1u, 0u})
      EXPECT_EQ(2u, dcis.getCount(id)) << "DCI " << id;
   link.getDciList(&dcis, false);
   EXPECT_EQ(1u, dcis.getCount(16));

   CountingHashSet<uint32_t> objects;
   // The status objects are in the configuration all along, but they count only once colorSource
   // says that the colour comes from object status.
   link.updateColorSourceObjectList(&objects, true);
   EXPECT_EQ(0, objects.size()) << "the colour does not come from object status";
   link.colorSource = MAP_LINK_COLOR_SOURCE_OBJECT_STATUS;
   link.updateColorSourceObjectList(&objects, true);
   EXPECT_TRUE(objects.contains(20));
   EXPECT_TRUE(objects.contains(21));
   EXPECT_FALSE(objects.contains(22)) << "the list holds integers";
   link.updateColorSourceObjectList(&objects, false);
   EXPECT_EQ(0, objects.size());

   // colorSource still asks for object status here, so the set stays empty because the text cannot
   // be parsed and not because the list was skipped.
   link.config = String(L"[broken");
   link.getDciList(&dcis, true);
   link.updateColorSourceObjectList(&objects, true);
   EXPECT_EQ(0, objects.size());
}
