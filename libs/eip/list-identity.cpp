// The device identity: the one-block record and the List Identity request,
// which needs no session.
#include "eip-encapsulation.h"
#include "eip-replies.h"

#include <ovbytestream.h>

#include <cstring>
#include <new>
#include <type_traits>

// The block is released with one MemFree and no destructor runs.
static_assert(std::is_trivially_destructible<InetAddress>::value, "CIP_Identity holds the address in a plain heap block");

CIP_Identity *CIP_CreateIdentity(const wchar_t *productName, size_t nameLength)
{
   void *block = MemAllocZeroed(sizeof(CIP_Identity) + (nameLength + 1) * sizeof(wchar_t));
   if (block == nullptr)
      return nullptr;
   auto identity = static_cast<CIP_Identity *>(block);
   new (&identity->ipAddress) InetAddress();
   identity->productName = reinterpret_cast<wchar_t *>(identity + 1);
   wmemcpy(identity->productName, productName, nameLength);
   identity->productName[nameLength] = 0;
   return identity;
}

static constexpr uint16_t CPF_IDENTITY_ITEM = 0x000C;
// Protocol version, socket address, vendor, device type, product code,
// revision, status and serial number come before the name's length byte.
static constexpr size_t IDENTITY_FIXED_SIZE = 32;

// Null when the item is too short for its fields.
static CIP_Identity *ParseIdentityItem(ConstByteStream &in)
{
   size_t itemLength = in.remaining();
   if (itemLength < IDENTITY_FIXED_SIZE + 2)
      return nullptr;
   uint16_t protocolVersion = in.readUInt16L();
   in.readUInt16B(); // address family
   uint16_t tcpPort = in.readUInt16B();
   uint32_t address = in.readUInt32B();
   in.seek(8, 1);
   uint16_t vendor = in.readUInt16L();
   uint16_t deviceType = in.readUInt16L();
   uint16_t productCode = in.readUInt16L();
   uint8_t major = in.readByte();
   uint8_t minor = in.readByte();
   uint16_t status = in.readUInt16L();
   uint32_t serialNumber = in.readUInt32L();
   size_t nameLength = in.readByte();
   if (IDENTITY_FIXED_SIZE + 1 + nameLength + 1 > itemLength)
      return nullptr;
   // Latin-1: every byte is the character of the same code.
   wchar_t name[256];
   for (size_t i = 0; i < nameLength; i++)
      name[i] = in.readByte();
   CIP_Identity *identity = CIP_CreateIdentity(name, nameLength);
   if (identity == nullptr)
      return nullptr;
   identity->state = in.readByte();
   identity->protocolVersion = protocolVersion;
   identity->tcpPort = tcpPort;
   identity->ipAddress = InetAddress(address);
   identity->vendor = vendor;
   identity->deviceType = deviceType;
   identity->productCode = productCode;
   identity->productRevisionMajor = major;
   identity->productRevisionMinor = minor;
   identity->status = status;
   identity->serialNumber = serialNumber;
   return identity;
}

CIP_Identity *EIP_ParseListIdentityReply(const std::vector<uint8_t> &data)
{
   size_t offset, length;
   if (!EIP_FindItem(data, 0, CPF_IDENTITY_ITEM, &offset, &length))
      return nullptr;
   ConstByteStream item(data.data() + offset, length);
   return ParseIdentityItem(item);
}

CIP_Identity *EIP_ListIdentity(const InetAddress &address, uint16_t port, uint32_t timeoutMs, EIP_Status *status)
{
   SOCKET s = ConnectToHost(address, port, timeoutMs);
   if (s == INVALID_SOCKET)
   {
      *status = EIP_Status::callFailure(EIP_CALL_CONNECT_FAILED);
      return nullptr;
   }
   EIP_Message reply;
   *status = EIP_Exchange(s, EIP_LIST_IDENTITY, 0, std::vector<uint8_t>(), timeoutMs, &reply);
   closesocket(s);
   if (!status->isSuccess())
      return nullptr;
   CIP_Identity *identity = EIP_ParseListIdentityReply(reply.data);
   if (identity == nullptr)
      *status = EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   return identity;
}
