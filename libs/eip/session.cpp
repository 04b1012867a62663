// Sessions and the unconnected explicit messages they carry: a CIP request
// in the unconnected data item of a SendRRData, after a null address item.
#include "eip-encapsulation.h"
#include "eip-replies.h"

#include <ovbytestream.h>

#include <algorithm>
#include <cstring>

static constexpr uint16_t EIP_PROTOCOL_VERSION = 1;
static constexpr uint16_t CPF_NULL_ADDRESS_ITEM = 0x0000;
static constexpr uint16_t CPF_UNCONNECTED_DATA_ITEM = 0x00B2;
static constexpr uint8_t CIP_GET_ATTRIBUTE_SINGLE = 0x0E;
static constexpr uint8_t CIP_REPLY_FLAG = 0x80;

static std::vector<uint8_t> Bytes(const ByteStream &stream)
{
   return std::vector<uint8_t>(stream.buffer(), stream.buffer() + stream.size());
}

EIP_Session::EIP_Session(SOCKET s, uint32_t handle, uint32_t timeoutMs) : m_socket(s), m_handle(handle), m_timeout(timeoutMs) {}

std::unique_ptr<EIP_Session> EIP_Session::connect(SOCKET s, uint32_t timeoutMs, EIP_Status *status)
{
   ByteStream request(4);
   request.writeL(EIP_PROTOCOL_VERSION);
   request.writeL(static_cast<uint16_t>(0)); // options
   EIP_Message reply;
   *status = EIP_Exchange(s, EIP_REGISTER_SESSION, 0, Bytes(request), timeoutMs, &reply);
   if (status->isSuccess() && (reply.session == 0))
      *status = EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   if (!status->isSuccess())
   {
      closesocket(s);
      return nullptr;
   }
   return std::unique_ptr<EIP_Session>(new EIP_Session(s, reply.session, timeoutMs));
}

// The device answers no UnRegisterSession: it closes its end.
EIP_Session::~EIP_Session()
{
   EIP_SendMessage(m_socket, EIP_UNREGISTER_SESSION, m_handle, std::vector<uint8_t>(), m_timeout);
   closesocket(m_socket);
}

static std::vector<uint8_t> SendRRDataRequest(const uint8_t *cipRequest, size_t cipSize, uint32_t timeoutMs)
{
   ByteStream request(16 + cipSize);
   request.writeL(static_cast<uint32_t>(0)); // interface handle: CIP
   request.writeL(static_cast<uint16_t>(std::min<uint32_t>(std::max<uint32_t>(timeoutMs / 1000, 1), 0xFFFF)));
   request.writeL(static_cast<uint16_t>(2));
   request.writeL(CPF_NULL_ADDRESS_ITEM);
   request.writeL(static_cast<uint16_t>(0));
   request.writeL(CPF_UNCONNECTED_DATA_ITEM);
   request.writeL(static_cast<uint16_t>(cipSize));
   request.write(cipRequest, cipSize);
   return Bytes(request);
}

// A CIP reply: the service with the reply bit, a reserved byte, the general
// status, the count of extended status words, those words, then the data.
static EIP_Status ParseCipReply(const uint8_t *reply, size_t length, uint8_t service, void *buffer, size_t *size)
{
   if ((length < 4) || (reply[0] != (service | CIP_REPLY_FLAG)))
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   uint8_t generalStatus = reply[2];
   size_t extendedBytes = static_cast<size_t>(reply[3]) * 2;
   if (4 + extendedBytes > length)
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   if (generalStatus != 0)
   {
      uint16_t extendedStatus = (extendedBytes > 0) ? static_cast<uint16_t>(reply[4] | (reply[5] << 8)) : 0;
      return EIP_Status::cipError(generalStatus, extendedStatus);
   }
   size_t dataSize = length - 4 - extendedBytes;
   if (dataSize > *size)
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   // An empty value may come for a buffer of no size, which memcpy must not see.
   if (dataSize > 0)
      memcpy(buffer, reply + 4 + extendedBytes, dataSize);
   *size = dataSize;
   return EIP_Status::success();
}

EIP_Status EIP_ParseAttributeReply(const std::vector<uint8_t> &data, void *buffer, size_t *size)
{
   size_t offset, length;
   // The item count follows the interface handle and the time-out.
   if (!EIP_FindItem(data, 6, CPF_UNCONNECTED_DATA_ITEM, &offset, &length))
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   return ParseCipReply(data.data() + offset, length, CIP_GET_ATTRIBUTE_SINGLE, buffer, size);
}

EIP_Status EIP_Session::getAttribute(const CIP_EPATH &path, void *buffer, size_t *size)
{
   uint8_t cipRequest[2 + sizeof(path.value)];
   cipRequest[0] = CIP_GET_ATTRIBUTE_SINGLE;
   cipRequest[1] = path.size / 2;
   memcpy(cipRequest + 2, path.value, path.size);
   EIP_Message reply;
   EIP_Status status =
       EIP_Exchange(m_socket, EIP_SEND_RR_DATA, m_handle, SendRRDataRequest(cipRequest, 2 + path.size, m_timeout), m_timeout, &reply);
   if (!status.isSuccess())
      return status;
   if (reply.session != m_handle)
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   return EIP_ParseAttributeReply(reply.data, buffer, size);
}
