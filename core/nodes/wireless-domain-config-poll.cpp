// A wireless domain's configuration poll: access points read from its bridge or controllers,
// created or updated by MAC address or name, and those no longer reported retired after
// their grace period.
#include "poll-tags.h"

#include "ovcore-classes-wirelessdomain.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-clock.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-status-batch.h"
#include "ovcore-objects-memory.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovtime.h>

#include <algorithm>
#include <vector>


// Moves the records of a list that was read into reported; false, having
// said so, for a list that could not be read.
bool WirelessDomain::acceptReportedList(ObjectArray<AccessPointInfo> *list, ObjectArray<AccessPointInfo> *reported)
{
   // A null list means the read failed, while an empty one is a good answer of zero access points.
   // The caller must keep the two apart, because a failed read shields missing access points from
   // retirement and an empty list does not.
   if (list == nullptr)
   {
      sendPollerMsg(L"\x7F"
                    L"e      Cannot retrieve access point list\r\n");
      return false;
   }
   sendPollerMsg(L"      %d access points reported\r\n", list->size());
   // The records change hands here: the list gives up ownership before its pointers are added to
   // reported, which the poll creates as the owner. Without this, deleting the list below would
   // free records that reported still points to.
   list->setOwner(Ownership::False);
   for (AccessPointInfo *info : *list)
      reported->add(info);
   delete list;
   return true;
}

// Collects the records of every source into reported and the sources that could not be read into
// failed. A controller goes in under its object id and the bridge as 0, the two forms that
// retireAccessPoints looks for. A named bridge replaces the controllers altogether: they are not
// asked even when the bridge fails.
void WirelessDomain::gatherAccessPoints(const String &bridgeName, ObjectArray<AccessPointInfo> *reported, std::vector<uint32_t> *failed)
{
   if (!bridgeName.isEmpty())
   {
      WirelessControllerBridge *bridge = getBridgeInterface();
      if (bridge == nullptr)
      {
         ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): cannot find bridge \"%ls\"", name, id,
                         bridgeName.cstr());
         sendPollerMsg(L"\x7F"
                       L"e   Cannot find wireless controller bridge interface \"%ls\"\r\n",
                       bridgeName.cstr());
         failed->push_back(0);
         return;
      }
      sendPollerMsg(L"   Reading access point list via bridge interface %ls\r\n", bridgeName.cstr());
      ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): poll started via bridge \"%ls\"", name, id,
                      bridgeName.cstr());
      if (!acceptReportedList(bridge->getAccessPoints(this), reported))
      {
         ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): cannot read access point list from bridge \"%ls\"",
                         name, id, bridgeName.cstr());
         failed->push_back(0);
      }
      return;
   }

   SharedObjectArray<Node> controllers = getControllers();
   ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): poll started (%d controllers)", name, id,
                   controllers.size());
   sendPollerMsg(L"\x7Fi   %d wireless controllers in domain\r\n", controllers.size());
   for (const std::shared_ptr<Node> &controller : controllers)
   {
      sendPollerMsg(L"   Reading access point list from wireless controller %ls\r\n", controller->getName());
      // One unreadable controller does not stop the walk. Its id is noted, and the records of the
      // others are still used.
      if (!acceptReportedList(controller->getAccessPoints(), reported))
      {
         ovlog_debug_tag(CONF_POLL_TAG, 6,
                         L"WirelessDomain::configurationPoll(%ls [%u]): cannot read access point list from controller \"%ls\" [%u]", name,
                         id, controller->getName(), controller->getId());
         failed->push_back(controller->getId());
      }
      // Leaving here gives a partial list, and the controllers not yet asked are not in failed.
      // configurationPoll therefore tests the same flag before it uses the result.
      if (IsServerFlagSet(AF_SHUTDOWN))
         return;
   }
}

// A record without a name names its access point after its radios; the
// name is cut as object names are.
static String ReportedName(const AccessPointInfo &info)
{
   // Two radios named radio0 and radio1 give "radio0/radio1". A record with neither a name nor
   // radios gives an empty string.
   StringBuffer reportedName;
   if (info.name != nullptr)
   {
      reportedName.append(info.name);
   }
   else
   {
      for (const RadioInterfaceInfo &radio : info.radioInterfaces)
      {
         if (reportedName.length() > 0)
            reportedName.append(L"/");
         reportedName.append(radio.name);
      }
   }
   wchar_t cut[NObject::NAME_SIZE];
   // Keeps at most NAME_SIZE - 1 characters and the terminator, so a name built here can be
   // compared with a stored one when FindByName looks for it.
   wcslcpy(cut, reportedName.cstr(), NObject::NAME_SIZE);
   return String(cut);
}

static bool IsReportedName(const AccessPointInfo &info, const wchar_t *name)
{
   // Compares just the part that an object name can hold. A longer reported name would otherwise
   // differ from its own cut copy and cause a rename on every poll. The record must have a name,
   // which the caller checks first.
   return wcsncmp(info.name, name, NObject::NAME_SIZE - 1) == 0;
}

// Positions in the poll's list of the domain's access points by MAC
// address, the first child of each address as the lookups take it: an
// open-addressed table probed in turn and kept at most half full, whose keys
// are the addresses the list holds, so that a lookup reads no access point.
class MacAddressIndex
{
 public:
   // room: how many access points the poll may add.
   MacAddressIndex(const std::vector<ReportedAccessPoint> &accessPoints, size_t room) : m_accessPoints(accessPoints)
   {
      // The slot count stays a power of two so that probe can use a mask in place of a division.
      // With 5 known access points and 10 records the bound is 30, so 16 doubles once to 32 slots.
      // The table never grows later, so room must cover every add that follows.
      size_t slots = 16;
      while (slots < 2 * (accessPoints.size() + room))
         slots *= 2;
      m_slots.assign(slots, -1);
      for (size_t i = 0; i < accessPoints.size(); i++)
         add(i);
   }

   void add(size_t position)
   {
      size_t slot = probe(m_accessPoints[position].macAddress);
      // An occupied slot here means the address is already present, and the earlier position
      // stays. Two entries with one address thus resolve to the first in the list.
      if (m_slots[slot] < 0)
         m_slots[slot] = static_cast<int32_t>(position);
   }

   // -1 when no access point of the list has the address.
   int32_t find(const MacAddress &macAddress) const { return m_slots[probe(macAddress)]; }

 private:
   // Returns either the slot that holds the address or the free slot where it would go, which
   // serves both add and find. In 32 slots a hash of 47 starts at slot 15 and moves on to 16, 17
   // and so on, wrapping from 31 to 0. The loop ends because at least half of the slots are free.
   size_t probe(const MacAddress &macAddress) const
   {
      size_t mask = m_slots.size() - 1;
      size_t slot = macAddress.hash() & mask;
      while ((m_slots[slot] >= 0) && !m_accessPoints[m_slots[slot]].macAddress.equals(macAddress))
         slot = (slot + 1) & mask;
      return slot;
   }

   // A reference to the caller's vector and not to its elements, so the vector may grow while the
   // index is in use. It must outlive the index, and entries must not be moved or removed, since
   // the slots hold positions.
   const std::vector<ReportedAccessPoint> &m_accessPoints;
   std::vector<int32_t> m_slots;
};

// The entry of the access point that a record without a valid MAC address
// names, found among the children by name.
static ReportedAccessPoint *FindByName(std::vector<ReportedAccessPoint> *accessPoints, const NetObj &domain, const wchar_t *name)
{
   // When no child has the name this is null, which matches no entry, and the caller then creates
   // an access point.
   std::shared_ptr<NetObj> child = domain.findChildObject(name, OBJECT_ACCESSPOINT);
   for (ReportedAccessPoint &entry : *accessPoints)
   {
      if (entry.object == child)
         return &entry;
   }
   return nullptr;
}

// Matches each record to an entry of accessPoints or creates one, then brings the object up to
// date. Entries it touches are marked as reported, and new ones are appended, so that
// retireAccessPoints afterwards sees the whole set.
void WirelessDomain::processReportedAccessPoints(const ObjectArray<AccessPointInfo> &reported, std::vector<ReportedAccessPoint> *accessPoints)
{
   ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): %d access points", name, id, reported.size());
   sendPollerMsg(L"   %d wireless access points found on all controllers\r\n", reported.size());
   AccessPointCounts counts;
   int *countOfState[] = {&counts.up, &counts.unprovisioned, &counts.down, &counts.unknown};
   // Sized for the worst case, in which every record adds an access point.
   MacAddressIndex byMacAddress(*accessPoints, reported.size());
   for (const AccessPointInfo *info : reported)
   {
      // The state comes from outside and is used as an array index, so values beyond the known
      // range are left uncounted. Counting is by record and comes before matching, so a record
      // whose access point cannot be stored still counts.
      if ((info->state >= AP_UP) && (info->state <= AP_UNKNOWN))
         (*countOfState[info->state])++;

      bool validMac = info->macAddr.isValid();
      ReportedAccessPoint *entry = nullptr;
      if (validMac)
      {
         int32_t position = byMacAddress.find(info->macAddr);
         if (position >= 0)
            entry = &(*accessPoints)[position];
      }
      else
      {
         String reportedName = ReportedName(*info);
         ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): Invalid MAC address on access point %ls", name, id,
                         reportedName.cstr());
         entry = FindByName(accessPoints, *this, reportedName.cstr());
      }

      bool isNew = (entry == nullptr);
      if (!isNew)
      {
         // A record without a name leaves the present name alone; the name made from radios is
         // used for lookup and creation, not for renaming.
         if ((info->name != nullptr) && !IsReportedName(*info, entry->object->getName()))
            entry->object->setName(info->name);
      }
      else
      {
         auto created = MakeObject<AccessPoint>(ReportedName(*info).cstr(), info->index, info->macAddr);
         // An object that could not be inserted is dropped before it reaches the list or the
         // index. A later record with the same address then tries again.
         if (!NetObjInsert(created, true, false))
         {
            sendPollerMsg(L"\x7Fw      Access point %ls not created: it cannot be stored\r\n", created->getName());
            continue;
         }
         ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): created new access point object %ls [%u]", name, id,
                         created->getName(), created->getId());
         sendPollerMsg(L"\x7Fi      Created new access point %ls\r\n", created->getName());
         accessPoints->push_back(ReportedAccessPoint{created, info->macAddr, false});
         // The pointer is taken after the push, which may have moved the whole vector to new
         // memory.
         entry = &accessPoints->back();
         // Indexing the new entry at once lets a second record with the same address, say from
         // another controller, update this object and not create a twin. Records without a valid
         // address stay out, as they are matched by name.
         if (validMac)
            byMacAddress.add(accessPoints->size() - 1);
      }
      entry->isReported = true;
      AccessPoint &accessPoint = *entry->object;
      // Stores the controller id that retireAccessPoints later compares with the failed sources,
      // so an access point that moved to another controller follows the new one.
      accessPoint.attachToDomain(id, info->controllerId);
      accessPoint.setIpAddress(info->ipAddr);
      // A known access point that is not up keeps the radios, vendor, model and serial it already
      // has. A new one takes them in any state, having nothing earlier to keep.
      if (isNew || (info->state == AP_UP))
      {
         accessPoint.updateRadioInterfaces(info->radioInterfaces);
         accessPoint.updateInfo(info->vendor, info->model, info->serial);
      }
      // Comes after the domain, address, radios and device details are set, so a new object is not
      // published half filled.
      if (isNew)
         accessPoint.publish();
      accessPoint.updateState(info->state);
      // Nonzero means an earlier poll missed this access point. Clearing it makes a later
      // disappearance start a full period again.
      if (accessPoint.getGracePeriodStart() != 0)
      {
         ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): access point %ls [%u] recovered from disappeared state",
                         name, id, accessPoint.getName(), accessPoint.getId());
         accessPoint.clearGracePeriod();
      }
   }
   // The counts are built in a local and stored in one step, so readers that take the mutex do not
   // see a half-counted poll.
   LockGuard guard(m_mutex);
   m_accessPointCounts = counts;
}

// Works on the entries left unmarked by processReportedAccessPoints and so must run after it. A
// missing access point is first marked, then deleted by a later poll once its period is over.
void WirelessDomain::retireAccessPoints(const std::vector<ReportedAccessPoint> &accessPoints, const std::vector<uint32_t> &failed)
{
   // The setting is in hours: the default of 72 gives 259200 seconds. Zero means no grace period,
   // and a missing access point is deleted by the first poll that misses it.
   uint32_t retentionTime = ConfigReadULong(L"Objects.AccessPoints.RetentionTime", 72) * 3600;
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): access point retention time is %u seconds", name, id,
                   retentionTime);
   // The bridge is the single source when it is used, so if it failed, absence from the list says
   // nothing about any access point.
   bool bridgeFailed = std::find(failed.begin(), failed.end(), 0u) != failed.end();
   if (bridgeFailed)
      return;

   time_t now = ClassesNow();
   for (const ReportedAccessPoint &entry : accessPoints)
   {
      AccessPoint &accessPoint = *entry.object;
      // An access point whose own controller could not be read is skipped, and a grace period
      // already running is neither cleared nor acted on.
      if (entry.isReported || (std::find(failed.begin(), failed.end(), accessPoint.getControllerId()) != failed.end()))
         continue;

      time_t gracePeriodStart = accessPoint.getGracePeriodStart();
      if ((retentionTime != 0) && (gracePeriodStart == 0))
      {
         ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): access point %ls [%u] disappeared, starting grace period",
                         name, id, accessPoint.getName(), accessPoint.getId());
         sendPollerMsg(L"\x7Fw      Access point %ls is no longer reported by controller\r\n", accessPoint.getName());
         accessPoint.markAsDisappeared();
      }
      else if ((retentionTime == 0) || (gracePeriodStart + static_cast<time_t>(retentionTime) < now))
      {
         ovlog_debug_tag(CONF_POLL_TAG, 5, L"WirelessDomain::configurationPoll(%ls [%u]): deleting non-existent access point %ls [%u]", name, id,
                         accessPoint.getName(), accessPoint.getId());
         sendPollerMsg(L"\x7Fw      Access point %ls deleted\r\n", accessPoint.getName());
         accessPoint.deleteObject();
      }
   }
}

void WirelessDomain::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = configurationPollState();
   int64_t startTime;
   // A refused start returns without EndObjectPoll; once the start succeeds, each way out below
   // calls it.
   if (!BeginObjectPoll(*this, *this, state, poller, session, requestId, &startTime))
      return;
   poller->setStatus(L"access points");

   SharedString bridgeName = getCustomAttribute(L"wlanlink");
   ObjectArray<AccessPointInfo> reported(0, 64, Ownership::True);
   std::vector<uint32_t> failed;
   gatherAccessPoints(String(bridgeName.cstr()), &reported, &failed);
   // A gathering cut short by shutdown must not go further: access points of controllers not yet
   // asked would look missing and could be retired.
   if (IsServerFlagSet(AF_SHUTDOWN))
   {
      EndObjectPoll(*this, *this, state, startTime);
      return;
   }

   std::vector<ReportedAccessPoint> accessPoints;
   for (std::shared_ptr<NObject> &child : childListSnapshot())
   {
      // The class is tested before the pointer is moved out of the snapshot, and other children,
      // such as the controller nodes, are passed over.
      if (static_cast<NetObj &>(*child).getObjectClass() == OBJECT_ACCESSPOINT)
      {
         auto accessPoint = std::static_pointer_cast<AccessPoint>(std::move(child));
         // Read before the pointer is moved into the entry on the next line, where the address is
         // kept beside it for the index.
         MacAddress macAddress = accessPoint->getMacAddress();
         accessPoints.push_back(ReportedAccessPoint{std::move(accessPoint), macAddress, false});
      }
   }
   {
      // The domain counts its access points once, not once for each that
      // changes.
      StatusRecalculationBatch statusBatch;
      processReportedAccessPoints(reported, &accessPoints);
      // Runs inside the same batch, so status changes from updates and from retirements are
      // gathered together. The batch closes with this block, before the hook script starts.
      retireAccessPoints(accessPoints, failed);
   }

   poller->setStatus(L"hook");
   executeHookScript(L"ConfigurationPoll");
   sendPollerMsg(L"Configuration poll finished\r\n");
   ovlog_debug_tag(CONF_POLL_TAG, 6, L"WirelessDomain::configurationPoll(%ls [%u]): poll finished", name, id);
   {
      LockGuard guard(m_mutex);
      // Both flags change under the mutex and after the hook, so the script still runs with the
      // flags as they were before this poll.
      m_runtimeFlags &= ~ODF_NEW_OBJECT;
      m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   }
   EndObjectPoll(*this, *this, state, startTime);
}
