// The policy inventory an agent reports, one column per array.
#include "ovsrv-agent-connection.h"

#include <ovcp-fields.h>
#include <ovuuid.h>

#include <algorithm>

#define POLICY_FIELDS_PER_ENTRY 10
#define POLICY_HASH_SIZE        16

// Names of the numeric type codes of agents that predate type names.
static const wchar_t *const s_legacyPolicyTypeNames[] = {L"None", L"AgentConfig", L"LogParserConfig"};

static wchar_t *LegacyPolicyTypeName(int32_t code)
{
   const int32_t knownCodes = static_cast<int32_t>(sizeof(s_legacyPolicyTypeNames) / sizeof(s_legacyPolicyTypeNames[0]));
   return MemCopyStringW(((code >= 0) && (code < knownCodes)) ? s_legacyPolicyTypeNames[code] : L"");
}

AgentPolicyInfo::AgentPolicyInfo(OVCPMessage *reply)
{
   m_newTypeFormat = reply->getFieldAsBoolean(VID_POLICY_TYPE_FORMAT);
   // Every policy takes several fields, so an agent's count beyond the
   // message's field count is a lie that must not size our arrays.
   m_count = static_cast<int>(std::min<int64_t>(reply->getFieldAsInt32(VID_NUM_ELEMENTS), static_cast<int64_t>(reply->getFieldCount())));
   if (m_count < 1)
   {
      m_guids = nullptr;
      m_types = nullptr;
      m_serverInfos = nullptr;
      m_serverIds = nullptr;
      m_hashes = nullptr;
      m_versions = nullptr;
      return;
   }

   m_guids = static_cast<uint8_t *>(MemAllocZeroed(static_cast<size_t>(m_count) * sizeof(uuid_t)));
   m_types = MemAllocArray<wchar_t *>(m_count);
   m_serverInfos = MemAllocArray<wchar_t *>(m_count);
   m_serverIds = MemAllocArray<uint64_t>(m_count);
   m_hashes = static_cast<uint8_t *>(MemAllocZeroed(static_cast<size_t>(m_count) * POLICY_HASH_SIZE));
   m_versions = MemAllocArray<int32_t>(m_count);

   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < m_count; i++, fieldId += POLICY_FIELDS_PER_ENTRY)
   {
      reply->getFieldAsBinary(fieldId, &m_guids[i * sizeof(uuid_t)], sizeof(uuid_t));
      m_types[i] = m_newTypeFormat ? reply->getFieldAsString(fieldId + 1) : LegacyPolicyTypeName(reply->getFieldAsInt32(fieldId + 1));
      m_serverInfos[i] = reply->getFieldAsString(fieldId + 2);
      m_serverIds[i] = reply->getFieldAsUInt64(fieldId + 3);
      m_versions[i] = reply->getFieldAsInt32(fieldId + 4);
      reply->getFieldAsBinary(fieldId + 5, &m_hashes[i * POLICY_HASH_SIZE], POLICY_HASH_SIZE);
   }
}

AgentPolicyInfo::~AgentPolicyInfo()
{
   for (int i = 0; i < m_count; i++)
   {
      MemFree(m_types[i]);
      MemFree(m_serverInfos[i]);
   }
   MemFree(m_guids);
   MemFree(m_types);
   MemFree(m_serverInfos);
   MemFree(m_serverIds);
   MemFree(m_hashes);
   MemFree(m_versions);
}

uuid AgentPolicyInfo::getGuid(int index) const
{
   return isValidIndex(index) ? uuid(&m_guids[index * sizeof(uuid_t)]) : uuid::NULL_UUID;
}

const uint8_t *AgentPolicyInfo::getHash(int index) const
{
   return isValidIndex(index) ? &m_hashes[index * POLICY_HASH_SIZE] : nullptr;
}
