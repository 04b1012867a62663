// Replies: the message id, ok, and the rpc-errors found anywhere outside the data, whose
// severities tell success; the data element and values read from it by XPath.
#include "netconf-internal.h"
#include <ovlog.h>

#include <cstring>

static String ChildText(const pugi::xml_node &element, const char *name)
{
   return String(NETCONF_FindChildByLocalName(element, name).child_value());
}

NETCONF_Error::NETCONF_Error(const pugi::xml_node &rpcError)
   : errorType(ChildText(rpcError, "error-type")), errorTag(ChildText(rpcError, "error-tag")),
     errorSeverity(ChildText(rpcError, "error-severity")), errorAppTag(ChildText(rpcError, "error-app-tag")),
     errorPath(ChildText(rpcError, "error-path")), errorMessage(ChildText(rpcError, "error-message"))
{
}

// The node after this one in document order, leaving out everything below
// it; a null node once the walk is back at the top.
static pugi::xml_node NextOutside(pugi::xml_node node, const pugi::xml_node &top)
{
   while (node != top && !node.next_sibling())
      node = node.parent();
   return (node != top) ? node.next_sibling() : pugi::xml_node();
}

// Depth-first in document order; nothing under "data" is an error of the
// reply, and an rpc-error's own children are not searched. A device's reply
// may nest as deep as it likes, so the walk keeps no stack.
static void CollectErrors(const pugi::xml_node &reply, ObjectArray<NETCONF_Error> &errors)
{
   pugi::xml_node node = reply.first_child();
   while (node)
   {
      bool descend = false;
      if (node.type() == pugi::node_element)
      {
         const char *name = NETCONF_LocalName(node);
         if (!strcmp(name, "rpc-error"))
            errors.add(new NETCONF_Error(node));
         else
            descend = (strcmp(name, "data") != 0);
      }
      node = (descend && node.first_child()) ? node.first_child() : NextOutside(node, reply);
   }
}

NETCONF_Response::NETCONF_Response() : m_messageId(0), m_parsed(false), m_errors(0, 8, Ownership::True)
{
}

bool NETCONF_Response::parse(const char *data, size_t size)
{
   m_parsed = false;
   m_messageId = 0;
   m_errors.clear();
   m_reply = pugi::xml_node();

   pugi::xml_node reply = NETCONF_ParseDocument(m_document, data, size, "rpc-reply", L"NETCONF_Response::parse");
   if (!reply)
      return false;
   m_reply = reply;
   m_messageId = reply.attribute("message-id").as_uint();
   CollectErrors(reply, m_errors);
   m_parsed = true;
   return true;
}

bool NETCONF_Response::isOk() const
{
   return m_parsed && NETCONF_FindChildByLocalName(m_reply, "ok");
}

bool NETCONF_Response::isSuccess() const
{
   if (!m_parsed)
      return false;
   for (int i = 0; i < m_errors.size(); i++)
      if (!m_errors.get(i)->errorSeverity.equals(L"warning"))
         return false;
   return true;
}

String NETCONF_Response::getErrorText() const
{
   StringBuffer text;
   for (int i = 0; i < m_errors.size(); i++)
   {
      const NETCONF_Error *error = m_errors.get(i);
      const String &part = !error->errorMessage.isEmpty() ? error->errorMessage : error->errorTag;
      if (part.isEmpty())
         continue;
      if (!text.isEmpty())
         text.append(L"; ");
      text.append(part);
   }
   return text;
}

pugi::xml_node NETCONF_Response::getData() const
{
   return m_parsed ? NETCONF_FindChildByLocalName(m_reply, "data") : pugi::xml_node();
}

String NETCONF_Response::getValueByXPath(const char *xpath) const
{
   return m_parsed ? NETCONF_GetValueByXPath(m_document, xpath) : String();
}
