// Data collection items (DCIs): a DCObject is one metric that an owner (a
// template or a data collection target) collects; a DCItem is an item of
// one value at a time.
//
// So far an item holds only what its constructor gives it: identifier,
// name, description, system tag, origin, schedule and retention settings,
// the data type and its owner. It is not polled, has no access list (every
// user may see it), and is not stored or loaded yet.
//
// Thread-safety: the fields are set once, at construction; the owner is
// held weakly, so an item never keeps its owner alive.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>

class DataCollectionOwner;

// Where an item's values come from; the server itself computes internal
// metrics.
#define DCI_ORIGIN_INTERNAL 0
// Data type of single values.
#define DCI_DATA_TYPE_INT32 0
// Schedule and retention types that take the server's defaults.
#define DCI_SCHEDULE_DEFAULT 0
#define DCI_RETENTION_DEFAULT 0

class DCObject
{
 public:
   virtual ~DCObject() = default;
   DCObject(const DCObject &) = delete;
   DCObject &operator=(const DCObject &) = delete;

   uint32_t getId() const { return m_id; }
   const String &getName() const { return m_name; }
   const String &getDescription() const { return m_description; }
   // The owner's identifier stays known after the owner is gone.
   uint32_t getOwnerId() const { return m_ownerId; }

 protected:
   // Null texts are empty; a null interval or retention time is "not set".
   DCObject(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
            const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description,
            const wchar_t *systemTag);

 private:
   const uint32_t m_id;
   const String m_name;
   const String m_description;
   const String m_systemTag;
   const int m_origin;
   const int m_pollingScheduleType;
   const String m_pollingIntervalSrc;
   const int m_retentionType;
   const String m_retentionTimeSrc;
   const std::weak_ptr<DataCollectionOwner> m_owner;
   const uint32_t m_ownerId;
};

class DCItem : public DCObject
{
 public:
   DCItem(uint32_t id, const wchar_t *name, int origin, int dataType, int scheduleType, const wchar_t *pollingInterval, int retentionType,
          const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description,
          const wchar_t *systemTag);

 private:
   const int m_dataType;
};
