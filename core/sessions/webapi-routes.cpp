// Registration of web API routes into the route tree and the lookup of a
// request path in it.
#include "webapi-routes.h"

#include <ovlog.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <algorithm>
#include <cstdio>

#include <cstring>

#define DEBUG_TAG L"restapi"

namespace
{
RouteNode *s_root = nullptr;

// Nodes live until the process ends: there is no unregistration.
RouteNode *NewRouteNode(const char *name, size_t length)
{
   RouteNode *node = new RouteNode();
   node->name = new char[length + 1];
   memcpy(node->name, name, length);
   node->name[length] = 0;
   node->nameLength = length;
   return node;
}

RouteNode *FindOrAddChild(RouteNode *parent, const char *segment)
{
   size_t length = strlen(segment);
   for (RouteNode *child = parent->children; child != nullptr; child = child->next)
   {
      if ((child->nameLength == length) && (memcmp(child->name, segment, length) == 0))
         return child;
   }
   RouteNode *child = NewRouteNode(segment, length);
   child->next = parent->children;
   parent->children = child;
   return child;
}

RouteNode *FindOrAddNode(const char *path)
{
   if (s_root == nullptr)
      s_root = NewRouteNode("", 0);
   if (*path == 0)
      return s_root;

   char copy[1024];
   snprintf(copy, sizeof(copy), "%s", path);
   RouteNode *node = s_root;
   char *segment = copy;
   while (true)
   {
      char *slash = strchr(segment, '/');
      if (slash != nullptr)
         *slash = 0;
      node = FindOrAddChild(node, segment);
      if (slash == nullptr)
         return node;
      segment = slash + 1;
   }
}

void LogRegistration(const RouteBuilder &builder)
{
   if (ovlog_get_debug_level_tag(DEBUG_TAG) < 4)
      return;

   // Listed in the order GET, POST, PUT, PATCH, DELETE.
   static const Method order[] = {Method::Get, Method::Post, Method::Put, Method::Patch, Method::Delete};
   static const char *const names[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
   StringBuffer methods;
   for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); i++)
   {
      if (builder.m_handlers[static_cast<int>(order[i])] == nullptr)
         continue;
      if (!methods.isEmpty())
         methods.append(L' ');
      methods.appendUtf8String(names[i]);
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"Registering endpoint /%hs [%ls]%ls%ls%hs%ls", builder.m_path, methods.cstr(),
                   builder.m_auth ? L"" : L" (no auth)", (builder.m_scope[0] != 0) ? L" (scope: " : L"", builder.m_scope,
                   (builder.m_scope[0] != 0) ? L")" : L"");
}

const RouteNode *FindChild(const RouteNode *node, const char *segment, size_t length, StringMap *placeholders)
{
   for (const RouteNode *child = node->children; child != nullptr; child = child->next)
   {
      if ((child->nameLength == length) && (child->name[0] != ':') && (memcmp(child->name, segment, length) == 0))
         return child;
   }
   for (const RouteNode *child = node->children; child != nullptr; child = child->next)
   {
      if (child->name[0] != ':')
         continue;
      wchar_t name[256], value[256];
      size_t nameLength = utf8_to_wchar(child->name + 1, std::min<ssize_t>(child->nameLength - 1, 255), name, 255);
      name[nameLength] = 0;
      size_t valueLength = utf8_to_wchar(segment, std::min<ssize_t>(length, 255), value, 255);
      value[valueLength] = 0;
      placeholders->set(name, value);
      return child;
   }
   return nullptr;
}
} // namespace

RouteBuilder &RouteBuilder::scope(const char *name)
{
   snprintf(m_scope, sizeof(m_scope), "%s", name);
   return *this;
}

void RouteBuilder::build()
{
   LogRegistration(*this);
   RouteNode *node = FindOrAddNode(m_path);
   memcpy(node->handlers, m_handlers, sizeof(node->handlers));
   node->webSocketHandler = m_webSocketHandler;
   node->auth = m_auth;
   node->standby = m_standby;
   node->acceptJson = m_acceptJson;
   node->acceptProtobuf = m_acceptProtobuf;
   node->acceptImages = m_acceptImages;
   node->maxBodySize = m_maxBodySize;
   memcpy(node->scope, m_scope, sizeof(node->scope));
}

const RouteNode *FindRoute(const char *path, StringMap *placeholders)
{
   if ((s_root == nullptr) || (*path != '/'))
      return nullptr;
   const char *rest = path + 1;
   const RouteNode *node = s_root;
   if (*rest == 0)
      return node;
   while (node != nullptr)
   {
      const char *slash = strchr(rest, '/');
      size_t length = (slash != nullptr) ? static_cast<size_t>(slash - rest) : strlen(rest);
      node = FindChild(node, rest, length, placeholders);
      if (slash == nullptr)
         break;
      rest = slash + 1;
   }
   return node;
}
