// What the interface's node and topology polls change besides addresses and
// peers: hardware address, VLANs, OSPF data, the expected state, and the
// states kept across a target's maintenance (announced after it in
// nodes/interface-maintenance-events.cpp).
#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-classes-macdb.h"

// Applies poll results to the interface under m_mutex and marks it modified. VLANs, OSPF data and
// the expected state are compared with the stored values first, so a poll that finds nothing new
// leaves the interface unmarked. OSPF values count only while IF_OSPF_INFORMATION is set in
// m_flags, and the expected state is a bit field in the same word, so both must be changed without
// disturbing the other flags.
static const uint32_t EXPECTED_STATE_EVENTS[] = {SYS_IF_EXPECTED_STATE_UP, SYS_IF_EXPECTED_STATE_DOWN, SYS_IF_EXPECTED_STATE_IGNORE};

void Interface::setMacAddress(const MacAddress &address, bool updateMacDatabase)
{
   LockGuard guard(m_mutex);
   if (updateMacDatabase)
   {
      // Must run before the assignment: the call gets only the interface, so the old address still
      // has to be in it. Adding comes last for the same reason, with the new address in place.
      MacDbRemoveInterface(*this);
      m_macAddress = address;
      MacDbAddInterface(std::static_pointer_cast<Interface>(self()));
   }
   else
   {
      m_macAddress = address;
   }
   setModified(CHANGE_INTERFACE_DATA);
}

// Null and empty lists count as equal. Order matters: {10, 20} and {20, 10} differ.
static bool SameVlans(const IntegerArray<uint32_t> *a, const IntegerArray<uint32_t> *b)
{
   int sizeA = (a != nullptr) ? a->size() : 0;
   int sizeB = (b != nullptr) ? b->size() : 0;
   if (sizeA != sizeB)
      return false;
   for (int i = 0; i < sizeA; i++)
      if (a->get(i) != b->get(i))
         return false;
   return true;
}

// Takes ownership of vlans: the array is either deleted here as a duplicate or kept in m_vlans, so
// the caller must not use it afterwards.
void Interface::updateVlans(IntegerArray<uint32_t> *vlans)
{
   LockGuard guard(m_mutex);
   if (SameVlans(m_vlans, vlans))
   {
      delete vlans;
      return;
   }
   delete m_vlans;
   m_vlans = vlans;
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::setOSPFInformation(uint32_t area, int16_t type, int16_t state)
{
   LockGuard guard(m_mutex);
   // Worked out before the fields are overwritten. The flag test makes a first report count as a
   // change even when its values equal the stored ones.
   bool changed = (m_flags & IF_OSPF_INFORMATION) == 0 || m_ospfArea != area || m_ospfType != type || m_ospfState != state;
   m_flags |= IF_OSPF_INFORMATION;
   m_ospfArea = area;
   m_ospfType = type;
   m_ospfState = state;
   if (changed)
      setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
}

bool Interface::getOSPFInformation(uint32_t *area, int16_t *type, int16_t *state) const
{
   LockGuard guard(m_mutex);
   // On false the output arguments are left untouched.
   if ((m_flags & IF_OSPF_INFORMATION) == 0)
      return false;
   *area = m_ospfArea;
   *type = m_ospfType;
   *state = m_ospfState;
   return true;
}

int16_t Interface::getStpPortState() const
{
   LockGuard guard(m_mutex);
   return m_stpPortState;
}

int16_t Interface::getDot1xPaeAuthState() const
{
   LockGuard guard(m_mutex);
   return m_dot1xPaeAuthState;
}

int16_t Interface::getDot1xBackendAuthState() const
{
   LockGuard guard(m_mutex);
   return m_dot1xBackendAuthState;
}

void Interface::clearOSPFInformation()
{
   LockGuard guard(m_mutex);
   if ((m_flags & IF_OSPF_INFORMATION) == 0)
      return;
   m_flags &= ~IF_OSPF_INFORMATION;
   m_ospfArea = 0;
   m_ospfType = 0;
   m_ospfState = 0;
   setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
}

// The caller must hold m_mutex, as setExpectedState does.
void Interface::setExpectedStateInternal(int state)
{
   int current = static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
   if (state == current)
      return;
   // The final mask keeps an oversized state from spilling into neighbouring flags.
   m_flags = (m_flags & ~IF_EXPECTED_STATE_MASK) | ((static_cast<uint32_t>(state) << IF_EXPECTED_STATE_SHIFT) & IF_EXPECTED_STATE_MASK);
   setModified(CHANGE_PROPERTIES);
   // Guards the table index below. A state outside this range is still stored and marked, but
   // posts no event.
   if (state < IF_EXPECTED_STATE_UP || state > IF_EXPECTED_STATE_IGNORE)
      return;
   SharedObjectArray<NetObj> *parents = getParents(-1);
   for (int i = 0; i < parents->size(); i++)
      EventBuilder(EXPECTED_STATE_EVENTS[state], parents->get(i)->getId()).param(L"interfaceIndex", m_ifIndex).param(L"interfaceName", name).post();
   delete parents;
}

void Interface::setExpectedState(int state)
{
   LockGuard guard(m_mutex);
   setExpectedStateInternal(state);
}

void Interface::saveStateBeforeMaintenance(uint32_t targetId)
{
   LockGuard guard(m_mutex);
   // A second save for the same target replaces the first; other targets keep their own entries.
   m_statesBeforeMaintenance[targetId] = {m_status, m_lastKnownOperState, m_lastKnownAdminState, m_dot1xPaeAuthState, m_dot1xBackendAuthState,
                                          m_stpPortState};
   setModified(CHANGE_INTERFACE_DATA);
}

bool Interface::isPointToPoint() const
{
   static const uint32_t POINT_TO_POINT_TYPES[] = {16, 19, 22, 23, 28, 33, 45, 94, 95, 96, 97, 118, 143, 154, 168, 169};
   LockGuard guard(m_mutex);
   for (uint32_t type : POINT_TO_POINT_TYPES)
      if (m_ifType == type)
         return true;
   // Without this test an empty list would pass the loop and count as point-to-point.
   if (m_ipAddressList.isEmpty())
      return false;
   for (int i = 0; i < m_ipAddressList.size(); i++)
   {
      const InetAddress &a = m_ipAddressList.get(i);
      bool narrow = (a.getFamily() == AF_INET) ? (a.getMaskBits() >= 30 && a.getAddressV4() < 0xE0000000)
                                               : (a.getMaskBits() >= 126 && a.getAddressV6()[0] != 0xFF);
      if (!narrow)
         return false;
   }
   return true;
}
