// The identifiers of an object's children as the link table of its class
// holds them after the last committed save of its relations, so that the
// next save writes only the difference to its child list instead of reading
// the table, whose rows grow with the children. A new object's are known:
// none. A loaded object's are unknown until a save of its relations
// commits, and so are any from the start of a save until its commit: a
// save that fails leaves the next one to read the table.
//
// Thread-safety: none of its own; only the object's saves use it, and its
// save lock keeps those apart.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class StoredChildIds
{
public:
   // In ascending order; null when unknown.
   const std::vector<uint32_t> *known() const { return m_known ? &m_stored : nullptr; }

   // The object is loaded from the rows.
   void forget()
   {
      m_known = false;
      m_writing.reset();
   }

   // A save begins: what an earlier one that failed was writing is
   // forgotten.
   void saveBegins() { m_writing.reset(); }

   // The save is writing these, in ascending order.
   void writing(std::vector<uint32_t> ids)
   {
      m_known = false;
      m_writing = std::move(ids);
   }

   // The save's transaction committed.
   void saveCommitted()
   {
      if (!m_writing.has_value())
         return;
      m_stored = std::move(*m_writing);
      m_writing.reset();
      m_known = true;
   }

private:
   std::vector<uint32_t> m_stored;
   std::optional<std::vector<uint32_t>> m_writing;
   bool m_known = true;
};
