// Items read through an agent on a node's behalf: Windows performance counters from the node's
// own agent, SSH command output and MQTT topics from the node's proxy for them.
#include "collection-by-origin.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>

DataCollectionError CollectPerformanceCounter(Node *node, DCItem *item, const wchar_t *counter, wchar_t *buffer, size_t size)
{
   StringBuffer metric;
   metric.appendFormattedString(L"PDH.CounterValue(\"%ls\",%d)", EscapeStringForAgent(counter).cstr(), item->getSampleCount());
   return node->getMetricFromAgent(metric, buffer, size);
}

static std::shared_ptr<Node> ProxyNode(uint32_t proxyId)
{
   return std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
}

DataCollectionError CollectSshCommandOutput(Node *node, const wchar_t *command, wchar_t *buffer, size_t size)
{
   uint16_t port = node->getSshPort();
   if (node->isPortBlocked(port, true))
   {
      ovlog_debug_tag(L"dc.ssh", 5, L"DataCollector(%ls [%u]): SSH port %u blocked by port stop list", node->getName(), node->getId(),
                      port);
      return DCE_COMM_ERROR;
   }
   std::shared_ptr<Node> proxy = ProxyNode(node->getEffectiveProxy(ProxyKind::SSH));
   if (proxy == nullptr)
      return DCE_COMM_ERROR;
   StringBuffer metric;
   metric.appendFormattedString(L"SSH.Command(%ls:%u,\"%ls\",\"%ls\",\"%ls\",\"\",%d)", node->getPrimaryIpAddress().toString().cstr(), port,
                                EscapeStringForAgent(node->getSshLogin()).cstr(), EscapeStringForAgent(node->getSshPassword()).cstr(),
                                EscapeStringForAgent(command).cstr(), static_cast<int>(node->getSshKeyId()));
   return proxy->getMetricFromAgent(metric, buffer, size);
}

DataCollectionError CollectMqttTopic(Node *node, const wchar_t *topic, wchar_t *buffer, size_t size)
{
   std::shared_ptr<Node> proxy = ProxyNode(node->getEffectiveProxy(ProxyKind::MQTT));
   if (proxy == nullptr)
      return DCE_COMM_ERROR;
   StringBuffer metric;
   metric.appendFormattedString(L"MQTT.TopicData(\"%ls\")", EscapeStringForAgent(topic).cstr());
   return proxy->getMetricFromAgent(metric, buffer, size);
}
