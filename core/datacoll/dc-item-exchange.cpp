// A single-value item in the client's item message: the fields it adds to
// the common ones, and the merge of the threshold list a client sends back,
// in which a threshold keeps its identity and state only when the client
// names it by its identifier.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <vector>

namespace
{
// Field identifiers set aside for one threshold: the element at index 2 starts at VID_LIST_BASE_2
// + 40. Sending, range checking and merging all compute positions from this stride, so it can't
// change for one of them alone.
constexpr uint32_t THRESHOLD_ELEMENT_SIZE = 20;

uint32_t ThresholdElementBase(uint32_t index)
{
   return VID_LIST_BASE_2 + THRESHOLD_ELEMENT_SIZE * index;
}

// Each threshold of the item goes to the first free position the client
// names its identifier at; the client's list decides the order.
std::vector<Threshold *> PlaceKnownThresholds(std::vector<Threshold *> current, const std::vector<uint32_t> &ids)
{
   // The result runs parallel to ids, with nullptr where no threshold was placed. With thresholds
   // 5, 7 and 9 and ids {7, 0, 5} it is {7, nullptr, 5}, and 9 is deleted. The caller gives up the
   // pointers in current and owns those returned.
   std::vector<Threshold *> placed(ids.size(), nullptr);
   for (Threshold *threshold : current)
   {
      size_t j = 0;
      // A taken position is passed over, so a threshold never overwrites one placed before it,
      // which would leak.
      while ((j < ids.size()) && ((ids[j] != threshold->getId()) || (placed[j] != nullptr)))
         j++;
      if (j < ids.size())
         placed[j] = threshold;
      else
         delete threshold;
   }
   return placed;
}
} // namespace

// Reads the message alone and changes no item, so it can run before updateFromMessage. An empty
// list passes.
bool MessageThresholdSampleCountsInRange(const OVCPMessage &msg)
{
   uint32_t count = ReadListCount(msg, VID_NUM_THRESHOLDS);
   for (uint32_t j = 0; j < count; j++)
   {
      if (!Threshold::isSampleCountInRange(msg, ThresholdElementBase(j)))
         return false;
   }
   return true;
}

void DCItem::createMessage(OVCPMessage *msg)
{
   DCObject::createMessage(msg);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   msg->setField(VID_DCI_DATA_TYPE, static_cast<int16_t>(m_dataType));
   msg->setField(VID_TRANSFORMED_DATA_TYPE, static_cast<int16_t>(m_transformedDataType));
   msg->setField(VID_DCI_DELTA_CALCULATION, static_cast<int16_t>(m_deltaCalculation));
   msg->setField(VID_SAMPLE_COUNT, static_cast<int16_t>(m_sampleCount));
   msg->setField(VID_SAMPLE_SAVE_INTERVAL, m_sampleSaveInterval);
   msg->setField(VID_MULTIPLIER, m_multiplier);
   msg->setField(VID_SNMP_RAW_VALUE_TYPE, static_cast<int16_t>(m_snmpRawValueType));
   msg->setField(VID_UNITS_NAME, m_unitName.isNull() ? L"" : m_unitName.cstr());
   msg->setField(VID_MAPPING_TABLE_ID, m_mappingTableId);
   msg->setField(VID_ALL_THRESHOLDS_REARM_EVENT, m_allRearmedEvent);
   msg->setField(VID_AI_HINT, m_aiHint.isNull() ? L"" : m_aiHint.cstr());
   msg->setField(VID_AGGREGATION_DISABLED, static_cast<int16_t>(m_aggregationDisabled ? 1 : 0));
   msg->setField(VID_HOURLY_RETENTION, m_hourlyRetention);
   msg->setField(VID_DAILY_RETENTION, m_dailyRetention);
   // The count is sent even when it is zero, whether the item has no array or an empty one.
   int count = (m_thresholds != nullptr) ? m_thresholds->size() : 0;
   msg->setField(VID_NUM_THRESHOLDS, static_cast<uint32_t>(count));
   for (int i = 0; i < count; i++)
      m_thresholds->get(i)->fillMessage(msg, ThresholdElementBase(static_cast<uint32_t>(i)));
}

void DCItem::updateFromMessage(const OVCPMessage &msg, uint32_t *numNewThresholds, uint32_t **newThresholdIndexes,
                               uint32_t **newThresholdIds)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DCObject::updateFromMessage(msg);
   m_dataType = static_cast<uint8_t>(msg.getFieldAsUInt16(VID_DCI_DATA_TYPE));
   m_transformedDataType = static_cast<uint8_t>(msg.getFieldAsUInt16(VID_TRANSFORMED_DATA_TYPE));
   m_deltaCalculation = static_cast<uint8_t>(msg.getFieldAsUInt16(VID_DCI_DELTA_CALCULATION));
   m_sampleCount = msg.getFieldAsInt16(VID_SAMPLE_COUNT);
   m_sampleSaveInterval = msg.getFieldAsInt32(VID_SAMPLE_SAVE_INTERVAL);
   m_multiplier = msg.getFieldAsInt32(VID_MULTIPLIER);
   m_unitName = ReadSharedString(msg, VID_UNITS_NAME);
   m_mappingTableId = msg.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   m_snmpRawValueType = msg.getFieldAsUInt16(VID_SNMP_RAW_VALUE_TYPE);
   m_allRearmedEvent = msg.getFieldAsUInt32(VID_ALL_THRESHOLDS_REARM_EVENT);
   m_aiHint = ReadSharedString(msg, VID_AI_HINT);
   // The aggregation switch and both retention times keep their present values when the message
   // lacks the field; the fields above are overwritten regardless.
   if (msg.isFieldExist(VID_AGGREGATION_DISABLED))
      m_aggregationDisabled = msg.getFieldAsBoolean(VID_AGGREGATION_DISABLED);
   if (msg.isFieldExist(VID_HOURLY_RETENTION))
      m_hourlyRetention = msg.getFieldAsInt32(VID_HOURLY_RETENTION);
   if (msg.isFieldExist(VID_DAILY_RETENTION))
      m_dailyRetention = msg.getFieldAsInt32(VID_DAILY_RETENTION);
   // The order matters: the merge settles which thresholds exist, association then covers kept and
   // new ones alike, and the cache size comes last because it is calculated from their functions
   // and sample counts.
   mergeThresholdsFromMessage(msg, numNewThresholds, newThresholdIndexes, newThresholdIds);
   for (int i = 0; (m_thresholds != nullptr) && (i < m_thresholds->size()); i++)
      m_thresholds->get(i)->associate(this);
   updateCacheSizeInternal(true);
}

// An identifier the item does not own drops its element: only the item's
// own thresholds can be named, and a new one is asked for with 0.
void DCItem::mergeThresholdsFromMessage(const OVCPMessage &msg, uint32_t *numNewThresholds, uint32_t **newThresholdIndexes,
                                        uint32_t **newThresholdIds)
{
   // No message holds more elements than fields: a larger count would only
   // walk absent fields.
   uint32_t count = ReadListCount(msg, VID_NUM_THRESHOLDS);
   // The first field of an element is its threshold identifier, read for all elements before any
   // threshold is touched.
   std::vector<uint32_t> ids(count);
   for (uint32_t j = 0; j < count; j++)
      ids[j] = msg.getFieldAsUInt32(ThresholdElementBase(j));
   *numNewThresholds = 0;
   *newThresholdIndexes = static_cast<uint32_t *>(MemAllocZeroed(std::max(count, 1u) * sizeof(uint32_t)));
   *newThresholdIds = static_cast<uint32_t *>(MemAllocZeroed(std::max(count, 1u) * sizeof(uint32_t)));

   std::vector<Threshold *> current;
   if (m_thresholds != nullptr)
   {
      // Unlinking takes the thresholds out of the owning array without destroying them, so that
      // each can be placed or deleted exactly once.
      while (!m_thresholds->isEmpty())
         current.push_back(m_thresholds->unlink(0));
   }
   std::vector<Threshold *> placed = PlaceKnownThresholds(current, ids);
   for (uint32_t j = 0; j < count; j++)
   {
      if (ids[j] == 0)
      {
         // The two output arrays are filled in step. For ids {7, 0, 0} the indexes become {1, 2},
         // with the created identifiers beside them, and the count is 2. Both arrays are left to
         // the caller.
         placed[j] = new Threshold(this);
         (*newThresholdIndexes)[*numNewThresholds] = j;
         (*newThresholdIds)[*numNewThresholds] = placed[j]->createId();
         (*numNewThresholds)++;
      }
      // A position is still empty when its identifier is unknown or repeats one already placed;
      // the fields of that element are then ignored.
      if (placed[j] != nullptr)
         placed[j]->updateFromMessage(msg, ThresholdElementBase(j));
   }

   // With no elements, every former threshold was already deleted during placement, and the array
   // is empty when it is dropped.
   if (count == 0)
   {
      m_thresholds.reset();
      return;
   }
   // An existing array is reused; it was emptied above.
   if (m_thresholds == nullptr)
      m_thresholds = std::make_unique<ObjectArray<Threshold>>(static_cast<int>(count), 8, Ownership::True);
   for (Threshold *threshold : placed)
   {
      // Gaps close here: {A, nullptr, B} is stored as A, B. The reported indexes therefore refer
      // to positions in the message, not in this array, which may even stay empty when every
      // element was dropped.
      if (threshold != nullptr)
         m_thresholds->add(threshold);
   }
}
