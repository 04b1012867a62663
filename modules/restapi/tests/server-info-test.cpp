// What any web client learns of the server and of its own session: the
// version, identity, settings with their defaults, components and hints,
// and the session's user record, rights and interface rules.
#include "restapi-server-fixture.h"

#include <ovcore-kernel-client-hints.h>
#include <ovcore-kernel-components.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-dblock.h>

#include <ovunicode-string.h>
#include <ovversion.h>

#include <cstring>

#include <string>
#include <vector>

namespace
{
std::string InfoText(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "<none>";
}

} // namespace

using ServerInfoTest = RestApiServerTest;

TEST_F(ServerInfoTest, TheServerInformationCarriesSettingsWithTheirDefaultsAndTheCallersHints)
{
   RegisterComponent(L"SERVER-INFO-TEST");
   ASSERT_TRUE(ConfigWriteStr(L"Server.Name", L"lab-server", true));
   ASSERT_TRUE(ConfigWriteStr(L"Alarms.EnableTimedAck", L"1", true));
   ASSERT_TRUE(ConfigWriteStr(L"Client.Greeting", L"from the server", true));
   ASSERT_TRUE(ConfigWriteStr(L"Client.Layout", L"server layout", true));
   ApiUser user = NewUser();
   // What the user database's start-up does; the fixture does not start it.
   SetUserAttributeEnumerator(EnumerateUserDbObjectAttributes);
   SetUserDbObjectAttr(user.id, L"Client.Layout", L"own layout");

   ApiReply reply = Get(user, "/v1/server-info");
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *info = reply.json.get();
   EXPECT_EQ(InfoText(info, "version"), ORVANE_VERSION_STRING_A);
   EXPECT_EQ(InfoText(info, "build").rfind(std::string(ORVANE_VERSION_STRING_A) + "-", 0), 0u) << InfoText(info, "build");
   EXPECT_EQ(static_cast<uint64_t>(json_integer_value(json_object_get(info, "id"))), g_serverId);
   EXPECT_EQ(InfoText(info, "name"), "lab-server");
   EXPECT_EQ(InfoText(info, "color"), "");
   EXPECT_TRUE(json_is_string(json_object_get(info, "tz")));

   json_t *options = json_object_get(info, "options");
   EXPECT_TRUE(json_is_true(json_object_get(options, "timedAlarmAckEnabled")));
   for (const char *off : {"zoningEnabled", "strictAlarmStatusFlow", "helpdeskLinkActive", "dciAggregationEnabled"})
      EXPECT_TRUE(json_is_false(json_object_get(options, off))) << off;
   EXPECT_EQ(InfoText(options, "tileServerURL"), "https://tile.openstreetmap.org/");
   json_t *formats = json_object_get(info, "dateTimeFormat");
   EXPECT_EQ(InfoText(formats, "date"), "dd.MM.yyyy");
   EXPECT_EQ(InfoText(formats, "timeLong"), "HH:mm:ss");
   EXPECT_EQ(InfoText(formats, "timeShort"), "HH:mm");

   bool registered = false;
   size_t index;
   json_t *component;
   json_array_foreach(json_object_get(info, "components"), index, component) registered =
       registered || (strcmp(json_string_value(component), "SERVER-INFO-TEST") == 0);
   EXPECT_TRUE(registered);
   json_t *hints = json_object_get(info, "clientConfigurationHints");
   EXPECT_EQ(InfoText(hints, "Greeting"), "from the server");
   EXPECT_EQ(InfoText(hints, "Layout"), "own layout") << "the user's attribute wins";
}

TEST_F(ServerInfoTest, TheStatusShowsTheSessionsUserRecordRightsAndRules)
{
   ApiUser user = NewUser(0x4000 | 0x1);
   ApiReply changed =
       Request(user, "PUT", "/v1/users/" + std::to_string(user.id),
               R"({"fullName":"Status User","description":"on call","email":"status@example.org","uiAccessRules":"view;;edit;"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   ApiReply reply = Get(user, "/v1/status");
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *status = reply.json.get();
   EXPECT_EQ(json_integer_value(json_object_get(status, "userId")), user.id);
   EXPECT_EQ(InfoText(status, "guid"), WideToUTF8(GetUserGuidById(user.id).toString().cstr()));
   wchar_t login[64];
   EXPECT_EQ(InfoText(status, "userName"), WideToUTF8(ResolveUserId(user.id, login, false)));
   EXPECT_EQ(InfoText(status, "fullName"), "Status User");
   EXPECT_EQ(InfoText(status, "description"), "on call");
   EXPECT_EQ(InfoText(status, "email"), "status@example.org");
   EXPECT_EQ(InfoText(status, "phoneNumber"), "") << "a text the record does not hold is empty";
   EXPECT_EQ(json_integer_value(json_object_get(status, "systemAccessRights")), 0x4001);
   std::vector<std::string> rules;
   size_t index;
   json_t *rule;
   json_array_foreach(json_object_get(status, "uiAccessRules"), index, rule) rules.push_back(json_string_value(rule));
   ASSERT_GE(rules.size(), 2u);
   EXPECT_EQ(rules[0], "view");
   EXPECT_EQ(rules[1], "edit") << "empty rules are skipped";
}
