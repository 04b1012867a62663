// One object of the server's compiled MIB tree with its direct children, so
// a client can browse the tree level by level. The object is read while the
// tree's read lock is held: a reload waits until the answer is built.
#include "device-access-registries.h"
#include "result-answers.h"

#include <ovcore-comm-snmp.h>
#include <ovjson.h>
#include <ovsnmp-mib.h>
#include <ovsnmp-oid.h>

#include <cstddef>

namespace
{
const char *const TYPE_NAMES[] = {
   "OTHER", "IMPORT_ITEM", "OBJID", "BITSTRING", "INTEGER", "INTEGER32", "INTEGER64", "UNSIGNED32", "COUNTER",
   "COUNTER32", "COUNTER64", "GAUGE", "GAUGE32", "TIMETICKS", "OCTETSTR", "OPAQUE", "IPADDR", "PHYSADDR",
   "NETADDR", "NAMED_TYPE", "SEQID", "SEQUENCE", "CHOICE", "TEXTUAL_CONVENTION", "MACRO_DEFINITION", "MODCOMP",
   "TRAPTYPE", "NOTIFTYPE", "MODID", "NSAPADDRESS", "AGENTCAP", "UINTEGER", "NULL", "OBJGROUP", "NOTIFGROUP"};
// Status and access names start at code 1.
const char *const STATUS_NAMES[] = {"MANDATORY", "OPTIONAL", "OBSOLETE", "DEPRECATED", "CURRENT"};
const char *const ACCESS_NAMES[] = {"READONLY", "READWRITE", "WRITEONLY", "NOACCESS", "NOTIFY", "CREATE"};

template <size_t N>
json_t *NameOfCode(const char *const (&names)[N], int64_t code, int64_t firstCode)
{
   int64_t index = code - firstCode;
   return ((index >= 0) && (index < static_cast<int64_t>(N))) ? json_string(names[index]) : json_null();
}

json_t *ChildrenAsJson(const SNMP_MIBObject *object, const String &oid)
{
   json_t *children = json_array();
   for (const SNMP_MIBObject *child = object->getFirstChild(); child != nullptr; child = child->getNext())
   {
      // Under the root the sub-identifier stands alone.
      StringBuffer childOid(oid);
      if (!oid.isEmpty())
         childOid.append(L'.');
      childOid.append(child->getObjectId());
      json_array_append_new(children, json_pack("{s:I, s:o, s:o, s:b}", "subId", static_cast<json_int_t>(child->getObjectId()),
                                                "oid", json_string_w(childOid.cstr()), "name", json_string_w(child->getName()),
                                                "hasChildren", child->hasChildren()));
   }
   return children;
}

json_t *MibObjectAsJson(const SNMP_MIBObject *object)
{
   String oid = object->getFullOIDAsText();
   const SNMP_MIBObject *parent = object->getParent();
   json_t *root = json_object();
   json_object_set_new(root, "oid", json_string_w(oid.cstr()));
   json_object_set_new(root, "name", json_string_w(object->getName()));
   json_object_set_new(root, "type", NameOfCode(TYPE_NAMES, object->getType(), 0));
   json_object_set_new(root, "typeCode", json_integer(object->getType()));
   json_object_set_new(root, "status", NameOfCode(STATUS_NAMES, object->getStatus(), 1));
   json_object_set_new(root, "statusCode", json_integer(object->getStatus()));
   json_object_set_new(root, "access", NameOfCode(ACCESS_NAMES, object->getAccess(), 1));
   json_object_set_new(root, "accessCode", json_integer(object->getAccess()));
   json_object_set_new(root, "description", json_string_w(object->getDescription()));
   json_object_set_new(root, "textualConvention", json_string_w(object->getTextualConvention()));
   json_object_set_new(root, "displayHint", json_string_w(object->getDisplayHint()));
   json_object_set_new(root, "enumValues", json_string_w(object->getNamedValues()));
   json_object_set_new(root, "index", json_string_w(object->getIndex()));
   json_object_set_new(root, "parent", (parent != nullptr) ? json_string_w(parent->getFullOIDAsText().cstr()) : json_null());
   json_object_set_new(root, "children", ChildrenAsJson(object, oid));
   return root;
}

// The object at the path below the root, or null.
const SNMP_MIBObject *FindMibObject(const SNMP_MIBObject *root, const SNMP_ObjectId &path)
{
   const SNMP_MIBObject *object = root;
   for (size_t i = 0; (i < path.length()) && (object != nullptr); i++)
      object = object->findChildByID(path.getElement(i));
   return object;
}
} // namespace

int H_SnmpMibObject(Context *context)
{
   const wchar_t *oidText = context->getPlaceholderValue(L"oid");
   SNMP_ObjectId path;
   if (oidText != nullptr)
   {
      path = SNMP_ObjectId::parse(oidText);
      if (path.length() == 0)
      {
         context->setErrorResponse("Invalid OID");
         return 400;
      }
   }

   SNMP_MIBObject *root = AcquireMIBTreeReadLock();
   if (root == nullptr)
   {
      context->setErrorResponse("MIB tree not loaded");
      return 503;
   }
   const SNMP_MIBObject *object = FindMibObject(root, path);
   json_t *answer = (object != nullptr) ? MibObjectAsJson(object) : nullptr;
   ReleaseMIBTreeReadLock();

   if (answer == nullptr)
   {
      context->setErrorResponse("MIB object not found");
      return 404;
   }
   return AnswerWithDocument(context, answer, 200);
}
