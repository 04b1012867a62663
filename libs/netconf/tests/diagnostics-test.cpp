// Each refusal of a hello, a reply, an XPath expression or a framing is explained by one line
// under the debug tag at level 6, and by none below it.
#include <ovnetconf.h>
#include <ovlog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Captures the debug output of the library and compares it with the exact line expected for each
// refusal. LinesAtLevel installs CaptureDebug as the log writer, runs an action and returns what
// was collected in s_lines, the state the two functions share. The table pairs one failing call
// with its line.
static std::vector<std::wstring> s_lines;

static void CaptureDebug(const wchar_t *tag, const wchar_t *format, va_list args)
{
   StringBuffer line;
   line.append(tag).append(L": ");
   line.appendFormattedStringV(format, args);
   s_lines.push_back(line.cstr());
}

static std::vector<std::wstring> LinesAtLevel(int level, const std::function<void()> &action)
{
   // Lines of an earlier action would otherwise be counted with this one's.
   s_lines.clear();
   ovlog_set_debug_writer(CaptureDebug);
   ovlog_set_debug_level_tag(L"netconf", level);
   action();
   ovlog_set_debug_level_tag(L"netconf", -1);
   // Detaches the capture, so that later logging no longer lands in s_lines.
   ovlog_set_debug_writer(nullptr);
   return s_lines;
}

static void ParseHello(const char *xml)
{
   NETCONF_CapabilitySet set;
   set.parseHelloMessage(xml, strlen(xml), nullptr);
}

static void ParseReply(const char *xml)
{
   NETCONF_Response response;
   response.parse(xml, strlen(xml));
}

TEST(NetconfDiagnostics, ExplainEachRefusalAtLevelSix)
{
   // Each action has to fail at one point only. "<hello/>", for instance, parses and has the right
   // root, so it gets as far as the capabilities lookup.
   struct Case
   {
      std::function<void()> action;
      const wchar_t *line;
   } cases[] = {
      {[] { ParseHello("<hello><x></y></hello>"); },
       L"netconf: NETCONF_CapabilitySet::parseHelloMessage: XML parsing error (Start-end tags mismatch)"},
      {[] { ParseHello("<rpc/>"); }, L"netconf: NETCONF_CapabilitySet::parseHelloMessage: hello element not found"},
      {[] { ParseHello("<hello/>"); }, L"netconf: NETCONF_CapabilitySet::parseHelloMessage: capabilities element not found"},
      {[] { ParseReply(""); }, L"netconf: NETCONF_Response::parse: XML parsing error (No document element found)"},
      {[] { ParseReply("<hello/>"); }, L"netconf: NETCONF_Response::parse: rpc-reply element not found"},
      {[] { NETCONF_GetValueByXPath(pugi::xml_node(), "a["); },
       L"netconf: NETCONF_GetValueByXPath: invalid XPath expression \"a[\" (Unrecognized node test)"},
      {[] {
          NETCONF_MessageDecoder decoder(NETCONF_VERSION_1_1, 1024);
          // The x follows the digits of a chunk length, where only another digit or the newline
          // may come.
          decoder.feed("\n#12x", 5);
       },
       L"netconf: NETCONF_MessageDecoder: chunked framing protocol violation (state=3)"},
   };
   for (const Case &c : cases)
   {
      // Comparing the whole vector also proves that exactly one line was logged.
      EXPECT_EQ(LinesAtLevel(6, c.action), std::vector<std::wstring>{c.line}) << c.line;
      EXPECT_TRUE(LinesAtLevel(5, c.action).empty()) << c.line;
   }
}
