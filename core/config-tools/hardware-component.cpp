// A hardware component as built from its sources, its order and the
// comparison of two inventories.
#include "ovcore-config-tools-hardware.h"

#include <ovdb.h>
#include <ovtable.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

// Builds hardware components from single values, a database row or a row of an agent table, and
// works out what differs between two inventories. The table constructor translates column names to
// fields through a lookup table, and serial numbers from outside the database are trimmed on the
// way in. CompareHardwareComponents defines both the sort order and the identity of a component.
// CalculateHardwareChanges relies on it for binary searches, so both of its lists must already be
// sorted by that function.
static constexpr size_t SERIAL_NUMBER_LIMIT = 63;

// Agents pad serial numbers with blanks; the column holds 63 characters.
static SharedString TrimSerialNumber(const wchar_t *serialNumber)
{
   // A missing serial number gives an empty SharedString, so callers may pass a null cell straight
   // through.
   if (serialNumber == nullptr)
      return SharedString();
   const wchar_t *start = serialNumber;
   while (*start != 0 && iswspace(*start))
      start++;
   const wchar_t *end = start + wcslen(start);
   // The end > start test stops the scan for a text made only of blanks: start is then already at
   // the terminator and the length is 0. For "  AB12 " the pointers enclose "AB12", length 4.
   while (end > start && iswspace(end[-1]))
      end--;
   // The cut comes after the trimming, so leading blanks do not use up any of the 63 characters.
   return SharedString(String(start, std::min(static_cast<size_t>(end - start), SERIAL_NUMBER_LIMIT)));
}

HardwareComponent::HardwareComponent(int32_t category, uint32_t index, const wchar_t *type, const wchar_t *vendor, const wchar_t *model,
                                     const wchar_t *partNumber, const wchar_t *serialNumber)
    : m_category(category), m_index(index), m_type(type), m_vendor(vendor), m_model(model), m_partNumber(partNumber),
      m_serialNumber(TrimSerialNumber(serialNumber))
{
}

// Fields are read by position, so the query must select category, index, type, vendor, model,
// location, capacity, part number, serial number and description as columns 0 to 9. The serial
// number is taken as stored, without trimming.
HardwareComponent::HardwareComponent(db_result_t *result, int row)
    : m_category(DBGetFieldInt32(result, row, 0)), m_index(DBGetFieldUInt32(result, row, 1)), m_capacity(DBGetFieldUInt64(result, row, 6)),
      m_type(DBGetFieldAsSharedString(result, row, 2)), m_vendor(DBGetFieldAsSharedString(result, row, 3)),
      m_model(DBGetFieldAsSharedString(result, row, 4)), m_partNumber(DBGetFieldAsSharedString(result, row, 7)),
      m_serialNumber(DBGetFieldAsSharedString(result, row, 8)), m_location(DBGetFieldAsSharedString(result, row, 5)),
      m_description(DBGetFieldAsSharedString(result, row, 9))
{
}

enum class TableField
{
   Index,
   Location,
   Vendor,
   Model,
   PartNumber,
   Capacity,
   SerialNumber,
   Type,
   TypeUnlessStorage // storage tables say "TYPE" for something other than the kind
};

struct TableColumn
{
   const wchar_t *name;
   TableField field;
};

// clang-format off
static const TableColumn s_tableColumns[] = {
   {L"HANDLE", TableField::Index},
   {L"NUMBER", TableField::Index},
   {L"INDEX", TableField::Index},
   {L"LOCATION", TableField::Location},
   {L"MANUFACTURER", TableField::Vendor},
   {L"NAME", TableField::Model},
   {L"VERSION", TableField::Model},
   {L"FORM_FACTOR", TableField::Model},
   {L"PRODUCT", TableField::Model},
   {L"PART_NUMBER", TableField::PartNumber},
   {L"CAPACITY", TableField::Capacity},
   {L"SPEED", TableField::Capacity},
   {L"CURR_SPEED", TableField::Capacity},
   {L"SIZE", TableField::Capacity},
   {L"SERIAL_NUMBER", TableField::SerialNumber},
   {L"SERIAL", TableField::SerialNumber},
   {L"MAC_ADDRESS", TableField::SerialNumber},
   {L"TYPE", TableField::TypeUnlessStorage},
   {L"TYPE_DESCRIPTION", TableField::Type},
   {L"CHEMISTRY", TableField::Type}};
// clang-format on

static const TableColumn *FindTableColumn(const wchar_t *name)
{
   // A null result means that the column has no counterpart in a component, and the table
   // constructor then skips it.
   for (const TableColumn &c : s_tableColumns)
      if (ov_wcsicmp(c.name, name) == 0)
         return &c;
   return nullptr;
}

// Columns are applied from left to right, so when two of them map to the same field the later one
// wins: a table with NAME followed by VERSION ends up with the version as its model. The
// description is not filled from tables.
HardwareComponent::HardwareComponent(int32_t category, const Table &table, int row) : m_category(category)
{
   for (int column = 0; column < table.getNumColumns(); column++)
   {
      const TableColumn *c = FindTableColumn(table.getColumnName(column));
      if (c == nullptr)
         continue;
      const wchar_t *cell = table.getAsString(row, column);
      switch (c->field)
      {
      case TableField::Index:
         m_index = table.getAsUInt(row, column);
         break;
      case TableField::Location:
         m_location = SharedString(cell);
         break;
      case TableField::Vendor:
         m_vendor = SharedString(cell);
         break;
      case TableField::Model:
         m_model = SharedString(cell);
         break;
      case TableField::PartNumber:
         m_partNumber = SharedString(cell);
         break;
      case TableField::Capacity:
         m_capacity = table.getAsUInt64(row, column);
         break;
      case TableField::SerialNumber:
         m_serialNumber = TrimSerialNumber(cell);
         break;
      case TableField::TypeUnlessStorage:
         // For storage the TYPE cell is dropped, and m_type can then come only from
         // TYPE_DESCRIPTION or CHEMISTRY.
         if (category != HWC_STORAGE)
            m_type = SharedString(cell);
         break;
      case TableField::Type:
         m_type = SharedString(cell);
         break;
      }
   }
}

// The category number is the index into the array, so the order of the names must follow the
// category values. Anything outside 0 to 6, such as -1 or 7, yields "Other".
const wchar_t *HardwareComponent::getCategoryName(int32_t category)
{
   static const wchar_t *const names[] = {L"Other", L"Baseboard", L"Processor", L"Memory", L"Storage", L"Battery", L"NetworkAdapter"};
   return (category >= 0 && category < static_cast<int32_t>(sizeof(names) / sizeof(names[0]))) ? names[category] : names[0];
}

static bool HasSerialNumber(const HardwareComponent *c)
{
   const wchar_t *serial = c->getSerialNumber();
   return serial != nullptr && *serial != 0;
}

// Null and empty texts count as equal, so a NULL read from the database does not differ from an
// empty cell sent by an agent.
static int CompareTexts(const wchar_t *a, const wchar_t *b)
{
   return wcscmp((a != nullptr) ? a : L"", (b != nullptr) ? b : L"");
}

// Type, capacity and description take no part, so a change in those alone is not reported as a
// hardware change.
int CompareHardwareComponents(const HardwareComponent *a, const HardwareComponent *b)
{
   if (a->getCategory() != b->getCategory())
      return (a->getCategory() < b->getCategory()) ? -1 : 1;
   bool matchBySerial = false;
   if (a->getCategory() == HWC_STORAGE || a->getCategory() == HWC_NETWORK_ADAPTER)
   {
      bool aHas = HasSerialNumber(a), bHas = HasSerialNumber(b);
      // Components with a serial number sort before those without, and this must be settled before
      // any index is compared. Otherwise serial X at index 3, no serial at index 2 and serial Y at
      // index 1 would form a circle: X before Y by serial, Y before the second by index, the
      // second before X by index.
      if (aHas != bHas)
         return aHas ? -1 : 1;
      matchBySerial = aHas;
   }
   // Two disks or network adapters that both have serial numbers skip the index, so a device that
   // merely moved from index 1 to 2 still matches itself.
   if (!matchBySerial && a->getIndex() != b->getIndex())
      return (a->getIndex() < b->getIndex()) ? -1 : 1;
   int rc = CompareTexts(a->getSerialNumber(), b->getSerialNumber());
   if (rc == 0)
      rc = CompareTexts(a->getPartNumber(), b->getPartNumber());
   if (rc == 0)
      rc = CompareTexts(a->getModel(), b->getModel());
   if (rc == 0)
      rc = CompareTexts(a->getLocation(), b->getLocation());
   if (rc == 0)
      rc = CompareTexts(a->getVendor(), b->getVendor());
   return rc;
}

static bool ContainsComponent(const ObjectArray<HardwareComponent> &sortedList, const HardwareComponent *component)
{
   // An empty list starts with high = -1, so the loop is not entered and the component counts as
   // missing.
   int low = 0, high = sortedList.size() - 1;
   while (low <= high)
   {
      int middle = low + (high - low) / 2;
      int rc = CompareHardwareComponents(sortedList.get(middle), component);
      if (rc == 0)
         return true;
      if (rc < 0)
         low = middle + 1;
      else
         high = middle - 1;
   }
   return false;
}

// Marks and appends the components of list missing from other.
static void AddMissing(ObjectArray<HardwareComponent> *changes, const ObjectArray<HardwareComponent> &list,
                       const ObjectArray<HardwareComponent> &other, int32_t changeCode)
{
   for (HardwareComponent *c : list)
   {
      if (ContainsComponent(other, c))
         continue;
      // The code is written into the component itself, so the caller's list sees it too;
      // components found in both lists keep the code they had.
      c->setChangeCode(changeCode);
      changes->add(c);
   }
}

// The returned array belongs to the caller but does not own its elements, so both input lists must
// outlive it. Additions come first, then removals; a component whose part number changed appears
// once in each group.
ObjectArray<HardwareComponent> *CalculateHardwareChanges(ObjectArray<HardwareComponent> *oldList, ObjectArray<HardwareComponent> *newList)
{
   auto changes = new ObjectArray<HardwareComponent>(16, 16, Ownership::False);
   AddMissing(changes, *newList, *oldList, HW_CHANGE_ADDED);
   AddMissing(changes, *oldList, *newList, HW_CHANGE_REMOVED);
   return changes;
}
