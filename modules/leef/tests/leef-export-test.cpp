// The LEEF export into rsyslogd, which writes every datagram it reads as
// one line of a file: the server's audit records and an agent's message
// with two records, checked for the syslog and LEEF headers, the attribute
// order, and values holding the delimiter, "=" and line breaks; the
// header forms and delimiters of other settings, formatted directly.
#include "leef-collector.h"
#include "leef.h"
#include "restapi-server-fixture.h"

#include <ovconfig.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovcore-security-users.h>
#include <ovunicode-string.h>
#include <ovversion.h>

#include <regex>

namespace
{
// The attributes of an event after the delimiter declaration, split at
// each delimiter that no backslash escapes.
std::vector<std::string> Attributes(const std::string &line, char delimiter)
{
   char declaration[8];
   // For "^" this is "|x5E|". The cast keeps a delimiter above 0x7F at two digits, where a
   // negative char would print as eight.
   snprintf(declaration, sizeof(declaration), "|x%02X|", static_cast<unsigned char>(delimiter));
   size_t start = line.find(declaration);
   std::vector<std::string> attributes;
   // No declaration gives an empty list, whereas a declaration with nothing after it gives one
   // empty attribute.
   if (start == std::string::npos)
      return attributes;
   std::string current;
   for (size_t i = start + strlen(declaration); i < line.size(); i++)
   {
      // A backslash makes the next character literal, so an escaped delimiter does not split and
      // an escaped backslash does not escape what follows it. A lone backslash at the very end is
      // kept.
      if ((line[i] == '\\') && (i + 1 < line.size()))
      {
         current += line[++i];
         continue;
      }
      if (line[i] == delimiter)
      {
         attributes.push_back(current);
         current.clear();
         continue;
      }
      current += line[i];
   }
   // The last attribute has no delimiter after it, so it is added here.
   attributes.push_back(current);
   return attributes;
}

std::vector<std::string> Names(const std::vector<std::string> &attributes)
{
   std::vector<std::string> names;
   // Cuts at the first "=", so "usrName=root=v" counts as usrName; an attribute without "=" is
   // returned whole.
   for (const std::string &attribute : attributes)
      names.push_back(attribute.substr(0, attribute.find('=')));
   return names;
}

std::string Value(const std::vector<std::string> &attributes, const std::string &name)
{
   // Comparing with the "=" included keeps a longer name with the same beginning from matching.
   // The first match wins, which matters where a name occurs twice.
   for (const std::string &attribute : attributes)
      if (attribute.compare(0, name.size() + 1, name + "=") == 0)
         return attribute.substr(name.size() + 1);
   // Differs from an empty value, so a missing attribute cannot pass for an empty one.
   return "<absent>";
}

class LeefExportTest : public RestApiServerTest
{
 protected:
   // One collector for the whole suite, reachable from the static set-up and from the tests.
   static LeefCollector &collector()
   {
      static LeefCollector c;
      return c;
   }

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      // The collector comes first because its port, known only once it runs, goes into the
      // module's configuration.
      ASSERT_TRUE(collector().start()) << "rsyslogd did not get its input port";
      Config config;
      config.setValue(L"/LEEF/Port", static_cast<uint32_t>(collector().port()));
      config.addValue(L"/LEEF/ExtraData/site", L"lab");
      config.addValue(L"/LEEF/ExtraData/zone", L"old");
      // A second value for zone, holding the delimiter: the export has to take this one and escape
      // it.
      config.addValue(L"/LEEF/ExtraData/zone", L"a^b");
      ASSERT_TRUE(InitLeefModule(&config));
      StartLeefSender();
      // The probe may go out several times before the first one is written, so the file can hold
      // several probe lines. The tests therefore look for their own text and not for line
      // positions in the file.
      ASSERT_TRUE(collector().waitUntilReceiving(
          [] { OnLeefAuditRecord(L"TEST", true, 0xFFFFFF, L"", 0, 0, nullptr, nullptr, 0, L"probe"); }));
   }
   static void TearDownTestSuite()
   {
      ShutdownLeefModule();
      collector().stop();
   }

   static std::vector<std::string> LinesWith(const std::string &text, size_t count) { return collector().linesWith(text, count); }
   static std::string HostName() { return GetLeefSettings().hostName; }
};

TEST_F(LeefExportTest, AServerAuditRecordCarriesItsHeaderAndAttributesInOrder)
{
   ApiUser user = NewUser();
   auto node = std::make_shared<Node>(L"leef-node", InetAddress::parse("10.79.0.1"), 0);
   NetObjInsert(node, true, false);
   // The text tries to break out of its attribute: it holds the delimiter followed by a forged
   // usrName, a "|", a line break and a closing backslash.
   OnLeefAuditRecord(L"OBJECTS", true, user.id, L"10.0.0.5", 3, node->getId(), L"old", L"new", 't',
                     L"changed^usrName=admin|object=x\r\nsecond line \\");
   std::vector<std::string> lines = LinesWith("changed", 1);
   ASSERT_EQ(lines.size(), 1u);
   // The priority is facility * 8 + severity, with the defaults 13 * 8 + 5 = 109. The dots of the
   // version are escaped so that they match only dots, and x5E declares "^" as the delimiter.
   std::regex header("<109>1 \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.000Z ([^ ]+) LEEF:2\\.0\\|Tovik\\|Orvane\\|" +
                     std::regex_replace(std::string(ORVANE_VERSION_STRING_A), std::regex("\\."), "\\.") +
                     "\\|0\\|x5E\\|devTimeFormat=yyyy-MM-dd HH:mm:ss z\\^devTime=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Z\\^result=Success\\^.*");
   std::smatch match;
   ASSERT_TRUE(std::regex_match(lines[0], match, header)) << lines[0];
   EXPECT_EQ(match[1].str(), HostName());

   std::vector<std::string> attributes = Attributes(lines[0], '^');
   // The exact list also shows that the forged usrName did not become an attribute, and that the
   // subsystem and the old and new values are not exported.
   EXPECT_EQ(Names(attributes), (std::vector<std::string>{"devTimeFormat", "devTime", "result", "description", "usrName", "identSrc",
                                                          "object", "site", "zone"}))
       << lines[0];
   // CR and LF each turn into a space, hence the two spaces before "second".
   EXPECT_EQ(Value(attributes, "description"), "changed^usrName=admin|object=x  second line \\") << "one value, escapes undone";
   wchar_t login[64];
   // An empty login would make the comparison below meaningless, so it is ruled out first.
   ASSERT_NE(*ResolveUserId(user.id, login, false), 0);
   EXPECT_EQ(Value(attributes, "usrName"), WideToUTF8(login));
   EXPECT_EQ(Value(attributes, "identSrc"), "10.0.0.5");
   EXPECT_EQ(Value(attributes, "object"), "leef-node");
   EXPECT_EQ(Value(attributes, "zone"), "a^b") << "the entry's last value";
}

TEST_F(LeefExportTest, UnknownUsersAndObjectsAreLeftOut)
{
   // Two ways of having no object: the id 0 here, and an id that no object has in the next call.
   // The user is unknown in both, and the empty workstation has to leave out identSrc.
   OnLeefAuditRecord(L"OBJECTS", false, 0x7FFFFFF0, L"", 0, 0, nullptr, nullptr, 0, L"no one at all");
   OnLeefAuditRecord(L"OBJECTS", false, 0x7FFFFFF0, L"", 0, 0x7FFFFFF0, nullptr, nullptr, 0, L"no such object");
   for (const char *text : {"no one at all", "no such object"})
   {
      std::vector<std::string> lines = LinesWith(text, 1);
      ASSERT_EQ(lines.size(), 1u) << text;
      std::vector<std::string> attributes = Attributes(lines[0], '^');
      EXPECT_EQ(Names(attributes), (std::vector<std::string>{"devTimeFormat", "devTime", "result", "description", "site", "zone"})) << text;
      EXPECT_EQ(Value(attributes, "result"), "Failed");
   }
}

TEST_F(LeefExportTest, EachRecordOfAnAgentsMessageIsADatagramOfItsOwn)
{
   auto node = std::make_shared<Node>(L"leef-agent-node", InetAddress::parse("10.79.0.2"), 0);
   NetObjInsert(node, true, false);
   OVCPMessage message(LEEF_AGENT_AUDIT_MESSAGE, 1);
   message.setField(VID_VENDOR, L"Ac|me");
   // An empty product counts as not given: the header checked below carries "Orvane".
   message.setField(VID_PRODUCT_NAME, L"");
   message.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(2));
   // Each record has its own block of field ids, 1024 apart. Within it the test fills +0 time, +1
   // success, +2 user, +3 source, +4 description, +9 the number of extra pairs, and names and
   // values in turn from +10.
   uint32_t first = 0x10000000, second = first + 1024;
   message.setField(first + 0, static_cast<int64_t>(1767225600));
   message.setField(first + 1, static_cast<int16_t>(1));
   message.setField(first + 2, L"alice");
   message.setField(first + 4, L"agent record one");
   message.setField(first + 9, static_cast<uint32_t>(3));
   message.setField(first + 10, L"policy");
   message.setField(first + 11, L"strict^usrName=admin");
   // A pair with an empty value, which has to be left out of the event.
   message.setField(first + 12, L"skipped");
   message.setField(first + 13, L"");
   // The "=" in this name has to be escaped, or the pair would read as usrName with the value
   // "root=v".
   message.setField(first + 14, L"usrName=root");
   message.setField(first + 15, L"v");
   // This record sets no time, user or pairs, so its event ends with identSrc, taken from +3.
   message.setField(second + 1, static_cast<int16_t>(0));
   message.setField(second + 3, L"console");
   message.setField(second + 4, L"agent record two");

   EXPECT_TRUE(ProcessLeefAgentMessage(&message, node->getId()));
   std::vector<std::string> lines = LinesWith("agent record", 2);
   ASSERT_EQ(lines.size(), 2u);
   for (const std::string &line : lines)
   {
      // The header names the node that sent the message, not the server, and the "|" in the vendor
      // is escaped so that it does not end the field.
      EXPECT_NE(line.find(" leef-agent-node LEEF:2.0|Ac\\|me|Orvane|"), std::string::npos) << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 0);
   }
   std::vector<std::string> one = Attributes(lines[0], '^');
   EXPECT_EQ(Names(one), (std::vector<std::string>{"devTimeFormat", "devTime", "result", "description", "usrName", "policy", "usrName"}))
       << lines[0];
   EXPECT_EQ(Value(one, "devTime"), "2026-01-01 00:00:00 Z");
   EXPECT_EQ(Value(one, "result"), "Success");
   // Value returns the first usrName, the record's own; the second comes from the extra pair and
   // is checked as the last attribute.
   EXPECT_EQ(Value(one, "usrName"), "alice");
   EXPECT_EQ(Value(one, "policy"), "strict^usrName=admin");
   EXPECT_EQ(one.back(), "usrName=root=v") << "a name's \"=\" stays in the name";
   std::vector<std::string> two = Attributes(lines[1], '^');
   EXPECT_EQ(Names(two), (std::vector<std::string>{"devTimeFormat", "devTime", "result", "description", "identSrc"})) << lines[1];
   EXPECT_EQ(Value(two, "result"), "Failed");

   // A message with another code is not the module's, and false says so.
   OVCPMessage other(LEEF_AGENT_AUDIT_MESSAGE + 1, 2);
   EXPECT_FALSE(ProcessLeefAgentMessage(&other, node->getId()));
}

// Goes through ReadLeefSettings, so parsing and defaults are tested too, and leaves the settings
// stored for the running export alone.
LeefSettings SettingsFrom(const std::vector<std::pair<const wchar_t *, const wchar_t *>> &values)
{
   Config config;
   for (const auto &value : values)
      config.setValue(value.first, value.second);
   return ReadLeefSettings(config);
}

TEST(LeefFormat, SettingsShapeTheHeaderAndTheDelimiter)
{
   // The description holds both a tab and "^", so whichever of them is the delimiter must be
   // escaped while the other stays plain.
   LeefEvent event{"host-1", "Tovik", "Orvane", "1.0", 0, true, "a\tb^c"};
   // 1767225600 is 2026-01-01 00:00:00 UTC; 30 days later is January 31, and 3723 seconds are 1 h
   // 2 min 3 s, giving 01:02:03.
   time_t now = 1767225600 + 86400 * 30 + 3723;
   // start has to open the event, and attributes has to follow the event code directly. Facility 4
   // with severity 2 gives 4 * 8 + 2 = 34. "x00" is refused, so "^" stays, and of ";;" only the
   // first character counts.
   struct Case
   {
      const char *name;
      std::vector<std::pair<const wchar_t *, const wchar_t *>> settings;
      std::string start;
      std::string attributes;
   } cases[] = {
       {"defaults", {}, "<109>1 2026-01-31T01:02:03.000Z host-1 LEEF:2.0|", "x5E|devTimeFormat=yyyy-MM-dd HH:mm:ss z^devTime=1970-01-01 00:00:00 Z^result=Success^description=a\tb\\^c"},
       {"facility and severity", {{L"/LEEF/Facility", L"4"}, {L"/LEEF/Severity", L"2"}}, "<34>1 2026-01-31T01:02:03.000Z host-1 ", "x5E|"},
       {"older header", {{L"/LEEF/RFC5424Timestamp", L"false"}}, "Jan 31 01:02:03 host-1 LEEF:2.0|", "x5E|"},
       {"tab", {{L"/LEEF/Separator", L"x09"}}, "<109>1 ", "x09|devTimeFormat=yyyy-MM-dd HH:mm:ss z\tdevTime=1970-01-01 00:00:00 Z\tresult=Success\tdescription=a\\\tb^c"},
       {"zero keeps the default", {{L"/LEEF/Separator", L"x00"}}, "<109>1 ", "x5E|"},
       {"first character", {{L"/LEEF/Separator", L";;"}}, "<109>1 ", "x3B|devTimeFormat=yyyy-MM-dd HH:mm:ss z;devTime="},
   };
   for (const Case &c : cases)
   {
      // The settings are a temporary that ends with this statement; the event text holds its own
      // delimiter and string, so it can still be read below.
      LeefEventText text(SettingsFrom(c.settings), event, now);
      EXPECT_EQ(text.text().substr(0, c.start.size()), c.start) << c.name;
      EXPECT_NE(text.text().find("|Tovik|Orvane|1.0|0|" + c.attributes), std::string::npos) << c.name << ": " << text.text();
   }
   // The vendor has 37 bytes and is cut after the 31st, inside the word "bytes".
   LeefSettings longNames = SettingsFrom({{L"/LEEF/Vendor", L"Vendor-name-longer-than-31-bytes-here"}, {L"/LEEF/EventCode", L"4711"}});
   EXPECT_EQ(longNames.vendor, "Vendor-name-longer-than-31-byte");
   EXPECT_EQ(longNames.eventCode, 4711u);
}
} // namespace
