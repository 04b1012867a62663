// One component of a node's hardware inventory (baseboard, processor,
// memory, storage, battery, network adapter), built from the agent's
// hardware tables, from a stored row or from single values, and the
// comparison of two inventories that tells what appeared and disappeared.
//
// The node owns its component list and guards it with its own lock; a
// component has no lock of its own. Texts may be absent (null), which is
// not the same as empty: an absent text is stored as NULL and sent as "".
//
// Invariant: a list handed to CalculateHardwareChanges, and the list the
// node keeps, is sorted by CompareHardwareComponents.
#pragma once

#include <ovarray.h>
#include <ovsharedstring.h>

#include <cstdint>

#include <jansson.h>

class OVCPMessage;
class Table;
struct db_result_t;
struct db_statement_t;

enum HardwareComponentCategory : int32_t
{
   HWC_OTHER = 0,
   HWC_BASEBOARD = 1,
   HWC_PROCESSOR = 2,
   HWC_MEMORY = 3,
   HWC_STORAGE = 4,
   HWC_BATTERY = 5,
   HWC_NETWORK_ADAPTER = 6
};

// Set only by CalculateHardwareChanges.
enum HardwareChangeCode : int32_t
{
   HW_CHANGE_NONE = 0,
   HW_CHANGE_ADDED = 1,
   HW_CHANGE_REMOVED = 3
};

class HardwareComponent
{
 public:
   HardwareComponent(int32_t category, uint32_t index, const wchar_t *type, const wchar_t *vendor, const wchar_t *model,
                     const wchar_t *partNumber, const wchar_t *serialNumber);
   // A row of "SELECT category,component_index,hw_type,vendor,model,location,
   // capacity,part_number,serial_number,description FROM hardware_inventory".
   HardwareComponent(db_result_t *result, int row);
   // One row of an agent hardware table; unknown columns are ignored.
   HardwareComponent(int32_t category, const Table &table, int row);

   static const wchar_t *getCategoryName(int32_t category);
   const wchar_t *getCategoryName() const { return getCategoryName(m_category); }

   int32_t getCategory() const { return m_category; }
   int32_t getChangeCode() const { return m_changeCode; }
   void setChangeCode(int32_t changeCode) { m_changeCode = changeCode; }
   uint32_t getIndex() const { return m_index; }
   void setIndex(uint32_t index) { m_index = index; }
   uint64_t getCapacity() const { return m_capacity; }
   // Null when absent.
   const wchar_t *getType() const { return m_type.cstrOrNull(); }
   const wchar_t *getVendor() const { return m_vendor.cstrOrNull(); }
   const wchar_t *getModel() const { return m_model.cstrOrNull(); }
   const wchar_t *getPartNumber() const { return m_partNumber.cstrOrNull(); }
   const wchar_t *getSerialNumber() const { return m_serialNumber.cstrOrNull(); }
   const wchar_t *getLocation() const { return m_location.cstrOrNull(); }
   const wchar_t *getDescription() const { return m_description.cstrOrNull(); }

   // Ten consecutive fields from baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   json_t *toJson() const;
   // The statement is "INSERT INTO hardware_inventory (node_id,...)
   // VALUES (?,...)" with node_id bound by the caller; binds the rest and
   // executes it.
   bool saveToDatabase(db_statement_t *statement) const;

 private:
   int32_t m_category;
   int32_t m_changeCode = HW_CHANGE_NONE;
   uint32_t m_index = 0;
   uint64_t m_capacity = 0;
   SharedString m_type;
   SharedString m_vendor;
   SharedString m_model;
   SharedString m_partNumber;
   SharedString m_serialNumber;
   SharedString m_location;
   SharedString m_description;
};

// qsort-style order: by category, then storage devices and network adapters
// with a serial number (MAC address) before those without and matched by it
// alone, others by index; then serial number, part number, model, location
// and vendor. Type, capacity and description take no part.
int CompareHardwareComponents(const HardwareComponent *a, const HardwareComponent *b);

// The components of newList missing from oldList (marked added), then those
// of oldList missing from newList (marked removed). The returned list does
// not own them: it must not outlive either input.
ObjectArray<HardwareComponent> *CalculateHardwareChanges(ObjectArray<HardwareComponent> *oldList, ObjectArray<HardwareComponent> *newList);
