// Request documents: one operation per document with its datastore, filter and options, fragments
// that do not parse refused, and documents encoded with their declaration in either framing.
#include <ovnetconf.h>
#include "xml-text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Builds request documents through the NETCONF_Build functions and compares them, as raw text,
// with an envelope that Rpc puts around the expected content. The table holds a builder call, its
// result and the XML for each operation; one loop runs them all. A last test encodes a document in
// both framings and decodes the chunked form again. Since text is compared, the order of
// attributes and elements matters, and content passed to Rpc must already be escaped.
static std::string Rpc(const char *id, const std::string &content)
{
   return std::string("<rpc message-id=\"") + id + R"(" xmlns="urn:ietf:params:xml:ns:netconf:base:1.0">)" + content + "</rpc>";
}

// One row of the table: what to build, what the builder returns and what the document then holds.
struct RequestCase
{
   const char *name;
   // Takes the document by reference, as the loop prepares it beforehand and inspects it
   // afterwards.
   std::function<bool(pugi::xml_document &)> build;
   bool result;
   // Empty means that the document is not compared, which is used where a fragment fails to parse.
   std::string xml;
};

// Gives builders that return nothing the same shape as the others, so they fit the table with a
// fixed result of true.
static bool Built(std::function<void(pugi::xml_document &)> build, pugi::xml_document &doc)
{
   build(doc);
   return true;
}

TEST(NetconfRequests, BuildOneRequestPerDocument)
{
   // Lies outside the known datastores and is expected to be written as running. It is static so
   // that the lambdas can use it without a capture.
   static const auto datastore7 = static_cast<NetconfDatastore>(7);
   // Filter type none ignores the filter text, so "<x/>" leaves no trace. A null XPath still gives
   // a select attribute, an empty one, and special characters in the expression are escaped: < and
   // & become entities, while > and the single quotes stay. An unknown filter type is treated as
   // subtree, where empty text is accepted and gives an empty filter element. A subtree fragment
   // may have several top elements.
   const RequestCase cases[] = {
      {"get without filter", [](auto &d) { return NETCONF_BuildGetRequest(d, 1, NETCONF_FILTER_NONE, "<x/>"); }, true,
       Rpc("1", "<get/>")},
      {"get with XPath filter and no text", [](auto &d) { return NETCONF_BuildGetRequest(d, 2, NETCONF_FILTER_XPATH, nullptr); },
       true, Rpc("2", R"(<get><filter type="xpath" select=""/></get>)")},
      {"get with XPath filter", [](auto &d) { return NETCONF_BuildGetRequest(d, 3, NETCONF_FILTER_XPATH, "/a[b='<&>']"); },
       true, Rpc("3", R"(<get><filter type="xpath" select="/a[b='&lt;&amp;>']"/></get>)")},
      {"get with subtree filter of two elements",
       [](auto &d) { return NETCONF_BuildGetRequest(d, 4, NETCONF_FILTER_SUBTREE, "<a><b/></a><c/>"); }, true,
       Rpc("4", R"(<get><filter type="subtree"><a><b/></a><c/></filter></get>)")},
      {"unknown filter type is subtree",
       [](auto &d) { return NETCONF_BuildGetRequest(d, 5, static_cast<NetconfFilterType>(9), ""); }, true,
       Rpc("5", R"(<get><filter type="subtree"/></get>)")},
      {"subtree filter that does not parse",
       [](auto &d) { return NETCONF_BuildGetRequest(d, 6, NETCONF_FILTER_SUBTREE, "<a>"); }, false, ""},
      {"get-config of an unknown datastore",
       [](auto &d) { return NETCONF_BuildGetConfigRequest(d, 7, datastore7, NETCONF_FILTER_NONE, nullptr); }, true,
       Rpc("7", "<get-config><source><running/></source></get-config>")},
      {"get-config with filter",
       [](auto &d) { return NETCONF_BuildGetConfigRequest(d, 8, NETCONF_DATASTORE_CANDIDATE, NETCONF_FILTER_SUBTREE, "<i/>"); },
       true, Rpc("8", R"(<get-config><source><candidate/></source><filter type="subtree"><i/></filter></get-config>)")},
      {"edit-config without options",
       [](auto &d) {
          // Unset options leave no element behind, so the server's own defaults apply.
          return NETCONF_BuildEditConfigRequest(d, 9, NETCONF_DATASTORE_RUNNING, "<top/>", NETCONF_DEFAULT_OPERATION_UNSET,
                                                NETCONF_TEST_OPTION_UNSET, NETCONF_ERROR_OPTION_UNSET);
       },
       true, Rpc("9", "<edit-config><target><running/></target><config><top/></config></edit-config>")},
      {"edit-config with every option",
       [](auto &d) {
          // The options are written between target and config, in the order default-operation,
          // test-option, error-option.
          return NETCONF_BuildEditConfigRequest(d, 10, NETCONF_DATASTORE_STARTUP, "<a/><b/>", NETCONF_DEFAULT_OPERATION_NONE,
                                                NETCONF_TEST_OPTION_TEST_ONLY, NETCONF_ERROR_OPTION_ROLLBACK_ON_ERROR);
       },
       true,
       Rpc("10", "<edit-config><target><startup/></target><default-operation>none</default-operation>"
                 "<test-option>test-only</test-option><error-option>rollback-on-error</error-option>"
                 "<config><a/><b/></config></edit-config>")},
      {"edit-config with options out of range and no configuration",
       [](auto &d) {
          // Values outside an enumeration are left out like unset ones, and only stop-on-error
          // remains. The empty configuration makes the call return false, yet the document is
          // complete with an empty config element. A caller must therefore go by the result and
          // not by the document.
          return NETCONF_BuildEditConfigRequest(d, 11, NETCONF_DATASTORE_CANDIDATE, "", static_cast<NetconfDefaultOperation>(4),
                                                static_cast<NetconfTestOption>(-1), NETCONF_ERROR_OPTION_STOP_ON_ERROR);
       },
       false,
       Rpc("11", "<edit-config><target><candidate/></target><error-option>stop-on-error</error-option>"
                 "<config/></edit-config>")},
      {"edit-config of a configuration that does not parse",
       [](auto &d) {
          // The mismatched tags make the call return false. Only the result is checked here.
          return NETCONF_BuildEditConfigRequest(d, 12, NETCONF_DATASTORE_RUNNING, "<a></b>", NETCONF_DEFAULT_OPERATION_MERGE,
                                                NETCONF_TEST_OPTION_SET, NETCONF_ERROR_OPTION_UNSET);
       },
       false, ""},
      {"lock", [](auto &d) { return Built([](auto &d) { NETCONF_BuildLockRequest(d, 13, NETCONF_DATASTORE_CANDIDATE); }, d); },
       true, Rpc("13", "<lock><target><candidate/></target></lock>")},
      {"unlock", [](auto &d) { return Built([](auto &d) { NETCONF_BuildUnlockRequest(d, 14, NETCONF_DATASTORE_RUNNING); }, d); },
       true, Rpc("14", "<unlock><target><running/></target></unlock>")},
      {"commit", [](auto &d) { return Built([](auto &d) { NETCONF_BuildCommitRequest(d, 15); }, d); }, true,
       Rpc("15", "<commit/>")},
      {"validate", [](auto &d) { return Built([](auto &d) { NETCONF_BuildValidateRequest(d, 16, NETCONF_DATASTORE_STARTUP); }, d); },
       true, Rpc("16", "<validate><source><startup/></source></validate>")},
      {"discard-changes", [](auto &d) { return Built([](auto &d) { NETCONF_BuildDiscardChangesRequest(d, 17); }, d); }, true,
       Rpc("17", "<discard-changes/>")},
      {"close-session", [](auto &d) { return Built([](auto &d) { NETCONF_BuildCloseSessionRequest(d, 4294967295u); }, d); }, true,
       Rpc("4294967295", "<close-session/>")},
      {"raw operation", [](auto &d) { return NETCONF_BuildRpcRequest(d, 18, "<get-schema><identifier>m</identifier></get-schema>"); },
       true, Rpc("18", "<get-schema><identifier>m</identifier></get-schema>")},
      {"raw operation missing", [](auto &d) { return NETCONF_BuildRpcRequest(d, 19, nullptr); }, false,
       R"(<rpc message-id="19" xmlns="urn:ietf:params:xml:ns:netconf:base:1.0"/>)"},
   };
   for (const RequestCase &c : cases)
   {
      pugi::xml_document doc;
      // Fills the document with another request first. A builder that appended without clearing
      // would leave message 99 in front of its own.
      NETCONF_BuildCommitRequest(doc, 99);
      // The build has to run before the text is compared below, as it fills doc.
      EXPECT_EQ(c.build(doc), c.result) << c.name;
      if (!c.xml.empty())
      {
         EXPECT_EQ(XmlText(doc), c.xml) << c.name;
      }
   }
}

TEST(NetconfRequests, EncodesDocumentsWithDeclarationInEitherFraming)
{
   // The encoded form starts with the XML declaration, which XmlText leaves out, so it is added to
   // the expected text here.
   static const std::string body = R"(<?xml version="1.0" encoding="UTF-8"?>)" + Rpc("5", "<commit/>");
   pugi::xml_document doc;
   NETCONF_BuildCommitRequest(doc, 5);

   ByteStream out;
   NETCONF_EncodeMessage(doc, NETCONF_VERSION_1_0, out);
   // The length is passed along because the stream is raw bytes, not a terminated string.
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.buffer()), out.size()), body + "]]>]]>");

   ByteStream chunked;
   NETCONF_EncodeMessage(doc, NETCONF_VERSION_1_1, chunked);
   // The document goes out as a single chunk whose length counts bytes, declaration included: 38
   // for the declaration and 83 for the request give "#121".
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(chunked.buffer()), chunked.size()),
             "\n#" + std::to_string(body.size()) + "\n" + body + "\n##\n");

   // Feeding the result back checks that encoder and decoder agree on the framing; the limit of
   // 1024 leaves room for the 121 bytes.
   NETCONF_MessageDecoder decoder(NETCONF_VERSION_1_1, 1024);
   decoder.feed(chunked.buffer(), chunked.size());
   uint64_t size;
   char *message = decoder.readMessage(&size);
   // Stops here on null, since the string built next needs a valid pointer.
   ASSERT_NE(message, nullptr);
   EXPECT_EQ(std::string(message, size), body);
   free(message);
}
