// Replies: ok, success and errors told apart, every field of an error read, data and values only
// once parsed, and errors found in deeply nested replies in document order.
#include <ovnetconf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Parses replies into NETCONF_Response and checks what its getters then report. Parse passes a
// literal with its length; the tests look at the classification of a reply, the fields of one
// error, data and XPath values, and errors far down in the tree. The getters depend on the last
// parse, so a response is also queried before any parse and after a failed one.
static bool Parse(NETCONF_Response &response, const char *xml)
{
   return response.parse(xml, strlen(xml));
}

TEST(NetconfResponse, ClassifiesReplies)
{
   // ok and success are separate. ok tells whether an ok element is present; success needs a
   // parsed reply whose errors are all warnings. A lone warning is therefore a success without ok,
   // while an ok beside a real error is ok without success. A missing severity or "Warning" with a
   // capital counts as an error. A message ID that is absent or not a number reads as 0.
   struct Case
   {
      const char *reply;
      bool parsed;
      bool ok;
      bool success;
      uint32_t messageId;
      int errors;
      // For each error the message is taken, or else the tag, joined by "; ". The empty third
      // error adds nothing, so three errors give "bad; in-use". An rpc-error inside data is
      // payload and does not count, nor does one nested in another rpc-error.
      const wchar_t *errorText;
   } cases[] = {
      {R"(<rpc-reply message-id="101" xmlns="urn:ietf:params:xml:ns:netconf:base:1.0"><ok/></rpc-reply>)", true, true, true, 101,
       0, L""},
      {R"(<nc:rpc-reply message-id="7" xmlns:nc="urn:ietf:params:xml:ns:netconf:base:1.0"><nc:ok/></nc:rpc-reply>)", true, true,
       true, 7, 0, L""},
      {"<rpc-reply><rpc-error><error-severity>warning</error-severity><error-message>careful</error-message></rpc-error>"
       "</rpc-reply>",
       true, false, true, 0, 1, L"careful"},
      {R"(<rpc-reply message-id="x"><rpc-error><error-severity>error</error-severity><error-message>bad</error-message>)"
       "</rpc-error><rpc-error><error-tag>in-use</error-tag></rpc-error><rpc-error/><ok/></rpc-reply>",
       true, true, false, 0, 3, L"bad; in-use"},
      {"<rpc-reply><data><rpc-error><error-message>payload</error-message></rpc-error></data>"
       "<wrap><rpc-error><error-tag>nested</error-tag><rpc-error><error-tag>inner</error-tag></rpc-error></rpc-error></wrap>"
       "</rpc-reply>",
       true, false, false, 0, 1, L"nested"},
      {"<rpc-reply><rpc-error><error-severity>Warning</error-severity></rpc-error></rpc-reply>", true, false, false, 0, 1, L""},
      {"<hello/>", false, false, false, 0, 0, L""},
      {"<rpc-reply><ok/>", false, false, false, 0, 0, L""},
   };
   for (const Case &c : cases)
   {
      NETCONF_Response response;
      // Must come first, as the checks below read what this parse stored.
      EXPECT_EQ(Parse(response, c.reply), c.parsed) << c.reply;
      EXPECT_EQ(response.isOk(), c.ok) << c.reply;
      EXPECT_EQ(response.isSuccess(), c.success) << c.reply;
      EXPECT_EQ(response.getMessageId(), c.messageId) << c.reply;
      EXPECT_EQ(response.getErrors().size(), c.errors) << c.reply;
      EXPECT_STREQ(response.getErrorText().cstr(), c.errorText) << c.reply;
   }
}

TEST(NetconfResponse, ReadsEveryFieldOfAnError)
{
   NETCONF_Response response;
   // The path keeps its prefixes as sent, and the xml:lang attribute does not disturb reading the
   // message.
   ASSERT_TRUE(Parse(response, "<rpc-reply><rpc-error><error-type>application</error-type><error-tag>invalid-value</error-tag>"
                               "<error-severity>error</error-severity><error-app-tag>too-big</error-app-tag>"
                               "<error-path>/t:top/t:mtu</error-path><error-message xml:lang=\"en\">MTU \xC3\xA9</error-message>"
                               "</rpc-error></rpc-reply>"));
   ASSERT_EQ(response.getErrors().size(), 1);
   const NETCONF_Error *error = response.getErrors().get(0);
   EXPECT_STREQ(error->errorType.cstr(), L"application");
   EXPECT_STREQ(error->errorTag.cstr(), L"invalid-value");
   EXPECT_STREQ(error->errorSeverity.cstr(), L"error");
   EXPECT_STREQ(error->errorAppTag.cstr(), L"too-big");
   EXPECT_STREQ(error->errorPath.cstr(), L"/t:top/t:mtu");
   EXPECT_STREQ(error->errorMessage.cstr(), L"MTU \u00e9");
}

TEST(NetconfResponse, GivesDataAndValuesOnlyOnceParsed)
{
   NETCONF_Response response;
   EXPECT_FALSE(response.getData());
   // The literal 'x' has a value whatever the document holds, so an empty result shows that an
   // unparsed response does not give out XPath values at all.
   EXPECT_TRUE(response.getValueByXPath("'x'").isEmpty());

   ASSERT_TRUE(Parse(response, R"(<rpc-reply message-id="3" xmlns="urn:ietf:params:xml:ns:netconf:base:1.0">)"
                               "<data><system><hostname>r\xC3\xA9</hostname></system></data></rpc-reply>"));
   EXPECT_STREQ(response.getData().first_child().name(), "system");
   EXPECT_STREQ(response.getValueByXPath("//*[local-name()='hostname']").cstr(), L"r\u00e9");
   // The number is converted to text, and the star counts only the children of data: the one
   // system element.
   EXPECT_STREQ(NETCONF_GetValueByXPath(response.getData(), "count(*)").cstr(), L"1");
   EXPECT_TRUE(response.getValueByXPath("//missing").isEmpty());
   // An invalid expression gives an empty string just as a missing node does; no exception reaches
   // the caller.
   EXPECT_TRUE(response.getValueByXPath("//[").isEmpty());

   // A failed parse also discards the earlier reply: the data is gone and the message ID falls
   // from 3 to 0.
   EXPECT_FALSE(Parse(response, "not xml"));
   EXPECT_FALSE(response.getData());
   EXPECT_EQ(response.getMessageId(), 0u);
   EXPECT_TRUE(response.getValueByXPath("'x'").isEmpty());
}

TEST(NetconfResponse, FindsErrorsInDeeplyNestedRepliesInDocumentOrder)
{
   // A search that called itself once per level could exhaust the stack at this depth.
   const int depth = 100000;
   std::string reply = "<rpc-reply>";
   for (int i = 0; i < depth; i++)
      reply += "<n>";
   reply += "<rpc-error><error-tag>deepest</error-tag></rpc-error>";
   for (int i = 0; i < depth; i++)
      reply += "</n>";
   reply += "<rpc-error><error-tag>last</error-tag></rpc-error></rpc-reply>";

   NETCONF_Response response;
   ASSERT_TRUE(Parse(response, reply.c_str()));
   // The nested error comes first because its element starts earlier in the text, although it lies
   // far deeper.
   EXPECT_STREQ(response.getErrorText().cstr(), L"deepest; last");
}
