// Nodes of the MIB tree: construction, ownership of children and OID paths.
#include "ovsnmp-mib.h"
#include "ovtypes.h"

// Up to this many children a scan is as quick as a hash lookup and a node
// needs no index; most nodes of a MIB have fewer.
static constexpr uint32_t SCANNED_CHILDREN = 16;

SNMP_MIBObject::SNMP_MIBObject() : SNMP_MIBObject(0, nullptr)
{
}

// The text pointers must start out null because the longer constructor goes on to setInfo, which
// frees what they hold before it stores new copies.
SNMP_MIBObject::SNMP_MIBObject(uint32_t id, const wchar_t *name)
   : m_id(id), m_name(MemCopyStringW(name)), m_type(MIB_TYPE_OTHER), m_status(MIB_STATUS_NONE), m_access(MIB_ACCESS_NONE),
     m_description(nullptr), m_textualConvention(nullptr), m_displayHint(nullptr), m_index(nullptr), m_namedValues(nullptr),
     m_parent(nullptr), m_next(nullptr), m_firstChild(nullptr), m_lastChild(nullptr), m_childCount(0)
{
}

SNMP_MIBObject::SNMP_MIBObject(uint32_t id, const wchar_t *name, int32_t type, int status, int access, const wchar_t *description,
                               const wchar_t *textualConvention, const wchar_t *displayHint, const wchar_t *index,
                               const wchar_t *namedValues)
   : SNMP_MIBObject(id, name)
{
   setInfo(type, status, access, description, textualConvention, displayHint, index, namedValues);
}

// Deletes the whole subtree but does not unlink this node from its parent, so a node that was
// added to a tree must be deleted through that tree.
SNMP_MIBObject::~SNMP_MIBObject()
{
   // Iterative so that a long sibling chain costs no stack; depth is bounded
   // by the loader and by OID length.
   SNMP_MIBObject *child = m_firstChild;
   while (child != nullptr)
   {
      // Read before the delete, as the link is part of the child.
      SNMP_MIBObject *next = child->m_next;
      delete child;
      child = next;
   }
   MemFree(m_name);
   MemFree(m_description);
   MemFree(m_textualConvention);
   MemFree(m_displayHint);
   MemFree(m_index);
   MemFree(m_namedValues);
}

// Appends at the tail, which keeps insertion order, and takes ownership of the child. The child
// must not be in another list, since its sibling link is overwritten.
void SNMP_MIBObject::addChild(SNMP_MIBObject *child)
{
   child->m_parent = this;
   child->m_next = nullptr;
   if (m_lastChild != nullptr)
      m_lastChild->m_next = child;
   else
      m_firstChild = child;
   m_lastChild = child;
   m_childCount++;

   // try_emplace keeps an earlier child of the same sub-identifier, as the scan finds it.
   if (m_childIndex != nullptr)
   {
      m_childIndex->try_emplace(child->m_id, child);
   }
   else if (m_childCount > SCANNED_CHILDREN)
   {
      // Reached when the 17th child arrives. That child is already linked, so the walk indexes it
      // too; later children are added one at a time above.
      m_childIndex = std::make_unique<std::unordered_map<uint32_t, SNMP_MIBObject *>>();
      for (SNMP_MIBObject *indexed = m_firstChild; indexed != nullptr; indexed = indexed->m_next)
         m_childIndex->try_emplace(indexed->m_id, indexed);
   }
}

SNMP_MIBObject *SNMP_MIBObject::findChildByID(uint32_t id) const
{
   if (m_childIndex != nullptr)
   {
      auto found = m_childIndex->find(id);
      return (found != m_childIndex->end()) ? found->second : nullptr;
   }
   for (SNMP_MIBObject *child = m_firstChild; child != nullptr; child = child->m_next)
   {
      if (child->m_id == id)
         return child;
   }
   return nullptr;
}

// Frees the old copy before it reads the new text, so text must not point into the field being
// replaced.
static void ReplaceText(wchar_t **field, const wchar_t *text)
{
   MemFree(*field);
   *field = MemCopyStringW(text);
}

void SNMP_MIBObject::setInfo(int32_t type, int status, int access, const wchar_t *description, const wchar_t *textualConvention,
                             const wchar_t *displayHint, const wchar_t *index, const wchar_t *namedValues)
{
   m_type = type;
   m_status = status;
   m_access = access;
   ReplaceText(&m_description, description);
   ReplaceText(&m_textualConvention, textualConvention);
   ReplaceText(&m_displayHint, displayHint);
   ReplaceText(&m_index, index);
   ReplaceText(&m_namedValues, namedValues);
}

void SNMP_MIBObject::setName(const wchar_t *name)
{
   ReplaceText(&m_name, name);
}

// Returns the full depth even when the buffer is smaller, and then stores only the leading
// elements: for 1.3.6 and a buffer of two it stores 1 and 3 and returns 3. The root has no parent
// and adds no element.
size_t SNMP_MIBObject::getFullOID(uint32_t *buffer, size_t bufferSize) const
{
   size_t depth = 0;
   for (const SNMP_MIBObject *node = this; node->m_parent != nullptr; node = node->m_parent)
      depth++;

   // Parent links lead upwards, so the path is filled from its last element back to its first.
   size_t position = depth;
   for (const SNMP_MIBObject *node = this; node->m_parent != nullptr; node = node->m_parent)
   {
      position--;
      if (position < bufferSize)
         buffer[position] = node->m_id;
   }
   return depth;
}

String SNMP_MIBObject::getFullOIDAsText() const
{
   uint32_t path[MIB_MAX_TREE_DEPTH];
   size_t length = getFullOID(path, MIB_MAX_TREE_DEPTH);
   StringBuffer text;
   // Both limits are needed because getFullOID may return more than the array holds.
   for (size_t i = 0; i < length && i < MIB_MAX_TREE_DEPTH; i++)
   {
      if (i > 0)
         text.append(L'.');
      text.append(path[i]);
   }
   return text;
}

SNMP_MIBObject *SnmpFindMIBObjectByOID(const SNMP_MIBObject *root, const uint32_t *oid, size_t length)
{
   SNMP_MIBObject *found = nullptr;
   const SNMP_MIBObject *node = root;
   for (size_t i = 0; i < length; i++)
   {
      SNMP_MIBObject *child = node->findChildByID(oid[i]);
      if (child == nullptr)
         break;
      found = child;
      node = child;
   }
   return found;
}
