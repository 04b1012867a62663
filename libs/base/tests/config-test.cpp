// Configuration: INI and XML text with their sections, merges and errors by line, the form of a
// file told from its content, typed reads by path, XML written back, and every template kind.
#include <gtest/gtest.h>
#include "ovconfig.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
// Passes no file name, which is why the errors of text loaded here begin with <memory>. The length
// comes from strlen, so a zero byte would end the text early. Keys written before any section
// header land in defaultSection.
bool LoadText(Config &config, const char *text, const wchar_t *defaultSection = L"server", bool ignoreErrors = true)
{
   return config.loadConfigFromMemory(text, strlen(text), defaultSection, nullptr, ignoreErrors, true);
}

// One joined text lets a single comparison check the values, their order, their number and any
// duplicates.
std::wstring Joined(const StringList &list)
{
   return list.join(L"|").cstr();
}

// A file in the test's temporary folder, removed with the object.
class TempFile
{
   std::string m_path;

public:
   explicit TempFile(const char *content)
   {
      // mkstemp writes the final name over the X characters, so this must be a writable array, and
      // m_path can be filled only after the call.
      char name[] = "/tmp/config-test-XXXXXX";
      int fd = mkstemp(name);
      EXPECT_EQ(write(fd, content, strlen(content)), static_cast<ssize_t>(strlen(content)));
      close(fd);
      m_path = name;
   }
   ~TempFile() { unlink(m_path.c_str()); }
   String path() const { return String(m_path.c_str()); }
};
} // namespace

TEST(ConfigIni, SectionsRepeatedKeysCommentsAndQuotes)
{
   Config config;
   // The text opens with a UTF-8 byte order mark and mixes line ends. Neither the mark nor the
   // carriage return after orvane_db may leak into a key or value.
   ASSERT_TRUE(LoadText(config, "\xEF\xBB\xBF# leading comment\n"
                                "DBName = orvane_db\r\n"
                                "Module = alpha\n"
                                "Module = beta\n"
                                "Password = a#b c\n"
                                "Quoted = \"  padded  \"\n"
                                "Empty =\n"
                                "EmptyQuoted = \"\"\n"
                                "[VAULT]\n"
                                "URL=https://vault.local:8200\n"
                                "[ENV]\n"
                                "ORVANE_EXTRA = 1\n"
                                "REMOVE_ME =\n"
                                "[FallbackProxy/first]\n"
                                "Hostname = proxy1\n"
                                "[server]\n"
                                "Module = gamma\n"));
   EXPECT_TRUE(config.getErrors().isEmpty());
   EXPECT_STREQ(config.getValue(L"/server/DBName"), L"orvane_db");
   // Section and key names are matched without regard to case.
   EXPECT_STREQ(config.getValue(L"SERVER/dbname"), L"orvane_db");
   // The third value comes from the second [server] block at the end of the text. Reopening a
   // section adds to it, and a repeated key gathers values in file order.
   EXPECT_EQ(Joined(config.getEntry(L"/server/Module")->getValues()), L"alpha|beta|gamma");
   EXPECT_STREQ(config.getValue(L"/server/Module", nullptr, 2), L"gamma");
   // A # inside a value is plain text; here only the line that starts with one is a comment.
   EXPECT_STREQ(config.getValue(L"/server/Password"), L"a#b c");
   EXPECT_STREQ(config.getValue(L"/server/Quoted"), L"  padded  ");
   // Nothing after the equals sign makes an entry with no values, so readers fall back to the
   // default. A pair of quotes makes one empty value, which is returned as it is. Code that must
   // tell "not set" from "set to nothing" depends on this difference.
   EXPECT_STREQ(config.getValue(L"/server/Empty", L"default"), L"default");
   EXPECT_EQ(config.getEntry(L"/server/Empty")->getValueCount(), 0) << "an entry without a value";
   EXPECT_STREQ(config.getValue(L"/server/EmptyQuoted", L"default"), L"");
   EXPECT_STREQ(config.getValue(L"/server/Missing", L"default"), L"default");
   EXPECT_STREQ(config.getValue(L"/VAULT/URL"), L"https://vault.local:8200");
   EXPECT_STREQ(config.getValue(L"/FallbackProxy/first/Hostname"), L"proxy1");
   auto environment = config.getSubEntries(L"/ENV");
   ASSERT_EQ(environment->size(), 2);
   EXPECT_STREQ(environment->get(0)->getValue(), L"1");
   // REMOVE_ME has no value, and without a default to fall back on getValue() returns null, so a
   // caller walking a section must expect null.
   EXPECT_EQ(environment->get(1)->getValue(), nullptr);
   EXPECT_EQ(config.getEntry(L"/server/Module")->getLine(), 3);
}

TEST(ConfigIni, BadLinesCarryTheirLineNumbers)
{
   const char *text = "Good = 1\n"
                      "no equals sign here\n"
                      "= value without key\n"
                      "[unterminated\n"
                      "[]\n"
                      "After = 2\n";
   Config strict;
   // Even a strict load reads to the end: it returns false but has gathered all four errors, not
   // just the first.
   EXPECT_FALSE(LoadText(strict, text, L"server", false));
   ASSERT_EQ(strict.getErrors().size(), 4);
   // rfind with a start position of 0 can match only at the beginning, so this is a prefix test
   // that leaves the wording after the line number free.
   EXPECT_EQ(std::wstring(strict.getErrors().get(0)).rfind(L"<memory>:2: ", 0), 0u) << strict.getErrors().get(0);
   EXPECT_EQ(std::wstring(strict.getErrors().get(1)).rfind(L"<memory>:3: ", 0), 0u);
   EXPECT_EQ(std::wstring(strict.getErrors().get(2)).rfind(L"<memory>:4: ", 0), 0u);
   EXPECT_EQ(std::wstring(strict.getErrors().get(3)).rfind(L"<memory>:5: ", 0), 0u);

   Config lenient;
   // Ignoring errors changes the result, not the record: the same four errors are kept, and the
   // key after them is still loaded.
   EXPECT_TRUE(LoadText(lenient, text, L"server", true));
   EXPECT_EQ(lenient.getErrors().size(), 4);
   EXPECT_EQ(lenient.getValueAsInt(L"/server/After", 0), 2);
}

TEST(ConfigXml, TopTagIdsAttributesAndMerge)
{
   const char *xml = "<?xml version=\"1.0\"?>\n"
                     "<config version=\"3\">\n"
                     "  <posX>120</posX>\n"
                     "  <Module>a</Module>\n"
                     "  <Module>b</Module>\n"
                     "  <columns>\n"
                     "    <column id=\"2\" kind=\"text\"><name>second</name></column>\n"
                     "    <column id=\"1\"><name>first</name></column>\n"
                     "  </columns>\n"
                     "  <elements><element><name>x</name></element><element><name>y</name></element></elements>\n"
                     "  <password/>\n"
                     "</config>\n";

   Config merged;
   // The tag passed here must be the document's top tag, and it does not become part of the paths:
   // posX is found at /posX, not /config/posX. The last argument merges sibling tags of the same
   // name into one entry.
   ASSERT_TRUE(merged.loadXmlConfigFromMemory(xml, strlen(xml), nullptr, "config", true));
   // A path without its leading slash is looked up from the root as well.
   EXPECT_EQ(merged.getValueAsInt(L"posX", 0), 120);
   EXPECT_EQ(merged.getValueAsInt(L"/posX", 0), 120);
   EXPECT_EQ(Joined(merged.getEntry(L"/Module")->getValues()), L"a|b");
   // An empty tag holds one empty value, so the default is not used. That differs from an INI key
   // with nothing after the equals sign.
   EXPECT_STREQ(merged.getValue(L"/password", L"default"), L"");
   // An id becomes part of the entry's name as column#2, hence the mask. The document lists id 2
   // before id 1, and the ordered form returns them by id.
   auto columns = merged.getOrderedSubEntries(L"/columns", L"column#*");
   ASSERT_EQ(columns->size(), 2);
   EXPECT_STREQ(columns->get(0)->getSubEntryValue(L"name"), L"first");
   EXPECT_STREQ(columns->get(1)->getSubEntryValue(L"name"), L"second");
   EXPECT_EQ(columns->get(1)->getId(), 2);
   EXPECT_STREQ(columns->get(1)->getAttribute(L"kind"), L"text");
   EXPECT_EQ(merged.getEntry(L"/columns/column#2")->getLine(), 7);
   auto elements = merged.getSubEntries(L"/elements", nullptr);
   // Merged, the two element tags fold into a single entry, and their name tags become two values
   // of one name entry. A list of records loaded this way loses the borders between its records.
   ASSERT_EQ(elements->size(), 1);
   EXPECT_EQ(Joined(elements->get(0)->findEntry(L"name")->getValues()), L"x|y");

   Config separate;
   // Without merging, each element tag stays an entry of its own, so every record keeps its own
   // name.
   ASSERT_TRUE(separate.loadXmlConfigFromMemory(xml, strlen(xml), nullptr, "config", false));
   elements = separate.getSubEntries(L"/elements", nullptr);
   ASSERT_EQ(elements->size(), 2);
   EXPECT_STREQ(elements->get(0)->getSubEntryValue(L"name"), L"x");
   EXPECT_STREQ(elements->get(1)->getSubEntryValue(L"name"), L"y");
   // A missing parent gives a null pointer, not an empty list, so callers must test the result
   // before using it.
   EXPECT_EQ(separate.getSubEntries(L"/nothing", nullptr), nullptr);
}

TEST(ConfigXml, ErrorsNameTheLine)
{
   const char *broken = "<config>\n  <a>1</a>\n  <b>2</c>\n</config>\n";
   Config config;
   EXPECT_FALSE(config.loadXmlConfigFromMemory(broken, strlen(broken), L"doc.xml", nullptr, true));
   ASSERT_EQ(config.getErrors().size(), 1);
   EXPECT_EQ(std::wstring(config.getErrors().get(0)).rfind(L"doc.xml:3: ", 0), 0u) << config.getErrors().get(0);

   // Well-formed XML is still refused when its top tag is not the one demanded.
   const char *other = "<element><type>2</type></element>";
   Config wrongTop;
   EXPECT_FALSE(wrongTop.loadXmlConfigFromMemory(other, strlen(other), nullptr, "config", true));
   // An empty text fails too, even though no particular top tag is asked for.
   EXPECT_FALSE(wrongTop.loadXmlConfigFromMemory("", 0, nullptr, nullptr, true));
}

TEST(ConfigFile, DetectsFormAndReportsMissingFile)
{
   // The form is judged by content, as both files have names without an extension. The XML text
   // begins with blanks, so these have to be skipped before the opening bracket is looked for.
   TempFile ini("# server file\nLogFile = {syslog}\n[CLUSTER]\nClusterMode = yes\n");
   TempFile xml("  <config><LogFile>/var/log/orvane.log</LogFile></config>");
   Config config;
   ASSERT_TRUE(config.loadConfig(ini.path(), L"server"));
   EXPECT_STREQ(config.getValue(L"/server/LogFile"), L"{syslog}");
   EXPECT_TRUE(config.getValueAsBoolean(L"/CLUSTER/ClusterMode", false));
   // Each entry remembers the file it came from, next to its line.
   EXPECT_EQ(config.getEntry(L"/CLUSTER/ClusterMode")->getFile(), ini.path());

   Config fromXml;
   // The default section applies to INI text alone. In the XML form LogFile sits directly under
   // the root, so its path has no /server in front.
   ASSERT_TRUE(fromXml.loadConfig(xml.path(), L"server", "config"));
   EXPECT_STREQ(fromXml.getValue(L"/LogFile"), L"/var/log/orvane.log");

   Config missing;
   // A file that cannot be opened is a failed load with one error that carries the path.
   EXPECT_FALSE(missing.loadConfig(L"/nonexistent/orvaned.conf", L"server"));
   ASSERT_EQ(missing.getErrors().size(), 1);
   EXPECT_NE(std::wstring(missing.getErrors().get(0)).find(L"/nonexistent/orvaned.conf"), std::wstring::npos);
}

TEST(Config, TypedReadersSetValueAndMasks)
{
   Config config;
   ASSERT_TRUE(LoadText(config, "[RESTAPI]\nPort = 0x1F90\nNegative = -5\nBad = 12abc\nBig = 4294967296\nRatio = 0.25\nOn = ON\n"
                                "[Headers]\nX-One = 1\nX-Two = 2\nAuthorization = token\n"));
   // The hexadecimal prefix is understood: 0x1F90 is 4096 + 3840 + 144 = 8080.
   EXPECT_EQ(config.getValueAsUInt(L"/RESTAPI/Port", 0), 8080u);
   EXPECT_EQ(config.getValueAsInt(L"/RESTAPI/Negative", 0), -5);
   // A number must use up the whole text. 12abc is not read as 12; it counts as invalid and gives
   // the caller's default.
   EXPECT_EQ(config.getValueAsInt(L"/RESTAPI/Bad", 7), 7);
   // 4294967296 is one more than 32 bits can hold. The reader returns the default instead of
   // wrapping to 0, and the 64-bit reader takes the same text in full.
   EXPECT_EQ(config.getValueAsUInt(L"/RESTAPI/Big", 9), 9u);
   EXPECT_EQ(config.getValueAsUInt64(L"/RESTAPI/Big", 9), 4294967296ull);
   EXPECT_DOUBLE_EQ(config.getValueAsDouble(L"/RESTAPI/Ratio", 0), 0.25);
   EXPECT_TRUE(config.getValueAsBoolean(L"/RESTAPI/On", false));
   EXPECT_TRUE(config.getValueAsBoolean(L"/RESTAPI/Missing", true));

   // The mask is matched without regard to case, so x-* picks X-One and X-Two and leaves
   // Authorization out. With no mask all three come back.
   auto headers = config.getSubEntries(L"/Headers", L"x-*");
   ASSERT_EQ(headers->size(), 2);
   EXPECT_STREQ(headers->get(1)->getName(), L"X-Two");
   EXPECT_EQ(config.getSubEntries(L"/Headers")->size(), 3);

   EXPECT_TRUE(config.setValue(L"/Configuration", L"text"));
   // The missing entries a and b on the way to c are created. setValue replaces everything an
   // entry holds, while addValue appends, so after the next line c holds -3 and then second.
   EXPECT_TRUE(config.setValue(L"/a/b/c", static_cast<int32_t>(-3)));
   EXPECT_TRUE(config.addValue(L"/a/b/c", L"second"));
   EXPECT_EQ(config.getValueAsInt(L"/a/b/c", 0), -3);
   EXPECT_STREQ(config.getValue(L"/a/b/c", nullptr, 1), L"second");
   EXPECT_TRUE(config.setValue(L"/a/b/c", L"only"));
   // Both earlier values are gone, not just the first.
   EXPECT_EQ(config.getEntry(L"/a/b/c")->getValueCount(), 1);
   // The root has no value of its own, so setting one is refused.
   EXPECT_FALSE(config.setValue(L"/", L"root"));
}

TEST(Config, CreateXmlReadsBack)
{
   Config config;
   // The ampersand and the angle brackets would break the XML if they were written unescaped; the
   // repeated key has to come back as two values.
   ASSERT_TRUE(LoadText(config, "Module = a\nModule = b & c\n[Telegram]\nToken = <secret>\n"));
   // The top tag written here has to be the one demanded when the text is loaded again below.
   String xml = config.createXml("config");
   // The UTF-8 text is a separate allocation that the caller releases with MemFree, here only
   // after the load has read it.
   char *utf8 = xml.getUTF8String();
   Config again;
   ASSERT_TRUE(again.loadXmlConfigFromMemory(utf8, strlen(utf8), nullptr, "config", true)) << utf8;
   MemFree(utf8);
   EXPECT_EQ(Joined(again.getEntry(L"/server/Module")->getValues()), L"a|b & c");
   EXPECT_STREQ(again.getValue(L"/Telegram/Token"), L"<secret>");
}

namespace
{
// The starting values are chosen so that a row that did nothing would show: flag bit 0x10 is set
// so that it can be cleared, boolean is true so that it can turn false, and the texts hold keep so
// that they can be replaced or emptied.
struct TemplateTargets
{
   int32_t integer = 5;
   wchar_t wide[8] = L"keep";
   // Must be null or an allocated text, since the concatenating kind builds on what it finds here
   // and the destructor frees the result.
   wchar_t *joined = nullptr;
   uint32_t flags32 = 0x10;
   uint16_t port = 0;
   uint32_t unsigned32 = 0;
   // Room for five bytes and the terminator. The configured text takes six, because its accented
   // letter is two bytes long.
   char mb[6] = "";
   uint64_t flags64 = 0;
   uint64_t size = 0;
   int64_t signed64 = 0;
   uint64_t unsigned64 = 0;
   StringList list;
   bool boolean = true;
   StringList set;
   // Room for four bytes and the terminator. The configured text is two characters of three bytes
   // each, so just one fits.
   char utf8[5] = "";
   wchar_t blank[8] = L"keep";
   bool portGiven = false;
   bool untouchedGiven = false;
   int32_t untouched = 42;
   ~TemplateTargets() { MemFree(joined); }
};
} // namespace

TEST(ConfigTemplate, EveryKind)
{
   Config config;
   // Integer appears twice, far apart, and Untouched does not appear at all. Item and Set get the
   // same three values, so that only their kinds can make the results differ.
   ASSERT_TRUE(LoadText(config, "Integer = -17\n"
                                "Wide = abcdefghijk\n"
                                "DebugTags = db:5\nDebugTags = poll:3\n"
                                "FlagOn = yes\nFlagOff = off\n"
                                "Port = 4701\n"
                                "Unsigned = 0xFFFFFFFF\n"
                                "MB = h\xC3\xA9llo\n"
                                "Flag64 = true\n"
                                "Size = 16M\n"
                                "Signed64 = -9000000000\n"
                                "Unsigned64 = 18446744073709551615\n"
                                "Item = one\nItem = two\nItem = one\n"
                                "Boolean = no\n"
                                "Set = one\nSet = two\nSet = one\n"
                                "UTF8 = \xE2\x82\xAC\xE2\x82\xAC\n"
                                "Integer = 99\n"
                                "Blank =\n"));
   TemplateTargets t;
   // The third column depends on the kind: a capacity for texts, counted in characters for wide
   // ones and in bytes for the others, and a bit mask for flags. The fourth is the separator for
   // joining. The last may point to a bool that tells whether the key was present. The table must
   // end with a CT_END_OF_LIST row.
   OV_CFG_TEMPLATE rows[] = {
      {L"Integer", CT_LONG, 0, 0, &t.integer, nullptr},
      {L"Wide", CT_STRING, countof(t.wide), 0, t.wide, nullptr},
      {L"DebugTags", CT_STRING_CONCAT, 0, L',', &t.joined, nullptr},
      {L"FlagOn", CT_BOOLEAN_FLAG_32, 0x01, 0, &t.flags32, nullptr},
      {L"FlagOff", CT_BOOLEAN_FLAG_32, 0x10, 0, &t.flags32, nullptr},
      {L"Port", CT_WORD, 0, 0, &t.port, &t.portGiven},
      {L"Unsigned", CT_ULONG, 0, 0, &t.unsigned32, nullptr},
      {L"MB", CT_MB_STRING, sizeof(t.mb), 0, t.mb, nullptr},
      {L"Flag64", CT_BOOLEAN_FLAG_64, 1ull << 40, 0, &t.flags64, nullptr},
      {L"Size", CT_SIZE_BYTES, 0, 0, &t.size, nullptr},
      {L"Signed64", CT_INT64, 0, 0, &t.signed64, nullptr},
      {L"Unsigned64", CT_UINT64, 0, 0, &t.unsigned64, nullptr},
      {L"Item", CT_STRING_LIST, 0, 0, &t.list, nullptr},
      {L"Boolean", CT_BOOLEAN, 0, 0, &t.boolean, nullptr},
      {L"Set", CT_STRING_SET, 0, 0, &t.set, nullptr},
      {L"UTF8", CT_UTF8_STRING, sizeof(t.utf8), 0, t.utf8, nullptr},
      {L"Untouched", CT_LONG, 0, 0, &t.untouched, &t.untouchedGiven},
      {L"Blank", CT_STRING, countof(t.blank), 0, t.blank, nullptr},
      {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr},
   };
   EXPECT_TRUE(config.parseTemplate(L"server", rows));
   // For a kind that holds a single value, the last of several wins: 99 replaces -17.
   EXPECT_EQ(t.integer, 99);
   // Eleven letters meet a buffer of eight. Seven are kept and the last place goes to the
   // terminator; cutting is not an error.
   EXPECT_STREQ(t.wide, L"abcdefg");
   EXPECT_STREQ(t.joined, L"db:5,poll:3");
   // Two rows share this word, and each touches only the bits of its own mask: 0x10 at the start,
   // 0x11 after FlagOn, 0x01 after FlagOff.
   EXPECT_EQ(t.flags32, 0x01u);
   EXPECT_EQ(t.port, 4701);
   EXPECT_TRUE(t.portGiven);
   EXPECT_EQ(t.unsigned32, 0xFFFFFFFFu);
   EXPECT_STREQ(t.mb, "h\xC3\xA9ll");
   EXPECT_EQ(t.flags64, 1ull << 40);
   // The suffix M counts in steps of 1024, so 16M is 16777216 bytes.
   EXPECT_EQ(t.size, 16ull * 1024 * 1024);
   EXPECT_EQ(t.signed64, -9000000000ll);
   EXPECT_EQ(t.unsigned64, UINT64_MAX);
   // The list kind keeps the repeated one. The set kind, checked below, drops it and keeps the
   // order of first appearance.
   EXPECT_EQ(Joined(t.list), L"one|two|one");
   EXPECT_FALSE(t.boolean);
   EXPECT_EQ(Joined(t.set), L"one|two");
   EXPECT_STREQ(t.utf8, "\xE2\x82\xAC") << "a character is never cut in half";
   EXPECT_EQ(t.untouched, 42);
   // The flag tells an absent key from one that was written with the value the target already had.
   EXPECT_FALSE(t.untouchedGiven);
   EXPECT_STREQ(t.blank, L"") << "a key written without a value empties the text";

   // A second pass appends to the joined text rather than losing it.
   OV_CFG_TEMPLATE concatOnly[] = {
      {L"DebugTags", CT_STRING_CONCAT, 0, L',', &t.joined, nullptr},
      {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr},
   };
   // A caller that parses again to reload its settings has to release and clear the joined text
   // first, or the values pile up as they do here.
   EXPECT_TRUE(config.parseTemplate(L"server", concatOnly));
   EXPECT_STREQ(t.joined, L"db:5,poll:3,db:5,poll:3");
}

TEST(ConfigTemplate, InvalidValuesFailWithTheirLine)
{
   Config config;
   ASSERT_TRUE(LoadText(config, "[SMTP]\nPort = 70000\nIsHTML = maybe\nTimeout = 10s\nServer = mail\nSize = 5Q\n"));
   // The targets start with usable defaults, so the checks below can tell that a bad value left
   // them alone.
   uint16_t port = 25;
   bool isHtml = false;
   int32_t timeout = 10;
   char server[32] = "";
   uint64_t size = 1;
   OV_CFG_TEMPLATE rows[] = {
      {L"Port", CT_WORD, 0, 0, &port, nullptr},
      {L"IsHTML", CT_BOOLEAN, 0, 0, &isHtml, nullptr},
      {L"Timeout", CT_LONG, 0, 0, &timeout, nullptr},
      {L"Server", CT_UTF8_STRING, sizeof(server), 0, server, nullptr},
      {L"Size", CT_SIZE_BYTES, 0, 0, &size, nullptr},
      {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr},
   };
   // One bad row makes the result false but does not stop the pass: Server is filled although
   // three rows before it fail.
   EXPECT_FALSE(config.parseTemplate(L"SMTP", rows));
   // 70000 exceeds the 65535 a 16-bit target can hold. It is refused, where a plain cast would
   // have stored 4464.
   EXPECT_EQ(port, 25);
   EXPECT_FALSE(isHtml);
   // 10s fails because of its trailing letter. The target was 10 from the start, so the error
   // count below is what proves the refusal.
   EXPECT_EQ(timeout, 10);
   EXPECT_EQ(size, 1u);
   EXPECT_STREQ(server, "mail") << "valid rows are still filled";
   ASSERT_EQ(config.getErrors().size(), 4);
   EXPECT_EQ(std::wstring(config.getErrors().get(0)).rfind(L"<memory>:2: ", 0), 0u) << config.getErrors().get(0);
   EXPECT_EQ(std::wstring(config.getErrors().get(3)).rfind(L"<memory>:6: ", 0), 0u);

   EXPECT_TRUE(config.parseTemplate(L"NoSuchSection", rows)) << "a missing section keeps the defaults";
}
