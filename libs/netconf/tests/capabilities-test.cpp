// Capability sets: URIs kept once in order, base versions matched with or without parameters,
// parameters and modules read exactly, hellos parsed or refused, and our hello's offer.
#include <ovnetconf.h>
#include "xml-text.h"

#include <gtest/gtest.h>

#include <string>

// Exercises the capability set from filling it to exchanging it in a hello. Most tests build a set
// through SetOf, which adds URIs one by one, and then query it for base versions, parameters or
// modules. The hello tests go both ways: parseHelloMessage replaces a set's contents from XML, and
// NETCONF_BuildHelloMessage writes a set into a document, which is compared as raw text. Where a
// test reuses a set or a document, the leftovers of the earlier step are part of what it checks.
static const wchar_t BASE_1_0[] = L"urn:ietf:params:netconf:base:1.0";
static const wchar_t BASE_1_1[] = L"urn:ietf:params:netconf:base:1.1";
static const wchar_t YANG_URI[] = L"urn:example:yang";

static NETCONF_CapabilitySet SetOf(std::initializer_list<const wchar_t *> uris)
{
   NETCONF_CapabilitySet set;
   for (const wchar_t *uri : uris)
      set.add(uri);
   return set;
}

TEST(NetconfCapabilitySet, KeepsFirstOccurrenceInOrderCaseSensitively)
{
   // Six additions leave four entries. The second urn:b and the UTF-8 urn:a repeat existing ones,
   // so both ways of adding share one duplicate check, while URN:A differs by case and stays.
   NETCONF_CapabilitySet set = SetOf({L"urn:b", L"urn:a", L"urn:b", L"URN:A"});
   set.addFromUTF8String("urn:a");
   set.addFromUTF8String("urn:\xC3\xA9");
   ASSERT_EQ(set.size(), 4);
   EXPECT_STREQ(set.get(0), L"urn:b");
   EXPECT_STREQ(set.get(1), L"urn:a");
   EXPECT_STREQ(set.get(2), L"URN:A");
   EXPECT_STREQ(set.get(3), L"urn:\u00e9");
}

TEST(NetconfCapabilitySet, MatchesBaseUrisWithOrWithoutParameters)
{
   // A base URI matches when the capability ends there or goes on with a question mark. Thus
   // base:1.1?a=b&c=d counts as 1.1, but base:1.11 does not, although it starts with the same
   // characters. Without a match for 1.1 the version falls back to 1.0, even if no valid base was
   // offered, as with "base:1.".
   struct Case
   {
      const wchar_t *capability;
      bool containsBase11;
      NetconfVersion version;
   } cases[] = {
      {L"urn:ietf:params:netconf:base:1.1", true, NETCONF_VERSION_1_1},
      {L"urn:ietf:params:netconf:base:1.1?a=b&c=d", true, NETCONF_VERSION_1_1},
      {L"urn:ietf:params:netconf:base:1.11", false, NETCONF_VERSION_1_0},
      {L"urn:ietf:params:netconf:base:1.", false, NETCONF_VERSION_1_0},
      {L"urn:ietf:params:netconf:base:1.0", false, NETCONF_VERSION_1_0},
   };
   for (const Case &c : cases)
   {
      NETCONF_CapabilitySet set = SetOf({c.capability});
      EXPECT_EQ(set.containsBase(BASE_1_1), c.containsBase11) << c.capability;
      EXPECT_EQ(set.getProtocolVersion(), c.version) << c.capability;
   }
}

TEST(NetconfCapabilitySet, ReadsParametersOfTheFirstMatchingCapabilityOnly)
{
   // The first entry begins with the text of YANG_URI yet belongs to another URI, so a plain
   // prefix test would wrongly read module=x from it.
   NETCONF_CapabilitySet set = SetOf({L"urn:example:yang-other?module=x", L"urn:example:yang?module=&module=5&revision=2024-01-01",
                                      L"urn:example:yang?mod=6&deviations=d"});
   struct Case
   {
      const wchar_t *uri;
      const wchar_t *name;
      const wchar_t *value;
   } cases[] = {
      {YANG_URI, L"module", L"5"},          // a pair with an empty value is passed over
      {YANG_URI, L"revision", L"2024-01-01"},
      {YANG_URI, L"mod", L""},              // only the first matching capability counts
      {YANG_URI, L"modul", L""},
      {L"urn:example:yang-other", L"module", L"x"},
      {L"urn:example", L"module", L""},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(set.getParameter(c.uri, c.name).cstr(), c.value) << c.uri << L" " << c.name;
}

TEST(NetconfCapabilitySet, FindsModuleByExactPair)
{
   // Only urn:b and urn:c name ietf-interfaces exactly, and urn:b wins by coming first, although
   // its module parameter is the second one. A longer value such as ietf-interfaces-ext must not
   // satisfy the shorter name, nor "ietf" match either.
   NETCONF_CapabilitySet set = SetOf({L"urn:a?module=ietf-interfaces-ext", L"urn:b?revision=1&module=ietf-interfaces",
                                      L"urn:c?module=ietf-interfaces", L"urn:d"});
   EXPECT_STREQ(set.findModule(L"ietf-interfaces").cstr(), L"urn:b?revision=1&module=ietf-interfaces");
   EXPECT_STREQ(set.findModule(L"ietf-interfaces-ext").cstr(), L"urn:a?module=ietf-interfaces-ext");
   EXPECT_STREQ(set.findModule(L"ietf").cstr(), L"");
}

// The server hello of RFC 6242, URIs indented on lines of their own.
static const char RFC_SERVER_HELLO[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<hello xmlns="urn:ietf:params:xml:ns:netconf:base:1.0">
  <capabilities>
    <capability>
      urn:ietf:params:netconf:base:1.1
    </capability>
    <capability>
      urn:ietf:params:ns:netconf:capability:startup:1.0
    </capability>
  </capabilities>
  <session-id>4</session-id>
</hello>)";

TEST(NetconfCapabilitySet, ParsesHelloMessages)
{
   // The old entry and the 99 must both be gone after a successful parse: the set is replaced, not
   // extended, and the session ID is overwritten.
   NETCONF_CapabilitySet set = SetOf({L"urn:old"});
   uint32_t sessionId = 99;
   ASSERT_TRUE(set.parseHelloMessage(RFC_SERVER_HELLO, strlen(RFC_SERVER_HELLO), &sessionId));
   EXPECT_EQ(sessionId, 4u);
   ASSERT_EQ(set.size(), 2);
   // Equality with the bare URI shows that the line breaks and indentation around it were trimmed.
   EXPECT_STREQ(set.get(0), BASE_1_1);
   EXPECT_STREQ(set.get(1), L"urn:ietf:params:ns:netconf:capability:startup:1.0");
   EXPECT_EQ(set.getProtocolVersion(), NETCONF_VERSION_1_1);

   // With no session-id element the output becomes 0 instead of keeping the 4 read before. The
   // empty capability and the nc:other element add nothing, and the repeated urn:x is kept once.
   const char prefixed[] = "<nc:hello xmlns:nc=\"urn:ietf:params:xml:ns:netconf:base:1.0\"><nc:capabilities>"
                           "<nc:capability>urn:x</nc:capability><nc:capability/><nc:other>urn:y</nc:other>"
                           "<nc:capability>urn:x</nc:capability></nc:capabilities></nc:hello>";
   ASSERT_TRUE(set.parseHelloMessage(prefixed, strlen(prefixed), &sessionId));
   EXPECT_EQ(sessionId, 0u);
   ASSERT_EQ(set.size(), 1);
   EXPECT_STREQ(set.get(0), L"urn:x");
}

TEST(NetconfCapabilitySet, RefusesWhatIsNoHelloAndKeepsTheSet)
{
   // One input for each way to fail: XML cut short, a different root element, and a hello without
   // capabilities.
   const char *inputs[] = {
      "<hello><capabilities>",
      "<rpc-reply><capabilities/></rpc-reply>",
      "<hello><session-id>1</session-id></hello>",
   };
   for (const char *input : inputs)
   {
      NETCONF_CapabilitySet set = SetOf({L"urn:kept"});
      uint32_t sessionId = 7;
      EXPECT_FALSE(set.parseHelloMessage(input, strlen(input), &sessionId)) << input;
      ASSERT_EQ(set.size(), 1) << input;
      EXPECT_STREQ(set.get(0), L"urn:kept");
   }
}

TEST(NetconfHello, OffersBothBaseVersionsOnceThenTheOtherCapabilities)
{
   static const std::string prefix = R"(<hello xmlns="urn:ietf:params:xml:ns:netconf:base:1.0"><capabilities>)"
                                     "<capability>urn:ietf:params:netconf:base:1.0</capability>"
                                     "<capability>urn:ietf:params:netconf:base:1.1</capability>";
   pugi::xml_document doc;
   // The builder has to empty the document first, or this element would show up in the output. The
   // second build below relies on the same, as it reuses the document.
   doc.append_child("stale");
   NETCONF_BuildHelloMessage(doc, nullptr);
   EXPECT_EQ(XmlText(doc), prefix + "</capabilities></hello>");

   // Both plain base URIs are left out of the copied part because the fixed start already offers
   // them, 1.0 before 1.1 whatever the set's order. The entry with ?x=1 is a different string, so
   // it is written too.
   NETCONF_CapabilitySet set = SetOf({BASE_1_1, L"urn:a?module=\u00e9", BASE_1_0, L"urn:ietf:params:netconf:base:1.1?x=1"});
   NETCONF_BuildHelloMessage(doc, &set);
   EXPECT_EQ(XmlText(doc), prefix + "<capability>urn:a?module=\xC3\xA9</capability>"
                                      "<capability>urn:ietf:params:netconf:base:1.1?x=1</capability></capabilities></hello>");
}
