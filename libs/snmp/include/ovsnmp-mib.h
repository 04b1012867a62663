// The MIB tree: named SNMP objects with their syntax, status, access and
// texts, kept as a tree of sub-identifiers. The MIB compiler builds it and
// saves it as one compiled file; the server and clients load that file to
// name objects and to format values with their display hints.
//
// Thread-safety: a tree is plain data. Concurrent readers are safe; any
// change needs the caller's exclusive lock.
// Invariants: a node owns its children and deletes them with itself; the
// root has sub-identifier 0 and no texts; children keep the order in which
// they were added, which is the order of the compiled file and of every walk.
// A node of many children also indexes them by sub-identifier, so that
// building a tree of n siblings costs O(n) rather than O(n^2); the first
// child added with a sub-identifier is the one found by it.
#pragma once

#include <ovsnmp-oid.h>
#include <ovstring.h>
#include <stdint.h>

#include <memory>
#include <unordered_map>

// Type codes of MIB objects
#define MIB_TYPE_OTHER 0
#define MIB_TYPE_IMPORT_ITEM 1
#define MIB_TYPE_OBJID 2
#define MIB_TYPE_BITSTRING 3
#define MIB_TYPE_INTEGER 4
#define MIB_TYPE_INTEGER32 5
#define MIB_TYPE_INTEGER64 6
#define MIB_TYPE_UNSIGNED32 7
#define MIB_TYPE_COUNTER 8
#define MIB_TYPE_COUNTER32 9
#define MIB_TYPE_COUNTER64 10
#define MIB_TYPE_GAUGE 11
#define MIB_TYPE_GAUGE32 12
#define MIB_TYPE_TIMETICKS 13
#define MIB_TYPE_OCTETSTR 14
#define MIB_TYPE_OPAQUE 15
#define MIB_TYPE_IPADDR 16
#define MIB_TYPE_PHYSADDR 17
#define MIB_TYPE_NETADDR 18
#define MIB_TYPE_NAMED_TYPE 19
#define MIB_TYPE_SEQID 20
#define MIB_TYPE_SEQUENCE 21
#define MIB_TYPE_CHOICE 22
#define MIB_TYPE_TEXTUAL_CONVENTION 23
#define MIB_TYPE_MACRO_DEFINITION 24
#define MIB_TYPE_MODCOMP 25
#define MIB_TYPE_TRAPTYPE 26
#define MIB_TYPE_NOTIFTYPE 27
#define MIB_TYPE_MODID 28
#define MIB_TYPE_NSAPADDRESS 29
#define MIB_TYPE_AGENTCAP 30
#define MIB_TYPE_UINTEGER 31
#define MIB_TYPE_NULL 32
#define MIB_TYPE_OBJGROUP 33
#define MIB_TYPE_NOTIFGROUP 34

// Status codes
#define MIB_STATUS_NONE 0
#define MIB_STATUS_MANDATORY 1
#define MIB_STATUS_OPTIONAL 2
#define MIB_STATUS_OBSOLETE 3
#define MIB_STATUS_DEPRECATED 4
#define MIB_STATUS_CURRENT 5

// Access codes
#define MIB_ACCESS_NONE 0
#define MIB_ACCESS_READONLY 1
#define MIB_ACCESS_READWRITE 2
#define MIB_ACCESS_WRITEONLY 3
#define MIB_ACCESS_NOACCESS 4
#define MIB_ACCESS_NOTIFY 5
#define MIB_ACCESS_CREATE 6

// Flags of SnmpSaveMIBTree
#define SMT_COMPRESS_DATA 0x0001
#define SMT_SKIP_DESCRIPTIONS 0x0002

// Deepest tree the loader accepts: one level per sub-identifier.
#define MIB_MAX_TREE_DEPTH SNMP_MAX_OID_LENGTH

class SNMP_MIBObject
{
   uint32_t m_id;
   wchar_t *m_name;
   int32_t m_type;
   int m_status;
   int m_access;
   wchar_t *m_description;
   wchar_t *m_textualConvention;
   wchar_t *m_displayHint;
   wchar_t *m_index;
   wchar_t *m_namedValues;
   SNMP_MIBObject *m_parent;
   SNMP_MIBObject *m_next;
   SNMP_MIBObject *m_firstChild;
   SNMP_MIBObject *m_lastChild;
   uint32_t m_childCount;
   // Null until the children are too many to scan.
   std::unique_ptr<std::unordered_map<uint32_t, SNMP_MIBObject *>> m_childIndex;

public:
   // Empty root
   SNMP_MIBObject();
   SNMP_MIBObject(uint32_t id, const wchar_t *name);
   SNMP_MIBObject(uint32_t id, const wchar_t *name, int32_t type, int status, int access, const wchar_t *description,
                  const wchar_t *textualConvention, const wchar_t *displayHint, const wchar_t *index, const wchar_t *namedValues);
   SNMP_MIBObject(const SNMP_MIBObject &) = delete;
   SNMP_MIBObject &operator=(const SNMP_MIBObject &) = delete;
   ~SNMP_MIBObject();

   // Takes ownership of the child and appends it after the existing ones.
   void addChild(SNMP_MIBObject *child);
   // First child with that sub-identifier, or null; owned by this node.
   SNMP_MIBObject *findChildByID(uint32_t id) const;

   void setInfo(int32_t type, int status, int access, const wchar_t *description, const wchar_t *textualConvention,
                const wchar_t *displayHint, const wchar_t *index, const wchar_t *namedValues);
   void setName(const wchar_t *name);

   uint32_t getObjectId() const { return m_id; }
   // Texts are owned by the node and may be null.
   const wchar_t *getName() const { return m_name; }
   int32_t getType() const { return m_type; }
   int getStatus() const { return m_status; }
   int getAccess() const { return m_access; }
   const wchar_t *getDescription() const { return m_description; }
   const wchar_t *getTextualConvention() const { return m_textualConvention; }
   const wchar_t *getDisplayHint() const { return m_displayHint; }
   const wchar_t *getIndex() const { return m_index; }
   const wchar_t *getNamedValues() const { return m_namedValues; }

   SNMP_MIBObject *getParent() const { return m_parent; }
   SNMP_MIBObject *getFirstChild() const { return m_firstChild; }
   SNMP_MIBObject *getNext() const { return m_next; }
   bool hasChildren() const { return m_firstChild != nullptr; }

   // Sub-identifiers from the first level under the root down to this node.
   // Returns their count; at most bufferSize are written.
   size_t getFullOID(uint32_t *buffer, size_t bufferSize) const;
   // Dotted text of getFullOID without a leading dot; "" for the root.
   String getFullOIDAsText() const;
};

// Writes the tree below root to fileName, replacing it atomically. Returns
// SNMP_ERR_SUCCESS, SNMP_ERR_FILE_IO when the file cannot be written, or
// SNMP_ERR_PARAM for a tree deeper than MIB_MAX_TREE_DEPTH or too large for
// the loader's limit.
uint32_t SnmpSaveMIBTree(const wchar_t *fileName, const SNMP_MIBObject *root, uint32_t flags);
// Loads a tree saved by SnmpSaveMIBTree. On success *root receives a new tree
// owned by the caller; on failure it is left unchanged. SNMP_ERR_FILE_IO for
// a missing or unreadable file, SNMP_ERR_BAD_FILE for a damaged, truncated or
// oversized one.
uint32_t SnmpLoadMIBTree(const wchar_t *fileName, SNMP_MIBObject **root);
// Build time (seconds since the epoch) stored in the file's header.
uint32_t SnmpGetMIBTreeTimestamp(const wchar_t *fileName, uint32_t *timestamp);

// Deepest object on the path of oid: the object itself, or the nearest
// ancestor in the tree when the OID goes on below it (a table column with its
// instance suffix finds the column). Null when not even the first
// sub-identifier is in the tree. The result belongs to the tree.
SNMP_MIBObject *SnmpFindMIBObjectByOID(const SNMP_MIBObject *root, const uint32_t *oid, size_t length);
inline SNMP_MIBObject *SnmpFindMIBObjectByOID(const SNMP_MIBObject *root, const SNMP_ObjectId &oid)
{
   return SnmpFindMIBObjectByOID(root, oid.value(), oid.length());
}

// DISPLAY-HINT formatting of textual conventions (RFC 2579). Both append to
// output and return false, appending nothing, when the hint is malformed, so
// that the caller can fall back to the value's plain form.
bool SnmpFormatOctetStringWithDisplayHint(const wchar_t *hint, const uint8_t *value, size_t length, StringBuffer *output);
bool SnmpFormatIntegerWithDisplayHint(const wchar_t *hint, int64_t value, StringBuffer *output);
