// The fields of a bulk message, found in one pass over the message rather
// than by a lookup per field: element i's field k has the id
// VID_LIST_BASE + i * BULK_ELEMENT_FIELDS + k, and of those the first
// BULK_READ_FIELDS are read, which keeps an element's entry in one cache
// line. A field the agent repeated reads as its last copy, as lookups read
// it.
#pragma once

#include <ovcp.h>
#include <ovcp-fields.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#define BULK_ELEMENT_FIELDS 10
#define BULK_READ_FIELDS 8

class BulkElementFields
{
   std::vector<const OVCPField *> m_fields;
   const OVCPField *m_absent[BULK_READ_FIELDS] = {};

 public:
   // Null where absent.
   const OVCPField *numElements = nullptr;
   const OVCPField *timeout = nullptr;
   const OVCPField *reconciliationCount = nullptr;
   const OVCPField *reconciliationTime = nullptr;

   // Elements past maxElements are not looked at; no message has more
   // elements than fields.
   BulkElementFields(const OVCPMessage &msg, int maxElements)
       : m_fields(std::min<size_t>(static_cast<size_t>(maxElements), msg.fields().size()) * BULK_READ_FIELDS, nullptr)
   {
      uint32_t listEnd = static_cast<uint32_t>(m_fields.size() / BULK_READ_FIELDS * BULK_ELEMENT_FIELDS);
      for (const OVCPField &f : msg.fields())
      {
         uint32_t offset = f.id - VID_LIST_BASE;
         if ((f.id >= VID_LIST_BASE) && (offset < listEnd))
         {
            uint32_t element = offset / BULK_ELEMENT_FIELDS;
            uint32_t k = offset - element * BULK_ELEMENT_FIELDS;
            if (k < BULK_READ_FIELDS)
               m_fields[element * BULK_READ_FIELDS + k] = &f;
         }
         else if (f.id == VID_NUM_ELEMENTS)
            numElements = &f;
         else if (f.id == VID_TIMEOUT)
            timeout = &f;
         else if (f.id == VID_RECONCILIATION_COUNT)
            reconciliationCount = &f;
         else if (f.id == VID_RECONCILIATION_TIME)
            reconciliationTime = &f;
      }
   }

   // The element's first BULK_READ_FIELDS fields, null where absent.
   const OVCPField *const *element(int i) const
   {
      size_t first = static_cast<size_t>(i) * BULK_READ_FIELDS;
      return (first < m_fields.size()) ? &m_fields[first] : m_absent;
   }
};
