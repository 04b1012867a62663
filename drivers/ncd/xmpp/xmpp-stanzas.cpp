// What the XMPP account answers and passes on: version and ping queries
// (every other query refused as unavailable), chat messages to the chat
// bot's sink and presence subscriptions, which it accepts.
#include "xmpp-driver.h"

#include <ovversion.h>
#include <ovlog.h>

#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// Handles a session's incoming stanzas on the connection thread, in three callbacks that
// onConnected registers. They sort by stanza type, then reply on the same connection or call the
// sink. Each returns 1 on every path, since libstrophe removes a handler that returns 0. xmpp_send
// leaves the caller its reference, so replies are released after sending, and strings such as the
// sender's address still belong to the stanza.
const char *const STANZAS_NS = "urn:ietf:params:xml:ns:xmpp-stanzas";

xmpp_stanza_t *NewElement(xmpp_ctx_t *context, const char *name, const char *ns = nullptr)
{
   // The caller owns the new reference, which AddChild later gives up in favour of the parent.
   xmpp_stanza_t *element = xmpp_stanza_new(context);
   xmpp_stanza_set_name(element, name);
   if (ns != nullptr)
      xmpp_stanza_set_ns(element, ns);
   return element;
}

// Adds the child and gives up this side's reference to it.
void AddChild(xmpp_stanza_t *parent, xmpp_stanza_t *child)
{
   xmpp_stanza_add_child(parent, child);
   xmpp_stanza_release(child);
}

void AddTextElement(xmpp_ctx_t *context, xmpp_stanza_t *parent, const char *name, const char *text)
{
   xmpp_stanza_t *element = NewElement(context, name);
   // libstrophe keeps text in a node of its own, so one element with text takes two stanzas.
   xmpp_stanza_t *content = xmpp_stanza_new(context);
   xmpp_stanza_set_text(content, text);
   AddChild(element, content);
   AddChild(parent, element);
}

xmpp_stanza_t *FirstElement(xmpp_stanza_t *stanza)
{
   // Whitespace between tags appears as text nodes and is skipped. The result is borrowed from the
   // stanza, and null when it has no child element.
   xmpp_stanza_t *child = xmpp_stanza_get_children(stanza);
   while (child != nullptr && !xmpp_stanza_is_tag(child))
      child = xmpp_stanza_get_next(child);
   return child;
}

xmpp_stanza_t *ServiceUnavailable(xmpp_ctx_t *context)
{
   xmpp_stanza_t *error = NewElement(context, "error");
   // In XMPP this type tells the requester that trying again will not help.
   xmpp_stanza_set_type(error, "cancel");
   AddChild(error, NewElement(context, "service-unavailable", STANZAS_NS));
   return error;
}

} // namespace

int XmppDriver::iqHandler(xmpp_conn_t *connection, xmpp_stanza_t *stanza, void *userdata)
{
   auto driver = static_cast<XmppDriver *>(userdata);
   const char *type = xmpp_stanza_get_type(stanza);
   // Results and errors are themselves replies; answering them could keep two sides replying to
   // each other without end.
   if (type == nullptr || (strcmp(type, "get") != 0 && strcmp(type, "set") != 0))
      return 1;
   const char *from = xmpp_stanza_get_from(stanza);
   xmpp_stanza_t *query = FirstElement(stanza);
   const char *ns = (query != nullptr) ? xmpp_stanza_get_ns(query) : nullptr;
   bool get = (strcmp(type, "get") == 0);
   xmpp_ctx_t *context = driver->m_context;

   xmpp_stanza_t *reply;
   // The namespace of the first child element decides, not its name. A "set" in a known namespace
   // or a request without a child ends in the refusal, because XMPP requires a reply to each
   // request. The copied id lets the requester match it.
   if (get && ns != nullptr && strcmp(ns, "jabber:iq:version") == 0)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 6, L"Version request from %hs", OrNull(from));
      reply = xmpp_iq_new(context, "result", xmpp_stanza_get_id(stanza));
      xmpp_stanza_t *version = NewElement(context, "query", "jabber:iq:version");
      AddTextElement(context, version, "name", "Orvane Server");
      AddTextElement(context, version, "version", ORVANE_VERSION_STRING_A);
      AddChild(reply, version);
   }
   else if (get && ns != nullptr && strcmp(ns, "urn:xmpp:ping") == 0)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 7, L"Ping from %hs", OrNull(from));
      reply = xmpp_iq_new(context, "result", xmpp_stanza_get_id(stanza));
   }
   else
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 6, L"Unsupported IQ %hs request from %hs (namespace %hs)", type, OrNull(from), OrNull(ns));
      reply = xmpp_iq_new(context, "error", xmpp_stanza_get_id(stanza));
      AddChild(reply, ServiceUnavailable(context));
   }
   // Without a sender the request came from the account's own server, and a reply without an
   // address goes back there.
   if (from != nullptr)
      xmpp_stanza_set_to(reply, from);
   xmpp_send(connection, reply);
   xmpp_stanza_release(reply);
   return 1;
}

int XmppDriver::messageHandler(xmpp_conn_t *, xmpp_stanza_t *stanza, void *userdata)
{
   auto driver = static_cast<XmppDriver *>(userdata);
   const char *from = xmpp_stanza_get_from(stanza);
   const char *type = xmpp_stanza_get_type(stanza);
   // The bot's own messages can bounce back with this type and must not reach the sink as new
   // input.
   if (type != nullptr && strcmp(type, "error") == 0)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 5, L"Error message received from %hs", OrNull(from));
      return 1;
   }
   // Typing notifications and the like have no body and end here, before any text is allocated.
   xmpp_stanza_t *body = xmpp_stanza_get_child_by_name(stanza, "body");
   if (body == nullptr)
      return 1;
   char *text = xmpp_stanza_get_text(body);
   ovlog_debug_tag(XMPP_DEBUG_TAG, 6, L"Incoming message from %hs: %hs", OrNull(from), OrNull(text));

   // Loaded once, so that the null test and the call use the same pointer even if another thread
   // sets the sink in between.
   ChatBotMessageSink *sink = driver->m_sink;
   if (sink != nullptr && from != nullptr)
   {
      // A message without a type is a normal one.
      const char *kind = (type != nullptr) ? type : "normal";
      // "user@host/phone" gives "user@host", and the sink also gets "user" as the name. Without a
      // "/" the address stays whole; without an "@" both arguments are the same.
      std::string bareJid(from, strcspn(from, "/"));
      if (bareJid.size() > 2046)
         bareJid.resize(2046);
      // Group chat is among the types left out. A "delay" element marks a message that was stored
      // on its way, so old text is not answered as if it were new.
      if (strcmp(kind, "chat") != 0 && strcmp(kind, "normal") != 0)
         ovlog_debug_tag(XMPP_DEBUG_TAG, 5, L"Ignoring incoming message from %hs (unsupported message type %hs)", from, kind);
      else if (xmpp_stanza_get_child_by_name(stanza, "delay") != nullptr)
         ovlog_debug_tag(XMPP_DEBUG_TAG, 5, L"Ignoring delayed message from %hs", from);
      else if (strcasecmp(bareJid.c_str(), driver->m_login) == 0)
         ovlog_debug_tag(XMPP_DEBUG_TAG, 5, L"Ignoring incoming message from own account");
      else
         sink->onMessage(bareJid.c_str(), bareJid.substr(0, bareJid.find('@')).c_str(), (text != nullptr) ? text : "");
   }
   // The branches above all come through here, so the text is freed after the sink has returned; a
   // sink that needs it longer has to copy it.
   if (text != nullptr)
      xmpp_free(driver->m_context, text);
   return 1;
}

int XmppDriver::presenceHandler(xmpp_conn_t *connection, xmpp_stanza_t *stanza, void *userdata)
{
   auto driver = static_cast<XmppDriver *>(userdata);
   const char *type = xmpp_stanza_get_type(stanza);
   const char *from = xmpp_stanza_get_from(stanza);
   // Plain availability has no type, so a null type is normal here and needs no answer.
   if (type == nullptr || strcmp(type, "subscribe") != 0 || from == nullptr)
      return 1;
   ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Presence subscription request from %hs accepted", from);
   xmpp_stanza_t *reply = xmpp_presence_new(driver->m_context);
   xmpp_stanza_set_to(reply, from);
   // Lets the other side see this account's presence; no subscription in the opposite direction is
   // requested.
   xmpp_stanza_set_type(reply, "subscribed");
   xmpp_send(connection, reply);
   xmpp_stanza_release(reply);
   return 1;
}
