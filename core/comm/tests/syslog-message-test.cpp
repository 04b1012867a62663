// Syslog header reading: one table of BSD and RFC 5424 inputs with the
// fields they give, the structured data as JSON, the year of BSD dates and
// the record as clients receive it.
#include <ovcore-comm-syslog.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const time_t RECEIPT = 1000;

struct ParseCase
{
   const char *input;
   bool parses;
   int facility, severity;
   time_t timestamp; // RECEIPT: the time of receipt stays; 0: not checked
   const char *hostName, *tag, *processId, *messageId, *text;
};

const ParseCase PARSE_CASES[] = {
    {"<34>1 2003-10-11T22:14:15.003Z host7 su - ID47 - \xEF\xBB\xBF'su root' failed", true, 4, 2, 1065910455, "host7", "su", "", "ID47",
     "'su root' failed"},
    {"<165>1 2003-08-24T05:14:15.000003-07:00 192.0.2.1 myproc 8710 - - %% It's time.", true, 20, 5, 1061727255, "192.0.2.1", "myproc",
     "8710", "", "%% It's time."},
    {"<13>1 2003-08-24T05:14:15+02:30 h a p m - x", true, 1, 5, 1061693055, "h", "a", "p", "m", "x"},
    {"<13>1 - host app - -   text", true, 1, 5, 0, "host", "app", "", "", " text"},
    {"<13>1 2003-10-11 22:14:15Z host", false, 0, 0, 0, "", "", "", "", ""},
    {"<13>1 2003-10-11T22:14:15Zhost", false, 0, 0, 0, "", "", "", "", ""},
    {"<13>1 -host", false, 0, 0, 0, "", "", "", "", ""},
    {"<13>Oct 11 22:14:15 host7 su: 'su root' failed", true, 1, 5, 0, "host7", "su", "", "", "su: 'su root' failed"},
    {"<13>Oct  1 08:00:00.123 host app: x", true, 1, 5, 0, "host", "app", "", "", "app: x"},
    {"<13>Oct 11 22:14:15 \xC3\xA9t\xC3\xA9 su: x", true, 1, 5, 0, "", "", "", "", "\xC3\xA9t\xC3\xA9 su: x"},
    {"<13>Oct 11 2x:14:15 host su: x", true, 1, 5, RECEIPT, "", "Oct", "", "", "Oct 11 2x:14:15 host su: x"},
    {"hello world", true, 1, 5, RECEIPT, "", "hello", "", "", "hello world"},
    {"<13>abcdefghijabcdefghijabcdefghijabcdefghijabcdefghi rest", true, 1, 5, RECEIPT, "", "", "", "",
     "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghi rest"},
    {"<13>word", true, 1, 5, RECEIPT, "", "", "", "", "word"},
    {"<1000>x", false, 0, 0, 0, "", "", "", "", ""},
    {"<abc>x", false, 0, 0, 0, "", "", "", "", ""},
    {"<13", false, 0, 0, 0, "", "", "", "", ""},
    {"<>x", false, 0, 0, 0, "", "", "", "", ""},
    {"<191>x", true, 23, 7, RECEIPT, "", "", "", "", "x"},
    {"<999>x", true, 124, 7, RECEIPT, "", "", "", "", "x"},
};

struct Parsed
{
   SyslogMessage message;
   bool parsed;
   Parsed(const std::string &input, bool keepReceiptTime = false)
       : message(InetAddress::parse(L"10.0.0.1"), RECEIPT, 0, 0, input.data(), input.size()), parsed(message.parse(keepReceiptTime))
   {
   }
};

std::string Text(const SyslogMessage &m)
{
   return std::string(m.getMessageText(), m.getMessageTextLength());
}
} // namespace

TEST(SyslogMessageTest, HeadersOfBothFormsGiveTheirFields)
{
   for (const ParseCase &c : PARSE_CASES)
   {
      SCOPED_TRACE(c.input);
      Parsed p(c.input);
      ASSERT_EQ(p.parsed, c.parses);
      if (!c.parses)
         continue;
      const SyslogMessage &m = p.message;
      EXPECT_EQ(m.getFacility(), c.facility);
      EXPECT_EQ(m.getSeverity(), c.severity);
      if (c.timestamp != 0)
         EXPECT_EQ(m.getTimestamp(), c.timestamp);
      else
         EXPECT_NE(m.getTimestamp(), RECEIPT);
      EXPECT_STREQ(m.getHostName(), c.hostName);
      EXPECT_STREQ(m.getTag(), c.tag);
      EXPECT_STREQ(m.getProcessId(), c.processId);
      EXPECT_STREQ(m.getMessageId(), c.messageId);
      EXPECT_EQ(Text(m), c.text);
      EXPECT_EQ(m.getStructuredData(), nullptr);
   }
}

TEST(SyslogMessageTest, IgnoringHeaderTimesKeepsTheTimeOfReceipt)
{
   for (const char *input : {"<13>1 2003-10-11T22:14:15Z h a - - - x", "<13>1 - h a - - - x", "<13>Oct 11 22:14:15 host su: x"})
   {
      Parsed p(input, true);
      ASSERT_TRUE(p.parsed) << input;
      EXPECT_EQ(p.message.getTimestamp(), RECEIPT) << input;
   }
}

// Each over-long field is cut at its limit and the rest of it is passed
// over, so the following fields keep their own values.
TEST(SyslogMessageTest, OverlongHeaderFieldsDoNotSpillIntoTheNextField)
{
   std::string host(200, 'h'), app(60, 'a'), proc(140, 'p'), msgid(40, 'm');
   Parsed p("<13>1 - " + host + " " + app + " " + proc + " " + msgid + " - text");
   ASSERT_TRUE(p.parsed);
   EXPECT_EQ(std::string(p.message.getHostName()), host.substr(0, 127));
   EXPECT_EQ(std::string(p.message.getTag()), app.substr(0, 48));
   EXPECT_EQ(std::string(p.message.getProcessId()), proc.substr(0, 128));
   EXPECT_EQ(std::string(p.message.getMessageId()), msgid.substr(0, 32));
   EXPECT_EQ(Text(p.message), "text");
}

TEST(SyslogMessageTest, StructuredDataBecomesOneJsonObject)
{
   struct
   {
      const char *input;
      const char *json;
      const char *text;
   } cases[] = {
       {"<13>1 - h a - - [exampleSDID@32473 iut=\"3\" eventSource=\"Application\"][examplePriority@32473 class=\"high\"] BOM",
        "{\"exampleSDID@32473\":{\"iut\":\"3\",\"eventSource\":\"Application\"},\"examplePriority@32473\":{\"class\":\"high\"}}", "BOM"},
       {"<13>1 - h a - - [empty] x", "{\"empty\":{}}", "x"},
       {"<13>1 - h a - - [e v=\"q\\\"b\\]s\\\\n\\x\\\"\"]", "{\"e\":{\"v\":\"q\\\"b]s\\\\n\\\\x\\\"\"}}", ""},
       {"<13>1 - h a - - [e v=\"caf\xC3\xA9\" w=x] tail", "{\"e\":{\"v\":\"caf\xC3\xA9\"}}", "x] tail"},
       {"<13>1 - h a - - [e v=\"unterminated", "{\"e\":{\"v\":\"unterminated\"}}", ""},
   };
   for (const auto &c : cases)
   {
      Parsed p(c.input);
      ASSERT_TRUE(p.parsed) << c.input;
      ASSERT_NE(p.message.getStructuredData(), nullptr) << c.input;
      EXPECT_STREQ(p.message.getStructuredData(), c.json) << c.input;
      EXPECT_EQ(Text(p.message), c.text) << c.input;
   }
}

// A BSD date has no year: a date up to a day ahead is this year's, one
// further ahead was sent last year. Dates are taken relative to now, so the
// year of the expected date is that of the sent one, less one when it lies
// three days ahead (also across New Year).
TEST(SyslogMessageTest, BsdDatesMoreThanADayAheadBelongToThePreviousYear)
{
   static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
   struct
   {
      time_t offset;
      int yearsBack;
   } cases[] = {{-7200, 0}, {3 * 86400, 1}};
   time_t now = time(nullptr);
   for (const auto &c : cases)
   {
      time_t when = now + c.offset;
      struct tm sent;
      localtime_r(&when, &sent);
      char input[64];
      snprintf(input, sizeof(input), "<13>%s %2d %02d:%02d:%02d host su: x", MONTHS[sent.tm_mon], sent.tm_mday, sent.tm_hour, sent.tm_min,
               sent.tm_sec);
      Parsed p(input);
      ASSERT_TRUE(p.parsed);
      time_t timestamp = p.message.getTimestamp();
      struct tm parsed;
      localtime_r(&timestamp, &parsed);
      EXPECT_EQ(parsed.tm_year, sent.tm_year - c.yearsBack) << input;
      EXPECT_EQ(parsed.tm_mon, sent.tm_mon) << input;
      EXPECT_EQ(parsed.tm_mday, sent.tm_mday) << input;
   }
}

TEST(SyslogMessageTest, ClientsReceiveTheRecordWithItsStructuredData)
{
   Parsed p("<34>1 2003-10-11T22:14:15Z host7 su 77 ID47 [a b=\"c\"] text");
   ASSERT_TRUE(p.parsed);
   p.message.setId(42);
   p.message.setWideText(L"text");
   OVCPMessage msg;
   p.message.fillMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_RECORDS), 1u);
   EXPECT_EQ(msg.getFieldAsUInt64(VID_LIST_BASE), 42u);
   EXPECT_EQ(msg.getFieldAsUInt64(VID_LIST_BASE + 1), 1065910455u);
   EXPECT_EQ(msg.getFieldAsUInt16(VID_LIST_BASE + 2), 4);
   EXPECT_EQ(msg.getFieldAsUInt16(VID_LIST_BASE + 3), 2);
   auto text = [&msg](uint32_t id)
   {
      wchar_t *value = msg.getFieldAsString(id);
      std::wstring result = (value != nullptr) ? value : L"<none>";
      MemFree(value);
      return result;
   };
   EXPECT_EQ(text(VID_LIST_BASE + 5), L"host7");
   EXPECT_EQ(text(VID_LIST_BASE + 6), L"su");
   EXPECT_EQ(text(VID_LIST_BASE + 7), L"text");
   EXPECT_EQ(text(VID_LIST_BASE + 8), L"77");
   EXPECT_EQ(text(VID_LIST_BASE + 9), L"ID47");
   EXPECT_EQ(text(VID_LIST_BASE + 10), L"{\"a\":{\"b\":\"c\"}}");
}
