// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
// Its own settings are the node that runs its web service requests and the
// geo areas its location is checked against; clients read and change them
// in the object message, and a deleted proxy node is forgotten. A change of
// its instance discovery items makes the next instance discovery poll due.
// It can be put into maintenance: entering records who did it and why and
// announces it with an event, leaving restores the state saved on entry;
// either is a logged no-op when the target already is in that mode.
//
// So far removing a template leaves nothing to delete or unbind and there
// is no value cache to load.
//
// Thread-safety: as NetObj; the settings and the pending flag are guarded by
// the object's mutex.
#pragma once

#include "ovcore-datacoll-owner.h"

// Change bit: the target's own settings (web service proxy, geo areas).
#define CHANGE_DC_TARGET 0x00020000u

// How the target's location is checked against its geo areas.
#define GEOLOCATION_NO_CONTROL 0
#define GEOLOCATION_RESTRICTED_AREAS 1
#define GEOLOCATION_ALLOWED_AREAS 2

class DataCollectionTarget : public DataCollectionOwner
{
 public:
   bool isDataCollectionTarget() const override { return true; }
   bool isEventSource() const override { return true; }
   virtual bool isDataCollectionDisabled() const { return false; }

   void onObjectDelete(const NetObj &object) override;
   void onInstanceDiscoveryChange() override;
   // While set, the next instance discovery poll runs whatever its interval.
   bool isInstanceDiscoveryPending() const;

   uint32_t getWebServiceProxy() const;
   int32_t getGeoLocationControlMode() const;
   IntegerArray<uint32_t> getGeoAreas() const;
   bool isGeoAreaReferenced(uint32_t areaId) const;
   // Removes the first occurrence only.
   void removeGeoArea(uint32_t areaId);

   // Deletes (removeDCI) or unbinds the target's copies of the source's items.
   virtual void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI);
   // Loads the last values of every item from the database.
   void updateDciCache();
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool isMaintenanceApplicable() const override { return true; }

   // The worst status code its status-relevant items read, 5 when none.
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Adds the last values of the items shown in the object overview and tooltip.
   void fillMessageUnlockedEssential(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;

 private:
   int32_t m_geoLocationControlMode = GEOLOCATION_NO_CONTROL;
   IntegerArray<uint32_t> m_geoAreas{16, 16};
   bool m_instanceDiscoveryPending = false;
   uint32_t m_webServiceProxy = 0;
};
