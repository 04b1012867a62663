// The script class of map links and of their data sources over a link
// between the node "switch" and "spare-node" of the NetObj script tree: the
// colour configuration and its errors, the lenient reads of the link's
// configuration, the interface setters, data sources added, updated and
// read as copies, and the objects and DCIs they lead to only where the
// script's user may read them.
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-classes-networkmap-link-script.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-topology-networkmap-link-container.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t TRAFFIC_DCI_ID = 7301;

// Runs scripts against a link container in memory, on top of the nodes, users and interface that
// the base fixture provides. Only the data collection item is added here.
class MapLinkScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      // The base has to set up first, since the item below is created on its node.
      NetObjScriptTest::SetUp();
      auto item = new DCItem(TRAFFIC_DCI_ID, L"ifInOctets", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"Inbound traffic", nullptr);
      ASSERT_TRUE(node->addDCObject(item, false, false));
   }

   // The link switch -- spare-node with the configuration and colour source
   // given; the texts a row names with {node} and {dci} get the identifiers.
   NetworkMapLink Link(const std::wstring &config, int colorSource) const
   {
      NetworkMapLink link(1, node->getId(), 0, spareNode->getId(), 0, 0);
      link.name = L"uplink";
      link.colorSource = colorSource;
      link.config = Expanded(config).c_str();
      return link;
   }

   // Replaces every occurrence of both names. The search ends because only digits are put in, so a
   // replacement can never contain the name again; "{node} {dci}" becomes the node identifier
   // followed by 7301.
   std::wstring Expanded(std::wstring text) const
   {
      for (const auto &[name, value] : {std::pair<std::wstring, uint32_t>{L"{node}", node->getId()}, {L"{dci}", TRAFFIC_DCI_ID}})
         for (size_t at; (at = text.find(name)) != std::wstring::npos;)
            text.replace(at, name.size(), std::to_wstring(value));
      return text;
   }

   // The result of the script with "$link" over the container, "$object"
   // the switch and "$other" its interface.
   std::wstring RunOnLink(NetworkMapLinkContainer *container, const wchar_t *source, ScriptUser user = ScriptUser::NONE)
   {
      // NONE runs the script with no security context at all, and OPERATOR or VIEWER runs it with
      // that user's rights, so the rows of the table meet no access checks of a user.
      OVSL_SecurityContext *context =
          (user == ScriptUser::NONE) ? nullptr : new OVSL_UserSecurityContext((user == ScriptUser::OPERATOR) ? s_operator : s_viewer, L"test", 0);
      return RunObjectScript(Expanded(source).c_str(), node, context,
                             [&](OVSL_VM *vm)
                             {
                                // The script works on the caller's container, not on a copy, so
                                // the container must outlive the run and can be asked afterwards
                                // what the script changed.
                                vm->setGlobalVariable(OVSL_Identifier("$link"), CreateMapLinkScriptObject(vm, container));
                                vm->setGlobalVariable(OVSL_Identifier("$other"), port->createOVSLObject(vm));
                             });
   }
};

// One row is a starting link, a script and what must come of it. The texts may hold {node} and
// {dci}, as identifiers are only known at run time.
struct LinkCase
{
   const char *what;
   const wchar_t *config;
   // The colour source the link starts with. It decides what can be read: useActiveThresholds is
   // null with source 0 even when the configuration has it, and is read with source 1.
   int colorSource;
   const wchar_t *source;
   // The script's result as text. A script that fails gives "error" and a number here, so wrong
   // arguments are tested the same way as good ones. A width of -1 reads as 4294967295, the same
   // bits without a sign.
   const wchar_t *expected;
   // Whether the container counts as changed after the run. Calls that are refused or alter
   // nothing must leave it false, such as setting the name the link already has or removing entry
   // 1 or -1 from a list of one.
   bool modified;
};

// Every value here differs from what the scripts write, so a kept value can be told from a new
// one: location object2 reads as 2, and an update to location 1 must show 1.
const wchar_t DCI_LIST[] =
    LR"({"dciList":[{"nodeId":{node},"dciId":{dci},"type":1,"location":"object2","direction":"REVERSE","system":true,"formatString":"old"}]})";

// Some results follow from quiet rules. From [$object, 17, "x"] the list keeps the object's
// identifier and 17 and drops the text, so its size is 2. A list of 17, 5 set to 17, 9 becomes 17,
// 9. Updating a listed source with direction 7 reads back as 0, while the list stays at one entry.
// A source read before an update still shows the old format.
const LinkCase s_linkCases[] = {
    {"custom colour from a number", L"", 0, L"$link.setColorConfig(2, 0xFF0000); return $link.color .. ' ' .. $link.colorSource;", L"#ff0000 2",
     true},
    {"custom colour from CSS text", L"", 0, L"$link.setColorConfig(2, \"rgb(0, 128, 0)\"); return $link.color;", L"#008000", true},
    {"custom colour that is no colour", L"", 0, L"$link.setColorConfig(2, \"no such colour\"); return $link.colorSource;", L"0", false},
    {"custom colour of no type", L"", 0, L"return $link.setColorConfig(2, [1]);", L"error 17", false},
    {"custom colour without one", L"", 0, L"return $link.setColorConfig(2);", L"error 12", false},
    {"object status from objects and numbers", L"", 0,
     L"$link.setColorConfig(1, [$object, 17, \"x\"], true); c = $link.colorObjects; "
     L"return (c[0] == $object.id) .. ' ' .. c[1] .. ' ' .. c->size .. ' ' .. $link.useActiveThresholds .. ' ' .. $link.useInterfaceUtilization;",
     L"true 17 2 true false", true},
    {"object status keeps listed objects in place", LR"({"objectStatusList":[17,5]})", 1,
     L"$link.setColorConfig(1, [17, 9]); c = $link.colorObjects; return c[0] .. ' ' .. c[1] .. ' ' .. c->size;", L"17 9 2", true},
    {"object status without a list", L"", 0, L"return $link.setColorConfig(1, 17);", L"error 24", false},
    {"script colour", L"", 0, L"$link.setColorConfig(3, \"Colours::Load\"); return $link.colorScriptName .. ' ' .. $link.colorSource;",
     L"Colours::Load 3", true},
    {"colour sources above 5 or negative", L"", 0, L"r = $link.setColorConfig(6); $link.setColorConfig(-1); return (r == null) .. ' ' .. $link.colorSource;",
     L"true 0", false},
    {"colour source of no number", L"", 0, L"return $link.setColorConfig(\"red\");", L"error 19", false},
    {"the default colour source", L"", 2, L"$link.setColorConfig(0, 'ignored'); return ($link.color == null) .. ' ' .. $link.colorSource;", L"true 0",
     true},
    {"flags of another colour source", LR"({"useActiveThresholds":true})", 0,
     L"return ($link.useActiveThresholds == null) .. ' ' .. ($link.colorObjects == null) .. ' ' .. ($link.colorScriptName == null);",
     L"true true true", false},
    {"flags read leniently", LR"({"useActiveThresholds":"TRUE","useInterfaceUtilization":"1"})", 1,
     L"return $link.useActiveThresholds .. ' ' .. $link.useInterfaceUtilization;", L"true false", false},
    {"an integer flag", LR"({"useActiveThresholds":2})", 1, L"return $link.useActiveThresholds;", L"true", false},
    {"numbers read leniently", LR"({"width":"0x10","style":2.5,"routing":true})", 0,
     L"return $link.width .. ' ' .. $link.style .. ' ' .. $link.routing;", L"16 0 1", false},
    {"a negative width", LR"({"width":-1})", 0, L"return $link.width;", L"4294967295", false},
    {"routing above 3", L"", 0, L"$link.setRoutingAlgorithm(4); return $link.routing;", L"0", false},
    {"a wide line", L"", 0, L"$link.setWidth(40); return $link.width;", L"40", true},
    {"an absent width asked to be 0", L"{}", 0, L"$link.setWidth(0); return $link.width;", L"0", false},
    {"the name it has", L"", 0, L"$link.setName(\"uplink\"); return $link.name;", L"uplink", false},
    {"a node for an interface", L"", 0, L"return $link.setInterface1($object);", L"error 19", false},
    {"an interface object", L"", 0, L"$link.setInterface1($other); $link.setInterface2(77); return $link.interface1.name .. ' ' .. ($link.interface2 == null);",
     L"ge-1 true", true},
    {"a data source already listed", DCI_LIST, 0,
     L"$link.updateDataSource($object.findDCIById({dci}), \"%s b/s\", 1, 7); d = $link.dataSource; "
     L"return d->size .. ' ' .. d[0].format .. ' ' .. d[0].location .. ' ' .. d[0].direction;",
     L"1 %s b/s 1 0", true},
    {"a new data source", L"", 0,
     L"$link.updateDataSource($object.findDCIById({dci})); d = $link.dataSource[0]; "
     L"return d.objectId .. ' ' .. d.dciId .. ' [' .. d.format .. '] ' .. d.dci.name .. ' ' .. d.object.name;",
     L"{node} {dci} [] ifInOctets switch", true},
    {"a data source is a copy", DCI_LIST, 0,
     L"d = $link.dataSource[0]; $link.updateDataSource($object.findDCIById({dci}), \"new\"); return d.format .. ' ' .. d.location;", L"old 2",
     true},
    {"a data source of no DCI", L"", 0, L"return $link.updateDataSource($object);", L"error 14", false},
    {"a format of no text", L"", 0, L"return $link.updateDataSource($object.findDCIById({dci}), [1]);", L"error 17", false},
    {"a position of no number", L"", 0, L"return $link.updateDataSource($object.findDCIById({dci}), null, \"x\");", L"error 19", false},
    {"too many arguments", L"", 0, L"d = $object.findDCIById({dci}); return $link.updateDataSource(d, null, 0, 0, 0);", L"error 12", false},
    {"removing outside the list", DCI_LIST, 0, L"$link.removeDataSource(1); $link.removeDataSource(-1); return $link.dataSource->size;", L"1",
     false},
    {"removing and clearing", DCI_LIST, 0, L"$link.removeDataSource(0); $link.clearDataSource(); return $link.dataSource->size;", L"0", true},
};
} // namespace

TEST_F(MapLinkScriptTest, ScriptsConfigureTheLinkAndItsDataSources)
{
   for (const LinkCase &c : s_linkCases)
   {
      // A new container for each row, so neither the link nor the changed mark carries over to the
      // next.
      NetworkMapLinkContainer container(Link(c.config, c.colorSource));
      EXPECT_EQ(RunOnLink(&container, c.source), Expanded(c.expected)) << c.what;
      // Asked only after the script has run, as the container collects the changes of the whole
      // script.
      EXPECT_EQ(container.isModified(), c.modified) << c.what;
   }
}

TEST_F(MapLinkScriptTest, AnUpdatedDataSourceKeepsItsDciAndIsTheUsersOwn)
{
   NetworkMapLinkContainer container(Link(DCI_LIST, 0));
   // The null format has to replace "old" instead of meaning "leave it", and the entry is found by
   // its item, so no second one is added.
   EXPECT_EQ(RunOnLink(&container, L"$link.updateDataSource($object.findDCIById({dci}), null, 2, 1);"), L"null");
   NetworkMapLink link = container.takeLink();
   // A second container is built from the link that was taken out, so the data sources are read
   // back from the written configuration and not from what the first container had in memory.
   NetworkMapLinkContainer written(link);
   std::vector<LinkDataSource> sources = written.getDataSources();
   ASSERT_EQ(sources.size(), 1u) << link.config.cstr();
   // The entry started with system true; an update by a script turns it into the user's own.
   EXPECT_FALSE(sources[0].system);
   EXPECT_EQ(sources[0].location, LINK_DATA_SOURCE_OBJECT2);
   EXPECT_EQ(sources[0].direction, LINK_DATA_SOURCE_FORWARD);
   // The format must be written as JSON null. The search text has no space after the colon, so it
   // also depends on the compact form of the configuration.
   EXPECT_NE(std::wstring(link.config.cstr()).find(L"\"formatString\":null"), std::wstring::npos) << link.config.cstr();
}

TEST_F(MapLinkScriptTest, LinkedObjectsAndDcisNeedTheRightToReadTheirObject)
{
   // Four checks for null and one plain number in a single result, so one run shows which of the
   // objects a user gets to see.
   const wchar_t *source = L"d = $link.dataSource[0]; return ($link.object1 == null) .. ' ' .. ($link.object2 == null) .. ' ' .. "
                           L"(d.object == null) .. ' ' .. (d.dci == null) .. ' ' .. d.dciId;";
   for (ScriptUser user : {ScriptUser::OPERATOR, ScriptUser::VIEWER})
   {
      // Only the right to the switch is taken away. The viewer therefore loses object1, and with
      // it the object and item of the data source, but still gets object2. The item's number stays
      // readable because it comes from the link's configuration.
      node->setUserAccess(s_viewer, 0);
      NetworkMapLinkContainer container(Link(DCI_LIST, 0));
      EXPECT_EQ(RunOnLink(&container, source, user),
                Expanded((user == ScriptUser::OPERATOR) ? L"false false false false {dci}" : L"true false true true {dci}"))
          << ((user == ScriptUser::OPERATOR) ? "operator" : "viewer");
   }
}
