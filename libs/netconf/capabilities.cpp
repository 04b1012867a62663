// Capability sets: base versions matched with or without parameters, parameters and modules
// read from the URIs, the peer's hello parsed and our own hello built.
#include "netconf-internal.h"
#include <ovlog.h>
#include <ovunicode.h>

#include <cstring>
#include <cwchar>

// Holds capability URIs as a string list and answers queries by scanning it from the front, so the
// first match wins. A peer's hello refills the list through add, which drops repeats; the base,
// parameter and module lookups then read it without changing it, and the protocol version follows
// from the base lookup. Two static helpers split the URIs for those lookups. In the other
// direction, a hello document is built from fixed base versions and whatever else a set holds.
static const wchar_t BASE_1_1[] = L"urn:ietf:params:netconf:base:1.1";

// The parameters of a capability that is the URI followed by '?'; null otherwise.
static const wchar_t *ParametersOf(const wchar_t *capability, const wchar_t *uri)
{
   size_t length = wcslen(uri);
   // After an equal prefix this index is at worst the string's NUL. Requiring '?' there keeps a
   // URI ending in "1.1" from matching one ending in "1.10".
   if (wcsncmp(capability, uri, length) || capability[length] != L'?')
      return nullptr;
   return capability + length + 1;
}

// Calls match(pair, length) for each '&'-separated pair until it returns true.
template <typename Match> static bool AnyParameterPair(const wchar_t *parameters, Match match)
{
   for (const wchar_t *pair = parameters;;)
   {
      // The pair is not NUL-terminated at its end, so match must stay within length. Empty
      // parameters or two '&' in a row give a pair of length 0.
      const wchar_t *end = wcschr(pair, L'&');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - pair) : wcslen(pair);
      if (match(pair, length))
         return true;
      if (end == nullptr)
         return false;
      pair = end + 1;
   }
}

void NETCONF_CapabilitySet::add(const wchar_t *uri)
{
   // This add hides the inherited one, so the base call is qualified; an unqualified call would
   // recurse.
   if (!contains(uri))
      StringList::add(uri);
}

void NETCONF_CapabilitySet::addFromUTF8String(const char *uri)
{
   add(String(uri));
}

bool NETCONF_CapabilitySet::containsBase(const wchar_t *uri) const
{
   for (const wchar_t *capability : *this)
      if (!wcscmp(capability, uri) || ParametersOf(capability, uri) != nullptr)
         return true;
   return false;
}

String NETCONF_CapabilitySet::getParameter(const wchar_t *uri, const wchar_t *name) const
{
   for (const wchar_t *capability : *this)
   {
      const wchar_t *parameters = ParametersOf(capability, uri);
      if (parameters == nullptr)
         continue;
      size_t nameLength = wcslen(name);
      String value;
      AnyParameterPair(parameters, [&](const wchar_t *pair, size_t length) {
         // The length test also rejects empty values: for name "x", the pair "x=" has length 2 and
         // is skipped, while "x=5" has length 3 and yields "5".
         if (length <= nameLength + 1 || wcsncmp(pair, name, nameLength) || pair[nameLength] != L'=')
            return false;
         value = String(pair + nameLength + 1, length - nameLength - 1);
         return true;
      });
      // Returns even with no value found: later capabilities with the same URI are not searched.
      return value;
   }
   return String();
}

String NETCONF_CapabilitySet::findModule(const wchar_t *module) const
{
   size_t moduleLength = wcslen(module);
   for (const wchar_t *capability : *this)
   {
      const wchar_t *parameters = wcschr(capability, L'?');
      if (parameters == nullptr)
         continue;
      bool found = AnyParameterPair(parameters + 1, [&](const wchar_t *pair, size_t length) {
         // The exact length rules out longer names that share a prefix: "ietf-interfaces" has 15
         // characters, so its pair must have 22.
         return length == moduleLength + 7 && !wcsncmp(pair, L"module=", 7) && !wcsncmp(pair + 7, module, moduleLength);
      });
      if (found)
         return String(capability);
   }
   return String();
}

NetconfVersion NETCONF_CapabilitySet::getProtocolVersion() const
{
   // A set without 1.1 gives 1.0, even when it is empty or names no base version at all.
   return containsBase(BASE_1_1) ? NETCONF_VERSION_1_1 : NETCONF_VERSION_1_0;
}

bool NETCONF_CapabilitySet::parseHelloMessage(const char *data, size_t size, uint32_t *sessionId)
{
   pugi::xml_document doc;
   pugi::xml_node hello = NETCONF_ParseDocument(doc, data, size, "hello", L"NETCONF_CapabilitySet::parseHelloMessage");
   if (!hello)
      return false;
   pugi::xml_node capabilities = NETCONF_FindChildByLocalName(hello, "capabilities");
   // Both failure returns come before the clear, and neither writes *sessionId, so a caller must
   // check the result before using it.
   if (!capabilities)
   {
      ovlog_debug_tag(L"netconf", 6, L"NETCONF_CapabilitySet::parseHelloMessage: capabilities element not found");
      return false;
   }

   // Peers that indent their hello put line breaks around each URI; they
   // are not part of it.
   clear();
   for (const pugi::xml_node &capability : capabilities.children())
   {
      // The type test matters because a processing instruction can carry the same name as an
      // element.
      if (capability.type() != pugi::node_element || strcmp(NETCONF_LocalName(capability), "capability"))
         continue;
      String uri = String(capability.child_value()).trimmed();
      if (!uri.isEmpty())
         add(uri);
   }

   // A missing session-id gives a null node, which pugixml reads as 0 without a special case.
   if (sessionId != nullptr)
      *sessionId = NETCONF_FindChildByLocalName(hello, "session-id").text().as_uint();
   return true;
}

void NETCONF_BuildHelloMessage(pugi::xml_document &doc, const NETCONF_CapabilitySet *caps)
{
   static const char *const baseCapabilities[] = {"urn:ietf:params:netconf:base:1.0", "urn:ietf:params:netconf:base:1.1"};

   doc.reset();
   pugi::xml_node hello = doc.append_child("hello");
   hello.append_attribute("xmlns") = "urn:ietf:params:xml:ns:netconf:base:1.0";
   pugi::xml_node capabilities = hello.append_child("capabilities");
   for (const char *uri : baseCapabilities)
      capabilities.append_child("capability").text() = uri;
   if (caps == nullptr)
      return;

   for (const wchar_t *uri : *caps)
   {
      // These are already written above. Only exact matches are skipped, so a base URI with
      // parameters is still sent; keep this test in step with baseCapabilities.
      if (!wcscmp(uri, L"urn:ietf:params:netconf:base:1.0") || !wcscmp(uri, BASE_1_1))
         continue;
      char *utf8 = UTF8StringFromWideString(uri);
      capabilities.append_child("capability").text() = utf8;
      // Freed at once because pugixml has copied the text into the document.
      MemFree(utf8);
   }
}
