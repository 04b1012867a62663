// The zone's part of the configuration a proxy's agent gets: which zone it
// serves, the zone key, and every proxy of the zone with its address.
#include "ovcore-classes-zone.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>

#define DEBUG_TAG L"zone.proxy"

// Fields of one proxy in the list.
static constexpr uint32_t PROXY_FIELD_STEP = 10;

void Zone::fillAgentConfigurationMessage(OVCPMessage *msg, bool encryptedLink) const
{
   {
      LockGuard guard(m_mutex);
      msg->setField(VID_ZONE_UIN, m_uin);
      if (encryptedLink)
         msg->setField(VID_SHARED_SECRET, m_zoneKey, ZONE_KEY_SIZE);
      else
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Zone %ls [uin=%u]: zone key not sent to a proxy agent over an unencrypted link", name,
                         static_cast<uint32_t>(m_uin));
   }
   uint32_t count = 0;
   for (const std::shared_ptr<ZoneProxy> &proxy : proxySnapshot())
   {
      std::shared_ptr<NetObj> node = FindObjectById(proxy->nodeId, OBJECT_NODE);
      if (node == nullptr)
         continue;
      uint32_t fieldId = VID_LIST_BASE_7 + count * PROXY_FIELD_STEP;
      msg->setField(fieldId, proxy->nodeId);
      msg->setField(fieldId + 1, node->getPrimaryIpAddress());
      count++;
   }
   msg->setField(VID_ZONE_PROXY_COUNT, count);
}
