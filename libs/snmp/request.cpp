// Single-object GETs: one request PDU, one variable back, converted into
// the form the caller asked for.
#include "ovsnmp-request.h"
#include <ovlog.h>

// Sends one GET or GETNEXT and hands over the first variable of the answer, either converted into
// the caller's buffer or as a new SNMP_Variable. SnmpGetEx and SnmpGetVariable both go through
// GetSingle, which has CheckSingleAnswer judge the response; after success the response PDU is
// theirs to delete. For SnmpGetEx, StoreValue then picks the output form from the SG_ flags and
// falls back to CopyBinaryValue. SnmpGet adds a temporary protocol version around SnmpGetEx.
#define DEBUG_TAG L"snmp.request"

namespace
{
// Result code for the single variable of a response to a GET or GETNEXT of oid.
uint32_t CheckSingleAnswer(const SNMP_PDU *response, const SNMP_ObjectId &oid, bool getNext)
{
   // SNMPv1 reports a missing object through the error status, later versions through an exception
   // value in the variable. Both end as SNMP_ERR_NO_OBJECT, so callers need not know the version.
   if (response->getErrorCode() == SNMP_PDU_ERR_NO_SUCH_NAME)
      return SNMP_ERR_NO_OBJECT;
   if (response->getErrorCode() != SNMP_PDU_ERR_SUCCESS)
      return SNMP_ERR_AGENT;
   const SNMP_Variable *v = response->getVariable(0);
   if (v == nullptr)
      return SNMP_ERR_BAD_RESPONSE;
   if (v->isException())
      return SNMP_ERR_NO_OBJECT;
   // A GETNEXT answer has to lie below oid: asked for 1.3.6.1.2.1.1, the name 1.3.6.1.2.1.1.1.0
   // passes, while 1.3.6.1.2.1.2.1.0 has left the subtree and counts as no object. A plain GET has
   // to return exactly the name it asked for.
   if (getNext ? (v->getName().compare(oid) != SNMP_OID_LONGER) : !v->getName().equals(oid))
      return getNext ? SNMP_ERR_NO_OBJECT : SNMP_ERR_BAD_RESPONSE;
   return SNMP_ERR_SUCCESS;
}

uint32_t GetSingle(SNMP_Transport *transport, const SNMP_ObjectId &oid, bool getNext, SNMP_PDU **response)
{
   SNMP_PDU request(getNext ? SNMP_GET_NEXT_REQUEST : SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   request.bindVariable(new SNMP_Variable(oid));
   uint32_t rc = transport->doRequest(&request, response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   rc = CheckSingleAnswer(*response, oid, getNext);
   if (rc != SNMP_ERR_SUCCESS)
   {
      // A rejected answer is freed here and the pointer cleared, so callers delete the response
      // only after success.
      delete *response;
      *response = nullptr;
   }
   return rc;
}

// The value in binary form; see SnmpGetEx.
size_t CopyBinaryValue(const SNMP_Variable *v, void *buffer, size_t bufferSize)
{
   switch (v->getType())
   {
   case ASN_INTEGER:
   case ASN_COUNTER32:
   case ASN_GAUGE32:
   case ASN_TIMETICKS:
   case ASN_UINTEGER32:
   case ASN_IP_ADDR:
      if (bufferSize < sizeof(uint32_t))
         return 0;
      *static_cast<uint32_t *>(buffer) = v->getValueAsUInt();
      return sizeof(uint32_t);
   case ASN_COUNTER64:
      // A 64-bit counter still fits a 4-byte buffer, but only its low half is kept: 0x100000005 is
      // stored as 5. The returned size tells the caller which width was written.
      if (bufferSize >= sizeof(uint64_t))
      {
         *static_cast<uint64_t *>(buffer) = v->getValueAsUInt64();
         return sizeof(uint64_t);
      }
      if (bufferSize < sizeof(uint32_t))
         return 0;
      *static_cast<uint32_t *>(buffer) = static_cast<uint32_t>(v->getValueAsUInt64());
      return sizeof(uint32_t);
   case ASN_OBJECT_ID:
   {
      SNMP_ObjectId value = v->getValueAsObjectId();
      // Cuts the OID to whole elements: a 10-byte buffer takes two of them and the result is 8.
      size_t count = std::min(value.length(), bufferSize / sizeof(uint32_t));
      memcpy(buffer, value.value(), count * sizeof(uint32_t));
      return count * sizeof(uint32_t);
   }
   default:
      return v->getRawValue(static_cast<BYTE *>(buffer), bufferSize);
   }
}

size_t StoreValue(const SNMP_Variable *v, void *buffer, size_t bufferSize, uint32_t flags, const char *codepage)
{
   size_t chars = bufferSize / sizeof(wchar_t);
   wchar_t *text = static_cast<wchar_t *>(buffer);
   // The flags are tested in a fixed order, so the first match wins if several are set. For this
   // one the buffer must already be a constructed SNMP_ObjectId, because the value is assigned to
   // it.
   if (flags & SG_OBJECT_ID_RESULT)
   {
      *static_cast<SNMP_ObjectId *>(buffer) = v->getValueAsObjectId();
      return sizeof(SNMP_ObjectId);
   }
   if (flags & SG_RAW_RESULT)
      return v->getRawValue(static_cast<BYTE *>(buffer), bufferSize);
   // The text forms below need room for at least the terminator.
   if (chars == 0 && (flags & (SG_STRING_RESULT | SG_HSTRING_RESULT | SG_PSTRING_RESULT)))
      return 0;
   if (flags & SG_HSTRING_RESULT)
   {
      size_t pos = 0;
      // Writes a byte only while its two digits and the terminator fit. A buffer of 10 characters
      // takes 4 bytes as 8 digits; the returned size leaves the terminator out.
      for (size_t i = 0; i < v->getValueLength() && pos + 3 < chars; i++)
         pos += swprintf(&text[pos], chars - pos, L"%02X", v->getValue()[i]);
      text[pos] = 0;
      return pos * sizeof(wchar_t);
   }
   if (flags & SG_PSTRING_RESULT)
   {
      bool converted;
      v->getValueAsPrintableString(text, chars, &converted, true, codepage);
      return wcslen(text) * sizeof(wchar_t);
   }
   if (flags & SG_STRING_RESULT)
   {
      v->getValueAsString(text, chars, codepage);
      return wcslen(text) * sizeof(wchar_t);
   }
   return CopyBinaryValue(v, buffer, bufferSize);
}

SNMP_ObjectId RequestedOid(const wchar_t *oidText, const uint32_t *oidBinary, size_t oidLength)
{
   // The text form takes precedence when both forms are given.
   if (oidText != nullptr)
      return SNMP_ObjectId::parse(oidText);
   if (oidBinary != nullptr && oidLength > 0)
      return SNMP_ObjectId(oidBinary, oidLength);
   return SNMP_ObjectId();
}
} // namespace

uint32_t SnmpGetEx(SNMP_Transport *transport, const wchar_t *oidText, const uint32_t *oidBinary, size_t oidLength, void *value,
                   size_t bufferSize, uint32_t flags, uint32_t *dataLength, const char *codepage)
{
   if (transport == nullptr || value == nullptr)
      return SNMP_ERR_PARAM;
   SNMP_ObjectId oid = RequestedOid(oidText, oidBinary, oidLength);
   if (!oid.isValid())
   {
      if (flags & SG_VERBOSE)
         ovlog_debug_tag(DEBUG_TAG, 5, L"Error parsing SNMP OID \"%ls\"", (oidText != nullptr) ? oidText : L"");
      return SNMP_ERR_BAD_OID;
   }

   SNMP_PDU *response = nullptr;
   uint32_t rc = GetSingle(transport, oid, (flags & SG_GET_NEXT_REQUEST) != 0, &response);
   if (rc == SNMP_ERR_SUCCESS)
   {
      size_t length = StoreValue(response->getVariable(0), value, bufferSize, flags, codepage);
      // Written only on success; after a failure the caller's length keeps its old value.
      if (dataLength != nullptr)
         *dataLength = static_cast<uint32_t>(length);
      delete response;
   }
   else if (flags & SG_VERBOSE)
   {
      wchar_t text[256];
      ovlog_debug_tag(DEBUG_TAG, 5, L"SNMP GET of %ls failed (%ls)", oid.toString(text, 256), SnmpGetErrorText(rc));
   }
   return rc;
}

uint32_t SnmpGet(SNMP_Version version, SNMP_Transport *transport, const wchar_t *oidText, const uint32_t *oidBinary, size_t oidLength,
                 void *value, size_t bufferSize, uint32_t flags)
{
   if (transport == nullptr)
      return SNMP_ERR_PARAM;
   // The version is a setting of the transport itself, so it is saved first and put back whether
   // or not the request succeeds.
   SNMP_Version transportVersion = transport->getSnmpVersion();
   if (version != SNMP_VERSION_DEFAULT)
      transport->setSnmpVersion(version);
   uint32_t rc = SnmpGetEx(transport, oidText, oidBinary, oidLength, value, bufferSize, flags);
   transport->setSnmpVersion(transportVersion);
   return rc;
}

uint32_t SnmpGetVariable(SNMP_Transport *transport, const SNMP_ObjectId &oid, SNMP_Variable **variable, uint32_t flags)
{
   if (transport == nullptr || variable == nullptr)
      return SNMP_ERR_PARAM;
   *variable = nullptr;
   // The output pointer is already cleared at this point, so a bad OID or a failed request leaves
   // the caller with null rather than a stale pointer.
   if (!oid.isValid())
      return SNMP_ERR_BAD_OID;
   SNMP_PDU *response = nullptr;
   uint32_t rc = GetSingle(transport, oid, (flags & SG_GET_NEXT_REQUEST) != 0, &response);
   if (rc == SNMP_ERR_SUCCESS)
   {
      *variable = new SNMP_Variable(std::move(*response->getVariable(0)));
      // Only the contents were moved into the new variable, which the caller owns; the emptied one
      // still belongs to the response and goes with it.
      delete response;
   }
   return rc;
}

uint32_t SnmpGetVariable(SNMP_Transport *transport, const wchar_t *oid, SNMP_Variable **variable, uint32_t flags)
{
   return SnmpGetVariable(transport, SNMP_ObjectId::parse((oid != nullptr) ? oid : L""), variable, flags);
}

bool CheckSNMPIntegerValue(SNMP_Transport *transport, const wchar_t *oid, int32_t value)
{
   uint32_t received;
   // The && keeps received from being read after a failed request, so false means either no value
   // or a different one. The cast lets 0xFFFFFFFF match an expected -1.
   return SnmpGetEx(transport, oid, nullptr, 0, &received, sizeof(received), 0) == SNMP_ERR_SUCCESS &&
          static_cast<int32_t>(received) == value;
}
