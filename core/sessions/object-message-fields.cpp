// Node credentials hidden in object messages from users who may not see
// them, and the holder of a refused address named for the client.
#include "ovcore-classes-subnet.h"
#include "ovcore-nodes-masked-credential.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-sessions-object-fields.h"

#include <ovcp-fields.h>
#include <ovcp.h>

namespace
{
const uint32_t CREDENTIAL_FIELDS[] = {VID_SHARED_SECRET,        VID_SNMP_AUTH_OBJECT,       VID_SNMP_AUTH_PASSWORD,
                                      VID_SNMP_PRIV_PASSWORD,   VID_SSH_PASSWORD,           VID_SSH_LOGIN,
                                      VID_ALT_SNMP_AUTH_OBJECT, VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD};

// Each additional SNMP agent is a block of ten fields; its community or
// user name and its two passwords are the fifth to the seventh.
constexpr uint32_t SNMP_AGENT_BLOCK_FIELDS = 10;
constexpr uint32_t SNMP_AGENT_CREDENTIALS_OFFSET = 4;
constexpr uint32_t SNMP_AGENT_CREDENTIAL_COUNT = 3;
} // namespace

void MaskObjectCredentials(OVCPMessage *msg, const NetObj &object, uint32_t userId)
{
   if (object.getObjectClass() == OBJECT_NODE)
      MaskObjectCredentialsForRights(msg, object, object.getUserRights(userId));
}

void MaskObjectCredentialsForRights(OVCPMessage *msg, const NetObj &object, uint64_t userRights)
{
   if (object.getObjectClass() != OBJECT_NODE)
      return;
   if (MayReadCredentials(userRights))
      return;
   for (uint32_t field : CREDENTIAL_FIELDS)
      msg->setField(field, MASKED_CREDENTIAL_TEXT);
   int agents = ReadListCount(*msg, VID_NUM_ADDITIONAL_SNMP_AGENTS);
   for (int i = 0; i < agents; i++)
   {
      uint32_t base = VID_ADDITIONAL_SNMP_AGENTS_BASE + i * SNMP_AGENT_BLOCK_FIELDS + SNMP_AGENT_CREDENTIALS_OFFSET;
      for (uint32_t offset = 0; offset < SNMP_AGENT_CREDENTIAL_COUNT; offset++)
         msg->setField(base + offset, MASKED_CREDENTIAL_TEXT);
   }
}

void FillAddressConflictInfo(OVCPMessage *msg, int32_t zoneUIN, const InetAddress &address)
{
   if (!address.isValid())
      return;
   if (std::shared_ptr<Node> node = FindNodeByIP(zoneUIN, address))
      msg->setField(VID_VALUE, node->getName());
   else if (std::shared_ptr<Subnet> subnet = FindSubnetForNode(zoneUIN, address))
      msg->setField(VID_VALUE, subnet->getName());
   else
      msg->setField(VID_VALUE, L"");
}
