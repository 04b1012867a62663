// Client configuration hints: the message lists the "Client." variables, then the user's attributes
// of that prefix, the prefix removed and a hint without value sent as a name alone; in JSON the
// user's attribute wins over the variable.
#include "core-db-environment.h"

#include <ovcore-kernel-client-hints.h>
#include <ovcore-kernel-configvars.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <jansson.h>
#include <utility>
#include <vector>

namespace
{
// The only user with attributes here; any other ID shows the variables alone.
const uint32_t USER_WITH_ATTRIBUTES = 7;

void EnumerateTestUserAttributes(uint32_t userId, void (*callback)(const wchar_t *, const wchar_t *, void *), void *context)
{
   if (userId != USER_WITH_ATTRIBUTES)
      return;
   callback(L"Client.Theme", L"light", context);
   callback(L"Client.NoValue", nullptr, context);
   // Lacks the prefix, so it must be left out; sent, it would come last and displace NoValue.
   callback(L"Other.Attribute", L"x", context);
}

class ClientHints : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(ConfigWriteStr(L"Client.Theme", L"dark", true));
      // Shares the letters but not the dot: matching on "Client" alone would let it through as
      // "X".
      ASSERT_TRUE(ConfigWriteStr(L"ClientX", L"no prefix", true));
      SetUserAttributeEnumerator(EnumerateTestUserAttributes);
   }
   // The enumerator is set process-wide, so it is cleared for the tests that follow.
   void TearDown() override { SetUserAttributeEnumerator(nullptr); }
};

TEST_F(ClientHints, MessageCarriesVariablesThenUserAttributesInPairs)
{
   OVCPMessage msg;
   GetClientConfigurationHints(&msg, USER_WITH_ATTRIBUTES);
   uint32_t count = msg.getFieldAsUInt32(VID_CONFIG_HINT_COUNT);
   std::vector<std::pair<std::wstring, std::wstring>> hints;
   for (uint32_t i = 0; i < count; i++)
   {
      wchar_t name[128], value[128];
      // Each hint takes two field IDs, name then value: hint 2 is at base + 4 and base + 5.
      msg.getFieldAsString(VID_LIST_BASE + i * 2, name, 128);
      // A missing value field is recorded as "<absent>" to tell it from an empty string.
      hints.emplace_back(name, msg.isFieldExist(VID_LIST_BASE + i * 2 + 1) ? msg.getFieldAsString(VID_LIST_BASE + i * 2 + 1, value, 128)
                                                                           : L"<absent>");
   }
   // The dark theme, the light theme and NoValue make three; the iterator arithmetic below relies
   // on this.
   ASSERT_GE(hints.size(), 3u);
   EXPECT_EQ(hints[hints.size() - 2], std::make_pair(std::wstring(L"Theme"), std::wstring(L"light")));
   EXPECT_EQ(hints.back(), std::make_pair(std::wstring(L"NoValue"), std::wstring(L"<absent>")));
   // The search stops before the last two hints, so it finds the variable's own entry: the message
   // carries both themes.
   EXPECT_NE(std::find(hints.begin(), hints.end() - 2, std::make_pair(std::wstring(L"Theme"), std::wstring(L"dark"))), hints.end() - 2);
   for (const auto &hint : hints)
      EXPECT_NE(hint.first, L"X");
}

TEST_F(ClientHints, JsonLetsTheUserAttributeWin)
{
   json_t *hints = GetClientConfigurationHintsAsJson(USER_WITH_ATTRIBUTES);
   EXPECT_STREQ(json_string_value(json_object_get(hints, "Theme")), "light");
   // JSON gives a hint without value as an empty string, where the message omits the field.
   EXPECT_STREQ(json_string_value(json_object_get(hints, "NoValue")), "");
   EXPECT_EQ(json_object_get(hints, "X"), nullptr);
   json_decref(hints);

   // User 1 has no attributes, so the variable's value shows through.
   hints = GetClientConfigurationHintsAsJson(1);
   EXPECT_STREQ(json_string_value(json_object_get(hints, "Theme")), "dark");
   json_decref(hints);
}
} // namespace
