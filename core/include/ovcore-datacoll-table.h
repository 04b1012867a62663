// Table items: a DCTable is a data collection item whose value is a whole
// table (rows under named, typed columns) instead of one value. Its column
// definitions say which columns a collected table must have, in which
// order, with which types and which of them identify a row; an SNMP table
// is read column by column from their OIDs.
//
// So far only what collecting a table needs: the column definitions and
// the normalisation of a collected table against them. Table items take no
// values, have no thresholds, and are neither stored, loaded, exchanged nor
// polled yet.
//
// Thread-safety: as DCObject; the columns are guarded by the item's mutex
// and handed out as copies.
#pragma once

#include "ovcore-datacoll-item.h"

#include <ovsnmp-oid.h>

class Table;

// Column flags: the data type code in the low four bits, then these.
#define TCF_DATA_TYPE_MASK 0x000F
#define TCF_INSTANCE_COLUMN 0x0100
#define TCF_SNMP_HEX_STRING 0x0400

class DCTableColumn
{
 public:
   // A null or empty OID text leaves the OID unset; a null display name
   // shows the name. The name is cut to 63 characters.
   DCTableColumn(const wchar_t *name, uint16_t flags, const wchar_t *snmpOid = nullptr, const wchar_t *displayName = nullptr);

   const wchar_t *getName() const { return m_name; }
   uint16_t getFlags() const { return m_flags; }
   int getDataType() const { return m_flags & TCF_DATA_TYPE_MASK; }
   bool isInstanceColumn() const { return (m_flags & TCF_INSTANCE_COLUMN) != 0; }
   bool isConvertSnmpStringToHex() const { return (m_flags & TCF_SNMP_HEX_STRING) != 0; }
   // Empty when not set.
   const SNMP_ObjectId &getSnmpOid() const { return m_snmpOid; }
   // The name when there is no display name of its own.
   const wchar_t *getDisplayName() const { return m_displayName.isEmpty() ? m_name.cstr() : m_displayName.cstr(); }

 private:
   String m_name;
   uint16_t m_flags;
   SNMP_ObjectId m_snmpOid;
   String m_displayName;
};

class DCTable : public DCObject
{
 public:
   DCTable(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
           const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description = nullptr,
           const wchar_t *systemTag = nullptr);

   DCObject *clone() const override;
   int getType() const override { return DCO_TYPE_TABLE; }

   void addColumn(const DCTableColumn &column);
   std::vector<DCTableColumn> getColumns() const;
   // Brings a collected table in line with the definitions: each defined
   // column at its place (after the "INSTANCE" column an SNMP read put
   // first for the instance column flag), added empty when the table lacks
   // it, with the definition's type, instance flag and display name; the
   // table's other columns follow. A definition repeating a name already
   // placed is passed over.
   void updateResultColumns(const std::shared_ptr<Table> &value) const;

 private:
   DCTable(const DCTable *src, bool shareData);

   std::vector<DCTableColumn> m_columns;
};
