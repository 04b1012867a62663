// The server's address lists in address_lists: their elements, the read
// and whole-list replacement of one list type, and the topology-excluded
// subnets kept in memory.
#include "ovcore-topology-address-lists.h"
#include "ovcore-topology.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>

#include <cwchar>
#include <memory>
#include <mutex>
#include <shared_mutex>

#define DEBUG_TAG L"topology.addrlist"

static constexpr size_t MAX_COMMENT_LENGTH = 255;

static int ClampMaskBits(int bits, const InetAddress &address)
{
   if (bits < 0)
      return 0;
   return (bits > address.getMaxMaskBits()) ? address.getMaxMaskBits() : bits;
}

// Bits of a dotted IPv4 mask: 32 minus its trailing zero bits.
static int MaskBitsOfDottedMask(uint32_t mask)
{
   int bits = 32;
   while ((bits > 0) && ((mask & 1) == 0))
   {
      mask >>= 1;
      bits--;
   }
   return bits;
}

InetAddressListElement::InetAddressListElement(const OVCPMessage &msg, uint32_t baseId)
{
   m_type = msg.getFieldAsInt16(baseId);
   m_baseAddress = msg.getFieldAsInetAddress(baseId + 1);
   if (m_type == INET_ADDRESS_LIST_SUBNET)
      m_baseAddress.setMaskBits(ClampMaskBits(msg.getFieldAsInt16(baseId + 2), m_baseAddress));
   else
      m_endAddress = msg.getFieldAsInetAddress(baseId + 2);
   m_zoneUIN = msg.getFieldAsInt32(baseId + 3);
   m_proxyId = msg.getFieldAsUInt32(baseId + 4);
   wchar_t comments[MAX_COMMENT_LENGTH + 1];
   m_comments = msg.getFieldAsString(baseId + 5, comments, MAX_COMMENT_LENGTH + 1);
}

InetAddressListElement::InetAddressListElement(db_result_t *result, int row)
{
   m_type = DBGetFieldInt32(result, row, 0);
   m_baseAddress = DBGetFieldInetAddr(result, row, 1);
   if (m_type == INET_ADDRESS_LIST_SUBNET)
   {
      wchar_t text[64];
      DBGetField(result, row, 2, text, 64);
      wchar_t *end;
      long bits = wcstol(text, &end, 10);
      if ((*end == 0) && (bits != 0))
      {
         m_baseAddress.setMaskBits(ClampMaskBits(static_cast<int>(bits), m_baseAddress));
      }
      else if (m_baseAddress.getFamily() == AF_INET)
      {
         InetAddress mask = InetAddress::parse(text);
         if (mask.getFamily() == AF_INET)
            m_baseAddress.setMaskBits(MaskBitsOfDottedMask(mask.getAddressV4()));
      }
   }
   else
   {
      m_endAddress = DBGetFieldInetAddr(result, row, 2);
   }
   m_zoneUIN = DBGetFieldInt32(result, row, 3);
   m_proxyId = DBGetFieldUInt32(result, row, 4);
   m_comments = DBGetFieldAsString(result, row, 5);
}

InetAddressListElement::InetAddressListElement(const InetAddress &first, const InetAddress &last, int32_t zoneUIN, uint32_t proxyId)
    : m_type(INET_ADDRESS_LIST_RANGE), m_zoneUIN(zoneUIN), m_proxyId(proxyId), m_baseAddress(first), m_endAddress(last)
{
}

InetAddressListElement::InetAddressListElement(const InetAddress &address, int maskBits)
    : m_type(INET_ADDRESS_LIST_SUBNET), m_zoneUIN(0), m_proxyId(0), m_baseAddress(address)
{
   m_baseAddress.setMaskBits(ClampMaskBits(maskBits, m_baseAddress));
}

void InetAddressListElement::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int16_t>(m_type));
   msg->setField(baseId + 1, m_baseAddress);
   if (m_type == INET_ADDRESS_LIST_SUBNET)
      msg->setField(baseId + 2, static_cast<int16_t>(m_baseAddress.getMaskBits()));
   else
      msg->setField(baseId + 2, m_endAddress);
   msg->setField(baseId + 3, m_zoneUIN);
   msg->setField(baseId + 4, m_proxyId);
   msg->setField(baseId + 5, m_comments.cstr());
}

bool InetAddressListElement::contains(const InetAddress &address) const
{
   return (m_type == INET_ADDRESS_LIST_SUBNET) ? m_baseAddress.contains(address) : address.inRange(m_baseAddress, m_endAddress);
}

String InetAddressListElement::toString() const
{
   StringBuffer text(m_baseAddress.toString());
   if (m_type == INET_ADDRESS_LIST_SUBNET)
      text.appendFormattedString(L"/%d", m_baseAddress.getMaskBits());
   else
      text.append(L"-").append(m_endAddress.toString());
   if (m_zoneUIN != -1)
      text.appendFormattedString(L"@%d", m_zoneUIN);
   return text;
}

// Only a range keeps its ends: every other type is read as a subnet.
InetAddress InetAddressListElement::getFirstAddress() const
{
   return (m_type == INET_ADDRESS_LIST_RANGE) ? m_baseAddress : m_baseAddress.getSubnetAddress();
}

InetAddress InetAddressListElement::getLastAddress() const
{
   return (m_type == INET_ADDRESS_LIST_RANGE) ? m_endAddress : m_baseAddress.getSubnetBroadcast();
}

ObjectArray<InetAddressListElement> *LoadServerAddressList(int listType)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = nullptr;
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT addr_type,addr1,addr2,zone_uin,proxy_id,comments FROM address_lists WHERE list_type=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(listType));
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return nullptr;
   int count = DBGetNumRows(result);
   auto list = new ObjectArray<InetAddressListElement>(count, 16, Ownership::True);
   for (int row = 0; row < count; row++)
      list->add(new InetAddressListElement(result, row));
   DBFreeResult(result);
   return list;
}

static bool DeleteAddressList(db_handle_t *hdb, uint32_t listType)
{
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM address_lists WHERE list_type=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, listType);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

static bool InsertAddressListEntries(db_handle_t *hdb, const OVCPMessage &msg, uint32_t listType, int count)
{
   db_statement_t *statement =
       DBPrepare(hdb,
                 L"INSERT INTO address_lists (list_type,addr_type,addr1,addr2,community_id,zone_uin,proxy_id,comments) "
                 L"VALUES (?,?,?,?,?,?,?,?)",
                 count > 1);
   if (statement == nullptr)
      return false;
   bool success = true;
   for (int i = 0; success && (i < count); i++)
   {
      InetAddressListElement element(msg, VID_LIST_BASE + static_cast<uint32_t>(i) * 10);
      String lastOrBits = (element.getType() == INET_ADDRESS_LIST_SUBNET) ? String::toString(element.getBaseAddress().getMaskBits())
                                                                          : element.getEndAddress().toString();
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, listType);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(element.getType()));
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, element.getBaseAddress().toString().cstr(), DB_BIND_TRANSIENT);
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, lastOrBits.cstr(), DB_BIND_TRANSIENT);
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(0));
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, element.getZoneUIN());
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, element.getProxyId());
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, element.getComments(), DB_BIND_TRANSIENT);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}

bool UpdateAddressListFromMessage(const OVCPMessage &msg)
{
   uint32_t listType = msg.getFieldAsUInt32(VID_ADDR_LIST_TYPE);
   int count = ReadListCount(msg, VID_NUM_RECORDS);
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       { return DeleteAddressList(hdb, listType) && ((count < 1) || InsertAddressListEntries(hdb, msg, listType, count)); });
}

static std::shared_mutex s_excludedSubnetsLock;
static std::unique_ptr<ObjectArray<InetAddressListElement>> s_excludedSubnets;

bool ReloadTopologyExcludedSubnets()
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> loaded(LoadServerAddressList(ADDRESS_LIST_TOPOLOGY_EXCLUDED));
   if (loaded == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 2, L"Cannot read topology excluded subnets, the loaded entries stay in force");
      return false;
   }
   int count = loaded->size();
   {
      std::unique_lock<std::shared_mutex> guard(s_excludedSubnetsLock);
      s_excludedSubnets.swap(loaded);
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"Loaded %d topology excluded subnet entries", count);
   return true;
}

bool LoadTopologyExcludedSubnets()
{
   return ReloadTopologyExcludedSubnets();
}

bool AddressListHolds(const ObjectArray<InetAddressListElement> &list, int32_t zoneUIN, const InetAddress &address)
{
   for (int i = 0; i < list.size(); i++)
   {
      const InetAddressListElement *element = list.get(i);
      if (((element->getZoneUIN() == -1) || (element->getZoneUIN() == zoneUIN)) && element->contains(address))
         return true;
   }
   return false;
}

bool IsAddressInTopologyExcludedSubnet(int32_t zoneUIN, const InetAddress &address)
{
   std::shared_lock<std::shared_mutex> guard(s_excludedSubnetsLock);
   return (s_excludedSubnets != nullptr) && AddressListHolds(*s_excludedSubnets, zoneUIN, address);
}
