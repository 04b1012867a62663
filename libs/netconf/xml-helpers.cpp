// Element lookups by local name whatever the peer's prefix, XPath values, and documents parsed
// down to their expected root, with each refusal logged at level 6.
#include "netconf-internal.h"
#include <ovlog.h>

#include <cstring>

// Finds elements by the name after the colon, so "nc:hello" and "hello" are the same to callers.
// NETCONF_ParseDocument loads a buffer and looks up the expected root through
// NETCONF_FindChildByLocalName, while NETCONF_GetValueByXPath evaluates an expression on a given
// node. Failures come back as an empty node or string.
const char *NETCONF_LocalName(const pugi::xml_node &node)
{
   const char *name = node.name();
   const char *colon = strchr(name, ':');
   return (colon != nullptr) ? colon + 1 : name;
}

pugi::xml_node NETCONF_FindChildByLocalName(const pugi::xml_node &node, const char *name)
{
   for (const pugi::xml_node &child : node.children())
      if (child.type() == pugi::node_element && !strcmp(NETCONF_LocalName(child), name))
         return child;
   return pugi::xml_node();
}

String NETCONF_GetValueByXPath(const pugi::xml_node &node, const char *xpath)
{
   try
   {
      // Compiling a malformed expression throws here, before the node is touched.
      pugi::xpath_query query(xpath);
      std::string value = query.evaluate_string(node);
      return value.empty() ? String() : String(value.c_str(), value.size());
   }
   catch (const pugi::xpath_exception &e)
   {
      ovlog_debug_tag(L"netconf", 6, L"NETCONF_GetValueByXPath: invalid XPath expression \"%hs\" (%hs)", xpath, e.result().description());
      return String();
   }
}

pugi::xml_node NETCONF_ParseDocument(pugi::xml_document &doc, const char *data, size_t size, const char *rootName,
                                     const wchar_t *caller)
{
   pugi::xml_parse_result result = doc.load_buffer(data, size);
   if (!result)
   {
      ovlog_debug_tag(L"netconf", 6, L"%ls: XML parsing error (%hs)", caller, result.description());
      return pugi::xml_node();
   }
   // The document node is the parent of the root element. The returned node points into doc, so
   // doc must outlive it.
   pugi::xml_node root = NETCONF_FindChildByLocalName(doc, rootName);
   if (!root)
      ovlog_debug_tag(L"netconf", 6, L"%ls: %hs element not found", caller, rootName);
   return root;
}
