#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"

NetworkService::NetworkService(int serviceType, uint16_t protocol, uint16_t port, const wchar_t *request, const wchar_t *response,
                               const std::shared_ptr<Node> &hostNode, uint32_t pollerNode)
    : m_serviceType(serviceType), m_protocol(protocol), m_port(port), m_request(request), m_response(response), m_hostNode(hostNode),
      m_pollerNode(pollerNode)
{
}
