// A single CIP attribute read straight from the device: its own TCP
// connection and session for every read.
#include "ovcore-comm-ethernetip.h"

#include <ovlog.h>

#define DEBUG_TAG L"dc.eip"

// The value bytes one Get_Attribute_Single may bring.
static constexpr size_t EIP_ATTRIBUTE_BUFFER_SIZE = 1024;

static DataCollectionError CollectionErrorFromCallStatus(EIP_CallStatus status)
{
   switch (status)
   {
   case EIP_CALL_CONNECT_FAILED:
   case EIP_CALL_COMM_ERROR:
   case EIP_CALL_TIMEOUT:
      return DCE_COMM_ERROR;
   case EIP_CALL_ENCAPSULATION_ERROR:
      return DCE_NOT_SUPPORTED;
   default:
      return DCE_COLLECTION_ERROR;
   }
}

static DataCollectionError CollectionErrorFromGeneralStatus(uint8_t status)
{
   switch (status)
   {
   case 0x04: // path segment error
   case 0x05: // path destination unknown
   case 0x08: // service not supported
   case 0x14: // attribute not supported
   case 0x26: // path size invalid
      return DCE_NOT_SUPPORTED;
   case 0x16: // object does not exist
      return DCE_NO_SUCH_INSTANCE;
   default:
      return DCE_COLLECTION_ERROR;
   }
}

DataCollectionError GetEtherNetIPAttribute(const InetAddress &address, uint16_t port, const wchar_t *symbolicPath, uint32_t timeoutMs,
                                           wchar_t *buffer, size_t size)
{
   uint32_t classId, instance, attribute;
   if (!CIP_ParseSymbolicPathW(symbolicPath, &classId, &instance, &attribute))
      return DCE_NOT_SUPPORTED;

   wchar_t addressText[MAX_IP_ADDR_TEXT_LEN];
   address.toString(addressText);
   SOCKET s = ConnectToHost(address, port, timeoutMs);
   if (s == INVALID_SOCKET)
   {
      wchar_t error[256];
      ovlog_debug_tag(DEBUG_TAG, 6, L"GetEtherNetIPAttribute(%ls:%d, %ls): cannot establish TCP connection (%ls)", addressText,
                      static_cast<int>(port), symbolicPath, GetLastSocketErrorText(error, 256));
      return DCE_COMM_ERROR;
   }

   CIP_EPATH path;
   CIP_EncodeAttributePath(classId, instance, attribute, &path);
   EIP_Status status;
   std::unique_ptr<EIP_Session> session = EIP_Session::connect(s, timeoutMs, &status);
   if (session == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"GetEtherNetIPAttribute(%ls:%d, %ls): session registration failed (%ls)", addressText,
                      static_cast<int>(port), symbolicPath, status.failureReason().cstr());
      return DCE_COMM_ERROR;
   }

   uint8_t value[EIP_ATTRIBUTE_BUFFER_SIZE];
   size_t valueSize = sizeof(value);
   status = session->getAttribute(path, value, &valueSize);
   if (status.callStatus != EIP_CALL_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"GetEtherNetIPAttribute(%ls:%d, %ls): request error (%ls)", addressText, static_cast<int>(port),
                      symbolicPath, status.failureReason().cstr());
      return CollectionErrorFromCallStatus(status.callStatus);
   }
   if (status.generalStatus != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"GetEtherNetIPAttribute(%ls:%d, %ls): CIP General Status: %02X (%ls)", addressText,
                      static_cast<int>(port), symbolicPath, status.generalStatus, CIP_GeneralStatusTextFromCode(status.generalStatus));
      return CollectionErrorFromGeneralStatus(status.generalStatus);
   }
   CIP_DecodeAttribute(value, valueSize, classId, attribute, buffer, size);
   return DCE_SUCCESS;
}
