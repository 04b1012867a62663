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

// Depth-first in document order; nothing under "data" is an error of the
// reply, and an rpc-error's own children are not searched.
static void CollectErrors(const pugi::xml_node &element, ObjectArray<NETCONF_Error> &errors)
{
   for (const pugi::xml_node &child : element.children())
   {
      if (child.type() != pugi::node_element)
         continue;
      const char *name = NETCONF_LocalName(child);
      if (!strcmp(name, "rpc-error"))
         errors.add(new NETCONF_Error(child));
      else if (strcmp(name, "data"))
         CollectErrors(child, errors);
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
