// Single objects and subtree walks a node's SNMP agents give data
// collection.
#include "node-snmp-reads.h"

#include "ovcore-comm-snmp.h"
#include "ovcore-nodes-node.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cinttypes>
#include <cstring>
#include <string>

#define SNMP_READ_DEBUG_TAG L"dc.snmp"
#define SNMP_READ_ERROR_TAG L"dc.snmp.error"

DataCollectionError DataCollectionErrorFromSnmp(uint32_t snmpError)
{
   switch (snmpError)
   {
      case SNMP_ERR_SUCCESS:
         return DCE_SUCCESS;
      case SNMP_ERR_PARAM:
      case SNMP_ERR_NO_OBJECT:
      case SNMP_ERR_BAD_OID:
         return DCE_NOT_SUPPORTED;
      case SNMP_ERR_AGENT:
         return DCE_COLLECTION_ERROR;
      default:
         return DCE_COMM_ERROR;
   }
}

static bool IsNamed(const wchar_t *name)
{
   return (name != nullptr) && (*name != 0);
}

std::unique_ptr<SNMP_Transport> NodeAccessSteps::createSnmpReadTransport(Node &node, uint16_t port, SNMP_Version version,
                                                                         const wchar_t *context, const wchar_t *agentName,
                                                                         bool *agentNotConfigured)
{
   *agentNotConfigured = false;
   if (IsNamed(agentName))
      return std::unique_ptr<SNMP_Transport>(node.createSnmpTransportForAgent(agentName, agentNotConfigured));
   if (!IsNamed(context))
      return node.createSnmpTransport(port, version);
   char *utf8 = UTF8StringFromWideString(context);
   std::string contextName(utf8);
   MemFree(utf8);
   return node.createSnmpTransport(port, version, contextName.substr(0, 255).c_str());
}

static uint64_t BigEndian(const uint8_t *bytes, int count)
{
   uint64_t value = 0;
   for (int i = 0; i < count; i++)
      value = (value << 8) | bytes[i];
   return value;
}

// The raw octets as the item's interpretation reads them; empty text for
// a value of the wrong size.
static void FormatRawSnmpValue(const uint8_t *raw, uint32_t length, int rawValueType, wchar_t *buffer, size_t size)
{
   *buffer = 0;
   switch (rawValueType)
   {
      case 1:
         swprintf(buffer, size, L"%d", static_cast<int32_t>(static_cast<uint32_t>(BigEndian(raw, 4))));
         break;
      case 2:
         swprintf(buffer, size, L"%u", static_cast<uint32_t>(BigEndian(raw, 4)));
         break;
      case 3:
         swprintf(buffer, size, L"%" PRId64, static_cast<int64_t>(BigEndian(raw, 8)));
         break;
      case 4:
         swprintf(buffer, size, L"%" PRIu64, BigEndian(raw, 8));
         break;
      case 5:
      {
         uint64_t bits = BigEndian(raw, 8);
         double value;
         memcpy(&value, &bits, sizeof(value));
         swprintf(buffer, size, L"%f", value);
         break;
      }
      case 6:
         if (length == 4)
            wcslcpy(buffer, InetAddress(static_cast<uint32_t>(BigEndian(raw, 4))).toString(), size);
         break;
      case 7:
         if ((length == 6) || (length == 8))
         {
            StringBuffer text;
            for (uint32_t i = 0; i < length; i++)
            {
               if (i > 0)
                  text.append(L':');
               text.appendFormattedString(L"%02X", raw[i]);
            }
            wcslcpy(buffer, text, size);
         }
         break;
      case 8:
         if (length == 16)
            wcslcpy(buffer, InetAddress(raw).toString(), size);
         break;
      default:
         break;
   }
}

// One GET into the caller's buffer, raw or formatted.
static uint32_t ReadSnmpValue(SNMP_Transport *transport, const wchar_t *oid, int rawValueType, wchar_t *buffer, size_t size)
{
   if (rawValueType != 0)
   {
      uint8_t raw[1024] = {};
      uint32_t length = 0;
      uint32_t rc = SnmpGetEx(transport, oid, nullptr, 0, raw, sizeof(raw), SG_RAW_RESULT, &length);
      if (rc == SNMP_ERR_SUCCESS)
         FormatRawSnmpValue(raw, length, rawValueType, buffer, size);
      return rc;
   }
   SNMP_ObjectId parsed = SNMP_ObjectId::parse(oid);
   if (!parsed.isValid() || (parsed.length() == 0))
      return SNMP_ERR_BAD_OID;
   SNMP_Variable *value;
   uint32_t rc = SnmpGetVariable(transport, parsed, &value);
   if (rc == SNMP_ERR_SUCCESS)
   {
      FormatSNMPValue(value, buffer, size);
      delete value;
   }
   return rc;
}

// One object by its OID as text, from the node's agent or the named
// additional one; COMM_ERROR for a node marked unreachable or with SNMP
// off, or without SNMP when no port or agent is named. A raw value type
// (1 int32 ... 8 ip6Addr) reads the value's octets as that type. Size
// in characters, at least 64.
DataCollectionError Node::getMetricFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, wchar_t *buffer, size_t size,
                                            int rawValueType, const wchar_t *context, const wchar_t *agentName)
{
   uint64_t capabilities = getCapabilities();
   uint32_t state = getState();
   uint32_t flags = getFlags();
   bool usable = IsNamed(agentName) || (port != 0) || ((capabilities & NC_IS_SNMP) && !(state & NSF_SNMP_UNREACHABLE));
   if (!usable || (state & DCSF_UNREACHABLE) || (flags & NF_DISABLE_SNMP))
   {
      ovlog_debug_tag(SNMP_READ_ERROR_TAG, 7,
                      L"Node(%ls)->getMetricFromSNMP(%ls): SNMP unreachable or disabled (state=0x%08x flags=0x%08x is_snmp=%ls)", getName(), oid,
                      state, flags, (capabilities & NC_IS_SNMP) ? L"true" : L"false");
      return DCE_COMM_ERROR;
   }
   if (size < 64)
   {
      ovlog_debug_tag(SNMP_READ_ERROR_TAG, 7, L"Node(%ls)->getMetricFromSNMP(%ls): result buffer is too small", getName(), oid);
      return DCE_COLLECTION_ERROR;
   }
   bool agentNotConfigured;
   std::unique_ptr<SNMP_Transport> transport =
       NodeAccessSteps::createSnmpReadTransport(*this, port, version, context, agentName, &agentNotConfigured);
   if (agentNotConfigured)
   {
      ovlog_debug_tag(SNMP_READ_ERROR_TAG, 7, L"Node(%ls)->getMetricFromSNMP(%ls): additional SNMP agent \"%ls\" is not configured", getName(),
                      oid, agentName);
      return DCE_NOT_SUPPORTED;
   }
   if (transport == nullptr)
   {
      ovlog_debug_tag(SNMP_READ_ERROR_TAG, 7, L"Node(%ls)->getMetricFromSNMP(%ls): cannot create SNMP transport", getName(), oid);
      return DCE_COMM_ERROR;
   }
   uint32_t rc = ReadSnmpValue(transport.get(), oid, rawValueType, buffer, size);
   transport.reset();
   if (rc != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(SNMP_READ_ERROR_TAG, 7, L"Node(%ls)->getMetricFromSNMP(%ls): SNMP error %u (%ls)", getName(), oid, rc,
                      SnmpGetErrorText(rc));
      return DataCollectionErrorFromSnmp(rc);
   }
   ovlog_debug_tag(SNMP_READ_DEBUG_TAG, 7, L"Node(%ls)->getMetricFromSNMP(%ls): success", getName(), oid);
   return DCE_SUCCESS;
}

// Walks of the subtree under the OID, new for the caller and set only on
// success: every value's text in walk order, or each OID's suffix past
// the root mapped to its value's text (the suffix itself for an empty one).
DataCollectionError Node::getListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringList **list, const wchar_t *context,
                                          const wchar_t *agentName)
{
   *list = nullptr;
   bool agentNotConfigured;
   std::unique_ptr<SNMP_Transport> transport =
       NodeAccessSteps::createSnmpReadTransport(*this, port, version, context, agentName, &agentNotConfigured);
   if (transport == nullptr)
      return agentNotConfigured ? DCE_NOT_SUPPORTED : DCE_COMM_ERROR;
   auto values = std::make_unique<StringList>();
   uint32_t rc = SnmpWalk(transport.get(), oid, [&values](SNMP_Variable *v) {
      values->add(v->getValueAsPrintableString(nullptr, false).left(255));
      return SNMP_ERR_SUCCESS;
   });
   if (rc != SNMP_ERR_SUCCESS)
      return DataCollectionErrorFromSnmp(rc);
   *list = values.release();
   return DCE_SUCCESS;
}

DataCollectionError Node::getOIDSuffixListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringMap **values,
                                                   const wchar_t *context, const wchar_t *agentName)
{
   *values = nullptr;
   bool agentNotConfigured;
   std::unique_ptr<SNMP_Transport> transport =
       NodeAccessSteps::createSnmpReadTransport(*this, port, version, context, agentName, &agentNotConfigured);
   if (transport == nullptr)
      return agentNotConfigured ? DCE_NOT_SUPPORTED : DCE_COMM_ERROR;
   SNMP_ObjectId root = SNMP_ObjectId::parse(oid);
   if (!root.isValid())
      return DCE_NOT_SUPPORTED;
   auto suffixes = std::make_unique<StringMap>();
   uint32_t rc = SnmpWalk(transport.get(), root.value(), root.length(), [&](SNMP_Variable *v) {
      const SNMP_ObjectId &name = v->getName();
      if (name.length() <= root.length())
         return SNMP_ERR_SUCCESS;
      wchar_t key[SNMP_MAX_OID_LENGTH * 11];
      SnmpConvertOIDToText(name.length() - root.length(), name.value() + root.length(), key, SNMP_MAX_OID_LENGTH * 11);
      const wchar_t *suffix = (key[0] == L'.') ? &key[1] : key;
      String value = v->getValueAsPrintableString(nullptr, false).left(1023);
      suffixes->set(suffix, value.isEmpty() ? suffix : value.cstr());
      return SNMP_ERR_SUCCESS;
   });
   if (rc != SNMP_ERR_SUCCESS)
      return DataCollectionErrorFromSnmp(rc);
   *values = suffixes.release();
   return DCE_SUCCESS;
}
