// The fields of a bulk message, read in one pass over the message rather
// than by a lookup per field: element i's field k has the id
// VID_LIST_BASE + i * BULK_ELEMENT_FIELDS + k, and of those the first
// BULK_READ_FIELDS are read. A message whose list came in order (as agents
// send it) is read element by element as the elements are processed, so
// its fields are touched once; any other first gets a table of all its
// elements' fields, where a field the agent repeated reads as its last
// copy, as lookups read it.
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
   const std::vector<OVCPField> &m_all;
   bool m_inOrder;
   size_t m_next = 0; // in order: the first field not read yet
   const OVCPField *m_current[BULK_READ_FIELDS] = {};
   // Otherwise: BULK_READ_FIELDS entries an element, one cache line.
   std::vector<const OVCPField *> m_table;

   void fillTable(int maxElements)
   {
      m_table.assign(std::min<size_t>(static_cast<size_t>(maxElements), m_all.size()) * BULK_READ_FIELDS, nullptr);
      auto listEnd = static_cast<uint32_t>(m_table.size() / BULK_READ_FIELDS * BULK_ELEMENT_FIELDS);
      for (const OVCPField &f : m_all)
      {
         uint32_t offset = f.id - VID_LIST_BASE;
         if ((f.id >= VID_LIST_BASE) && (offset < listEnd))
         {
            uint32_t element = offset / BULK_ELEMENT_FIELDS;
            uint32_t k = offset - element * BULK_ELEMENT_FIELDS;
            if (k < BULK_READ_FIELDS)
               m_table[element * BULK_READ_FIELDS + k] = &f;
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

   // The message's own fields are found without a scan while they are few.
   void findOwnFields(const OVCPMessage &msg)
   {
      numElements = msg.find(VID_NUM_ELEMENTS);
      timeout = msg.find(VID_TIMEOUT);
      reconciliationCount = msg.find(VID_RECONCILIATION_COUNT);
      reconciliationTime = msg.find(VID_RECONCILIATION_TIME);
   }

 public:
   // Null where absent.
   const OVCPField *numElements = nullptr;
   const OVCPField *timeout = nullptr;
   const OVCPField *reconciliationCount = nullptr;
   const OVCPField *reconciliationTime = nullptr;

   // Elements past maxElements are not looked at; no message has more
   // elements than fields.
   BulkElementFields(const OVCPMessage &msg, int maxElements) : m_all(msg.fields()), m_inOrder(msg.listsInOrder())
   {
      if (m_inOrder)
         findOwnFields(msg);
      else
         fillTable(maxElements);
   }

   // The element's first BULK_READ_FIELDS fields, null where absent, valid
   // until the next call. Elements are asked for in rising order.
   const OVCPField *const *element(int i)
   {
      size_t first = static_cast<size_t>(i) * BULK_READ_FIELDS;
      if (!m_inOrder)
         return (first < m_table.size()) ? &m_table[first] : m_current;
      std::fill(std::begin(m_current), std::end(m_current), nullptr);
      uint32_t firstId = VID_LIST_BASE + static_cast<uint32_t>(i) * BULK_ELEMENT_FIELDS;
      // Own fields among the list's, and fields of elements passed over, are skipped.
      for (; (m_next < m_all.size()) && (m_all[m_next].id < firstId + BULK_ELEMENT_FIELDS); m_next++)
      {
         const OVCPField &f = m_all[m_next];
         if ((f.id >= firstId) && (f.id - firstId < BULK_READ_FIELDS))
            m_current[f.id - firstId] = &f;
      }
      return m_current;
   }
};
