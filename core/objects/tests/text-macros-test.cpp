// Text macro expansion over an object with an address, alias, comments and
// custom attributes: every macro, the context strings, the edge cases of the
// scanner, and %[...] macros running library scripts with arguments and
// entry points, also under the read-only security context.
#include "log-capture.h"
#include "macro-test-object.h"

#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-macros.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Case
{
   const wchar_t *textTemplate;
   std::wstring expected;
};

class TextMacroTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      object->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
      object->setCustomAttribute(L"site::eth0", SharedString(L"south"), 0, StateChange::SET);
      object->setCustomAttribute(L"$$timeZone", SharedString(L"UTC"), 0, StateChange::SET);
      inputFields.set(L"x", L"1");
   }

   void TearDown() override
   {
      g_flags &= ~(AF_ENABLE_ZONING | AF_RESTRICT_SCRIPT_WRITES);
      for (const wchar_t *name : {L"Macro", L"Fails"})
         GetServerScriptLibrary()->deleteScript(name);
   }

   std::wstring expand(const wchar_t *textTemplate, const std::shared_ptr<NetObj> &context, const wchar_t *objectName = nullptr,
                       const wchar_t *instance = nullptr, const StringList *args = nullptr)
   {
      return ExpandText(textTemplate, context, nullptr, nullptr, nullptr, L"admin", objectName, instance, &inputFields, args)
          .cstr();
   }

   void expectAll(const std::vector<Case> &cases, const std::shared_ptr<NetObj> &context)
   {
      for (const Case &c : cases)
         EXPECT_EQ(expand(c.textTemplate, context), c.expected) << c.textTemplate;
   }

   void addLibraryScript(uint32_t id, const wchar_t *name, const wchar_t *source)
   {
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &env));
   }

   OVSL_ServerEnv env;
   std::shared_ptr<MacroTestObject> object = std::make_shared<MacroTestObject>(42, L"core router", L"edge", L"rack 4", L"10.0.0.1", 5);
   StringMap inputFields;
};
} // namespace

TEST_F(TextMacroTest, EveryMacroWithAnObject)
{
   expectAll({{L"plain text, no macros", L"plain text, no macros"},
              {L"100%%", L"100%"},
              {L"%a %u", L"10.0.0.1 10.0.0.1"},
              {L"%C|%L", L"rack 4|edge"},
              {L"%g", object->getGuid().toString().cstr()},
              {L"%i %I", L"0x0000002A 42"},
              {L"%n by %U on %v", L"core router by admin on 7.0.6"},
              {L"%z", L"5"},
              {L"%Z", L""},
              {L"code %c", L"code 0"},
              {L"[%A%K%m%M%N%s%S%E%y%Y%d%D]", L"[]"},
              {L"%<value:n/a>", L""},
              {L"a%qb%Qc", L"abc"},
              {L"%(nl)%( tab )%(cr)%(lf)", L"\r\n\t\r\n"},
              {L"%(in:x)%(in:missing)%(other)", L"1"},
              {L"%{site}|%{ site :d}|%{location:unknown}|%{location}|%{$$timeZone:x}", L"north|north|unknown||x"},
              {L"%1%0%99", L""},
              {L"%~n|%~L|%~C|%~q|%~{location:a b}", L"core%20router|edge|rack%204||a%20b"},
              {L"tail%", L"tail"},
              {L"tail%~", L"tail"},
              {L"%n%(nl", L"core router"},
              {L"%n%[Macro", L"core router"},
              {L"%n%{site", L"core router"},
              {L"%n%<value", L"core router"}},
             object);
}

TEST_F(TextMacroTest, WithoutObject)
{
   expectAll({{L"%n|%i|%I|%z|%a%u%C%L%g%Z", L"[unknown]|0x00000000|0|0|"}, {L"%{site:d}", L"d"}, {L"%U", L"admin"}}, nullptr);
   EXPECT_EQ(ExpandText(nullptr, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).cstr(),
             std::wstring());

   LogCapture log(6);
   EXPECT_EQ(expand(L"a%[Macro]b", nullptr), L"ab");
   EXPECT_TRUE(log.contains(L"ExpandText: skipping script macro \"Macro\" - no object context")) << log.dump();
}

TEST_F(TextMacroTest, ContextStringsAndPositionalArguments)
{
   EXPECT_EQ(expand(L"%n", object, L"other"), L"other");
   EXPECT_EQ(expand(L"%n", nullptr, L"other"), L"other");
   EXPECT_EQ(expand(L"%i %I", std::make_shared<TestObject>(0xFEDCBA90, L"high")), L"0xFEDCBA90 4275878544");
   EXPECT_EQ(expand(L"%{site}", object, nullptr, L"eth0"), L"south");
   EXPECT_EQ(expand(L"%{site}", object, nullptr, L"eth1"), L"north");
   EXPECT_EQ(ExpandText(L"%U[%(in:x)]", object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).cstr(),
             std::wstring(L"[]"));

   StringList args;
   for (int i = 1; i <= 12; i++)
      args.add((L"p" + std::to_wstring(i)).c_str());
   EXPECT_EQ(expand(L"%1,%9,%12,%123,%13,%0", object, nullptr, nullptr, &args), L"p1,p9,p12,p123,,");
}

TEST_F(TextMacroTest, ZoneNameAndIPv6Address)
{
   g_flags |= AF_ENABLE_ZONING;
   EXPECT_EQ(expand(L"%Z", object), L"[5]");
   EXPECT_EQ(expand(L"%Z", nullptr), L"");
   object->address = InetAddress::parse(L"fe80::1");
   EXPECT_EQ(expand(L"%a %u", object), L"fe80::1 [fe80::1]");
}

TEST_F(TextMacroTest, CurrentTimeWithoutEvent)
{
   time_t before = time(nullptr);
   time_t expanded = std::stoll(expand(L"%T", object));
   EXPECT_GE(expanded, before);
   EXPECT_LE(expanded, time(nullptr));
   EXPECT_EQ(expand(L"%t", object).size(), 19u) << "dd.MM.yyyy HH:mm:ss";
}

TEST_F(TextMacroTest, ScriptMacros)
{
   addLibraryScript(1, L"Macro", L"function main(a, b) { return $object.site .. \":\" .. a .. \"+\" .. b; }\n"
                                 L"function alt(a) { return \"alt\" .. a .. typeof(a); }\n");
   addLibraryScript(2, L"Fails", L"return $object.nosuch;");
   LogCapture log(6);
   expectAll({{L"<%[Macro(1, \"x y\")]>", L"<north:1+x y>"},
              {L"<%[ macro ( -2 , bare )]>", L"<north:-2+bare>"},
              {L"<%[Macro(\"a,b\", \"c, d\")]>", L"<north:a,b+c, d>"},
              {L"<%[Macro.alt(7)]>", L"<alt7int32>"},
              {L"<%[Macro/alt(\"say \\\"hi\\\"\")]>", L"<altsay \"hi\"string>"},
              {L"<%[Missing]>", L"<>"},
              {L"<%[Macro(1,2]>", L"<>"},
              {L"<%[Macro(1, \"x\" y)]>", L"<>"},
              {L"<%[Fails]>", L"<>"}},
             object);
   EXPECT_TRUE(log.contains(L"ExpandText(core router [42], <no event>): Script \"Macro\" executed successfully"));
   EXPECT_TRUE(log.contains(L"ExpandText(core router [42], <no event>): Cannot find script \"Missing\""));
   EXPECT_TRUE(log.contains(
       L"ExpandText(core router [42], <no event>): missing closing parenthesis in macro \"%[Macro(1,2]\""));
   EXPECT_TRUE(log.contains(
       L"ExpandText(core router [42], <no event>): cannot parse argument list in macro \"%[Macro(1, \"x\" y)]\""));
   EXPECT_EQ(log.messagesStartingWith(L"D [obj.macro] ExpandText(core router [42], <no event>): Script \"Fails\" execution error").size(),
             1u)
       << log.dump();
}

TEST_F(TextMacroTest, ScriptMacrosSeeTheEventAndNameItInTheirLog)
{
   addLibraryScript(1, L"Macro", L"return $event.name .. \":\" .. $event.code .. \":\" .. $object.site;");
   json_t *definition = json_pack("{s:s,s:i}", "name", "APP_SCRIPTED", "severity", 1);
   EventTemplate eventTemplate(100078, definition);
   json_decref(definition);
   Event event;
   event.initFromTemplate(eventTemplate, 9001);
   LogCapture log(6);
   EXPECT_EQ(std::wstring(ExpandText(L"<%[Macro]>", object, nullptr, &event, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).cstr()),
             L"<APP_SCRIPTED:100078:north>");
   EXPECT_TRUE(log.contains(L"ExpandText(core router [42], APP_SCRIPTED): Script \"Macro\" executed successfully")) << log.dump();
}

TEST_F(TextMacroTest, ScriptMacroReadsObjectsUnderRestrictedWrites)
{
   g_flags |= AF_RESTRICT_SCRIPT_WRITES;
   addLibraryScript(1, L"Macro", L"return $object.site;");
   EXPECT_EQ(expand(L"%[Macro]", object), L"north");
}
