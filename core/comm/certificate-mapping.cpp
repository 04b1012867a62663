// The index of nodes by certificate mapping method and data, through which a tunnel whose
// agent shows its own certificate finds its node.
#include "ovcore-comm-cert-mapping.h"

#include <ovmutex.h>

#include <map>
#include <string>
#include <utility>

using MappingKey = std::pair<int, std::wstring>;

static Mutex s_lock;
static std::map<MappingKey, std::shared_ptr<Node>> s_nodesByMapping;

static bool IsIndexed(int method, const wchar_t *data)
{
   return data != nullptr && method >= 0 && method < CERT_MAPPING_METHODS_INDEXED;
}

void UpdateCertificateMappingIndex(const std::shared_ptr<Node> &node, int oldMethod, const wchar_t *oldData, int newMethod,
                                   const wchar_t *newData)
{
   std::shared_ptr<Node> dropped;
   LockGuard guard(s_lock);
   if (IsIndexed(oldMethod, oldData))
   {
      auto entry = s_nodesByMapping.find(MappingKey(oldMethod, oldData));
      if (entry != s_nodesByMapping.end() && entry->second == node)
      {
         dropped = std::move(entry->second);
         s_nodesByMapping.erase(entry);
      }
   }
   if (IsIndexed(newMethod, newData))
      s_nodesByMapping[MappingKey(newMethod, newData)] = node;
}

std::shared_ptr<Node> FindNodeByCertificateMapping(int method, const wchar_t *data)
{
   if (!IsIndexed(method, data))
      return nullptr;
   LockGuard guard(s_lock);
   auto entry = s_nodesByMapping.find(MappingKey(method, data));
   return (entry != s_nodesByMapping.end()) ? entry->second : nullptr;
}
