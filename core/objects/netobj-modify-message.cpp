// A client's modify request in message form: the common fields it carries
// replace the object's, each only when present.
#include "ovcore-objects-netobj.h"
#include "status-settings.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

// Stores the fields of a request message in the object, in three phases driven by runModification:
// a check that changes nothing, a step under m_mutex, and a step after the unlock for time zone,
// custom attributes, responsible users, port stop list and access rights. The URL, user and port
// lists arrive as a count plus fields spaced 10 ids apart per entry. The JSON form shares
// runModification and this method, so a change to either affects both. Here the caller holds
// m_mutex; the name is cut to NAME_SIZE - 1 characters and characters below a space become spaces.
void NetObj::setNameFromRequest(const wchar_t *text)
{
   wcslcpy(name, text, NAME_SIZE);
   for (wchar_t *c = name; *c != 0; c++)
   {
      if (*c < L' ')
         *c = L' ';
   }
}

// The size arrives in bytes and a remainder is dropped: 14 bytes give 3 values. The zeros are
// added first because getFieldAsInt32Array fills a buffer whose elements must already exist.
IntegerArray<uint32_t> ReadInt32Array(const OVCPMessage &msg, uint32_t fieldId)
{
   size_t size = 0;
   msg.getBinaryFieldPtr(fieldId, &size);
   IntegerArray<uint32_t> values;
   for (size_t i = 0; i < size / 4; i++)
      values.add(0);
   msg.getFieldAsInt32Array(fieldId, values.size(), values.getBuffer());
   return values;
}

// Reads the settings as one group: modifyFromMessageInternal tests just the algorithm field for
// presence, and the values are not merged with the current ones as in the JSON form.
static StatusSettings ReadStatusSettings(const OVCPMessage &msg)
{
   StatusSettings settings;
   settings.calcAlg = msg.getFieldAsInt16(VID_STATUS_CALCULATION_ALG);
   settings.propAlg = msg.getFieldAsInt16(VID_STATUS_PROPAGATION_ALG);
   settings.fixedStatus = msg.getFieldAsInt16(VID_FIXED_STATUS);
   settings.shift = msg.getFieldAsInt16(VID_STATUS_SHIFT);
   for (uint32_t i = 0; i < 4; i++)
      settings.translation[i] = msg.getFieldAsInt16(VID_STATUS_TRANSLATION_1 + i);
   settings.singleThreshold = msg.getFieldAsInt16(VID_STATUS_SINGLE_THRESHOLD);
   for (uint32_t i = 0; i < 4; i++)
      settings.thresholds[i] = msg.getFieldAsInt16(VID_STATUS_THRESHOLD_1 + i);
   return settings;
}

SharedString ReadSharedString(const OVCPMessage &msg, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   // A maxLength of 0 means no limit. The length counts characters: with 5, a text of 8 is cut
   // after the fifth.
   if ((text != nullptr) && (maxLength > 0) && (wcslen(text) > maxLength))
      text[maxLength] = 0;
   SharedString result(text);
   MemFree(text);
   return result;
}

// Common frame of both request forms. lockedStep runs with m_mutex held and unlockedStep after its
// release, so work that must not happen under m_mutex belongs in the second. A failed check or
// locked step returns without marking the object modified.
uint32_t NetObj::runModification(uint32_t checkResult, const std::function<uint32_t()> &lockedStep,
                                 const std::function<uint32_t()> &unlockedStep)
{
   if (checkResult != RCC_SUCCESS)
      return checkResult;
   m_mutex.lock();
   uint32_t rcc = lockedStep();
   m_mutex.unlock();
   // A class's locked step refuses before it changes anything.
   if (rcc != RCC_SUCCESS)
      return rcc;
   rcc = unlockedStep();
   // Marked even when the unlocked step failed, since the changes of the locked step are already
   // in place and need saving.
   setModified(CHANGE_ALL);
   return rcc;
}

// The time zone a request names, with its rule (empty when absent); false
// when the request leaves the time zone alone.
static bool ReadTimeZoneRequest(const OVCPMessage &msg, wchar_t *name, wchar_t *rule, size_t size)
{
   if (!msg.isFieldExist(VID_TIMEZONE))
      return false;
   msg.getFieldAsString(VID_TIMEZONE, name, size);
   msg.getFieldAsString(VID_TIMEZONE_RULE, rule, size);
   return true;
}

uint32_t NetObj::modifyFromMessage(const OVCPMessage &msg, ClientSession *session)
{
   return runModification(
       checkMessageModification(msg, session), [&] { return modifyFromMessageInternal(msg, session); },
       [&] { return modifyFromMessageInternalStage2(msg, session); });
}

uint32_t NetObj::checkMessageModification(const OVCPMessage &msg, ClientSession *) const
{
   wchar_t timeZone[256], rule[256];
   if (ReadTimeZoneRequest(msg, timeZone, rule, 256) && (timeZone[0] != 0))
   {
      uint32_t rcc = checkTimeZone(timeZone, rule);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   // Custom attributes are tested before anything is stored, so a bad list refuses the request
   // while the name and other fields are still unchanged.
   return msg.isFieldExist(VID_NUM_CUSTOM_ATTRIBUTES) ? checkCustomAttributesFromMessage(msg) : RCC_SUCCESS;
}

uint32_t NetObj::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *)
{
   if (msg.isFieldExist(VID_OBJECT_NAME))
   {
      wchar_t text[NAME_SIZE];
      msg.getFieldAsString(VID_OBJECT_NAME, text, NAME_SIZE);
      setNameFromRequest(text);
   }
   if (msg.isFieldExist(VID_ALIAS))
      m_alias = ReadSharedString(msg, VID_ALIAS);
   // Without a mask field the mask has its 32 bits set, so the flags are not limited to a part.
   if (msg.isFieldExist(VID_FLAGS))
      updateFlags(msg.getFieldAsUInt32(VID_FLAGS), msg.isFieldExist(VID_FLAGS_MASK) ? msg.getFieldAsUInt32(VID_FLAGS_MASK) : 0xFFFFFFFF);
   if (msg.isFieldExist(VID_IS_SYSTEM))
      m_isHidden = msg.getFieldAsBoolean(VID_IS_SYSTEM);
   if (msg.isFieldExist(VID_NAME_ON_MAP))
      m_nameOnMap = ReadSharedString(msg, VID_NAME_ON_MAP);
   if (msg.isFieldExist(VID_STATUS_CALCULATION_ALG))
      setStatusSettings(ReadStatusSettings(msg));
   if (msg.isFieldExist(VID_MAP_IMAGE))
      m_mapImage = msg.getFieldAsGUID(VID_MAP_IMAGE);
   if (msg.isFieldExist(VID_CATEGORY_ID))
      m_categoryId = msg.getFieldAsUInt32(VID_CATEGORY_ID);
   if (msg.isFieldExist(VID_TRUSTED_OBJECTS))
      setTrustedObjects(ReadInt32Array(msg, VID_TRUSTED_OBJECTS));
   if (msg.isFieldExist(VID_GEOLOCATION_TYPE))
      setGeoLocation(GeoLocation(msg));
   if (msg.isFieldExist(VID_DRILL_DOWN_OBJECT_ID))
      m_drillDownObjectId = msg.getFieldAsUInt32(VID_DRILL_DOWN_OBJECT_ID);
   m_postalAddress = m_postalAddress.updatedFromMessage(msg);
   if (msg.isFieldExist(VID_DASHBOARDS))
      setDashboards(ReadInt32Array(msg, VID_DASHBOARDS));
   if (msg.isFieldExist(VID_NUM_URLS))
   {
      // The list is replaced, not merged; a count of 0 leaves it empty. The entry with i = 2
      // starts at VID_URL_LIST_BASE + 20.
      m_urls.clear();
      int count = ReadListCount(msg, VID_NUM_URLS);
      for (int i = 0; i < count; i++)
         m_urls.add(new ObjectUrl(msg, VID_URL_LIST_BASE + i * 10));
   }
   if (msg.isFieldExist(VID_AI_HINT))
      m_aiHint = ReadSharedString(msg, VID_AI_HINT);
   return RCC_SUCCESS;
}

uint32_t NetObj::modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session)
{
   wchar_t timeZone[256], rule[256];
   if (ReadTimeZoneRequest(msg, timeZone, rule, 256))
   {
      if (timeZone[0] != 0)
      {
         // A failure here returns before custom attributes, users, ports and access list are
         // looked at; what the locked step stored stays.
         uint32_t rcc = setTimeZone(timeZone, rule);
         if (rcc != RCC_SUCCESS)
            return rcc;
      }
      else
      {
         clearTimeZone();
      }
   }
   if (msg.isFieldExist(VID_NUM_CUSTOM_ATTRIBUTES))
   {
      uint32_t rcc = setCustomAttributesFromMessage(msg);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   if (msg.isFieldExist(VID_RESPONSIBLE_USERS_COUNT))
      setResponsibleUsersFromMessage(msg, session);
   if (msg.isFieldExist(VID_PORT_STOP_COUNT))
      setPortStopListFromMessage(msg);
   if (msg.isFieldExist(VID_ACL_SIZE))
   {
      // The inherit flag is read just when an access list comes with it. The cache is cleared
      // after both have changed and before clients are notified, so that rights worked out from
      // the old list are gone by then.
      m_inheritAccessRights = msg.getFieldAsBoolean(VID_INHERIT_RIGHTS);
      m_accessList.updateFromMessage(msg);
      clearInheritedAccessCache();
      notifyClientsOnAccessChange();
   }
   return RCC_SUCCESS;
}

void NetObj::setResponsibleUsersFromMessage(const OVCPMessage &msg, ClientSession *session)
{
   int count = ReadListCount(msg, VID_RESPONSIBLE_USERS_COUNT);
   StructArray<ResponsibleUser> *list = nullptr;
   // With no entries the list stays null, which setResponsibleUsers takes as nobody responsible.
   // Otherwise the new list passes into the object's ownership.
   if (count >= 1)
   {
      list = new StructArray<ResponsibleUser>(count);
      for (int i = 0; i < count; i++)
      {
         uint32_t fieldId = VID_RESPONSIBLE_USERS_BASE + static_cast<uint32_t>(i) * 10;
         ResponsibleUser *user = list->addPlaceholder();
         user->userId = msg.getFieldAsUInt32(fieldId);
         msg.getFieldAsString(fieldId + 1, user->tag, 32);
      }
   }
   setResponsibleUsers(list, session);
}

void NetObj::setPortStopListFromMessage(const OVCPMessage &msg)
{
   int count = ReadListCount(msg, VID_PORT_STOP_COUNT);
   StructArray<PortStopEntry> *list = nullptr;
   // No entries leave a null list, not an empty one: appendOwnPortStopList then returns false and
   // getEffectivePortStopList turns to the parents and the zone.
   if (count >= 1)
   {
      list = new StructArray<PortStopEntry>(count);
      for (int i = 0; i < count; i++)
      {
         uint32_t fieldId = VID_PORT_STOP_LIST_BASE + static_cast<uint32_t>(i) * 10;
         PortStopEntry *entry = list->addPlaceholder();
         entry->port = static_cast<uint16_t>(msg.getFieldAsUInt32(fieldId));
         entry->protocol = static_cast<char>(msg.getFieldAsInt16(fieldId + 1));
      }
   }
   // The new list is complete before the lock is taken, so the lock covers just the swap, and
   // readers see either the old list or the new one.
   m_portStopListLock.lock();
   delete m_portStopList;
   m_portStopList = list;
   m_portStopListLock.unlock();
   setModified(CHANGE_PORT_STOP_LIST);
}
