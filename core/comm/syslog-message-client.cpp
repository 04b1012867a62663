// A syslog record in the form client sessions receive it: one record of
// the list that starts at VID_LIST_BASE.
#include "ovcore-comm-syslog.h"

#include <ovcp-fields.h>
#include <ovcp.h>

void SyslogMessage::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_RECORDS, static_cast<uint32_t>(1));
   uint32_t id = VID_LIST_BASE;
   msg->setField(id++, m_id);
   msg->setField(id++, static_cast<uint64_t>(m_timestamp));
   msg->setField(id++, m_facility);
   msg->setField(id++, m_severity);
   msg->setField(id++, m_sourceObjectId);
   msg->setFieldFromMBString(id++, m_hostName);
   msg->setFieldFromMBString(id++, m_tag);
   if (m_converted)
      msg->set(id, OVCP_DT_UTF8_STRING, m_wideText.c_str());
   id++;
   msg->setFieldFromMBString(id++, m_processId);
   msg->setFieldFromMBString(id++, m_messageId);
   msg->set(id, OVCP_DT_UTF8_STRING, m_structuredData.c_str(), false, 0, true);
}
