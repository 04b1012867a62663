// The object query engine: one script run per readable object, then the
// rows sorted, cut and stripped of the columns the script hides.
#include "ovcore-script-objects-query.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-netobj.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-hashmap.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <set>
#include <typeinfo>

namespace
{
struct ClassConstant
{
   const char *name;
   int32_t code;
};

constexpr ClassConstant CLASS_CONSTANTS[] = {
    {"SUBNET", OBJECT_SUBNET}, {"NODE", OBJECT_NODE}, {"INTERFACE", 3}, {"NETWORK", 4}, {"CONTAINER", 5}, {"ZONE", 6},
    {"SERVICEROOT", 7}, {"TEMPLATE", 8}, {"TEMPLATEGROUP", 9}, {"TEMPLATEROOT", 10}, {"NETWORKSERVICE", 11},
    {"VPNCONNECTOR", 12}, {"CONDITION", 13}, {"CLUSTER", 14}, {"BUSINESSSERVICEPROTOTYPE", 15}, {"ASSET", 16},
    {"ASSETGROUP", 17}, {"ASSETROOT", 18}, {"NETWORKMAPROOT", 19}, {"NETWORKMAPGROUP", 20}, {"NETWORKMAP", 21},
    {"DASHBOARDROOT", 22}, {"DASHBOARD", 23}, {"DASHBOARDTEMPLATE", 24}, {"BUSINESSSERVICEROOT", 27},
    {"BUSINESSSERVICE", 28}, {"COLLECTOR", 29}, {"CIRCUIT", 30}, {"MOBILEDEVICE", 31}, {"RACK", 32},
    {"ACCESSPOINT", 33}, {"WIRELESSDOMAIN", 34}, {"CHASSIS", 35}, {"DASHBOARDGROUP", 36}, {"SENSOR", 37},
    {"CLOUDDOMAIN", 38}, {"RESOURCE", 39}, {"TRAFFICOBSERVER", 40}, {"OBSERVATIONPOINT", 41}, {"FACILITY", 42},
    {"POWERDOMAIN", 43}, {"COOLINGZONE", 44}, {"ROOM", OBJECT_ROOM}};

constexpr size_t MIN_METADATA_NAME = 7;
constexpr size_t MAX_METADATA_NAME = 255;
constexpr size_t MAX_CRITERION = 510;

bool IsFalseText(const wchar_t *value)
{
   return value != nullptr && (wcscasecmp(value, L"false") == 0 || wcscmp(value, L"0") == 0);
}

// The column rules the script declares in its metadata: "N.visible",
// "N.name" and "N.order".
class ColumnMetadata
{
 public:
   explicit ColumnMetadata(const StringMap &metadata) : m_metadata(metadata)
   {
      for (auto entry : metadata)
      {
         size_t length = wcslen(entry.key);
         if (length >= 9 && length <= MAX_METADATA_NAME && hasSuffix(entry.key, length, L".visible") && IsFalseText(entry.value))
            m_hidden.insert(std::wstring(entry.key, length - 8));
      }
   }

   bool isHidden(const wchar_t *name) const { return m_hidden.count(name) > 0; }
   const std::set<std::wstring> &hiddenColumns() const { return m_hidden; }

   // Null when the variable keeps its own name.
   const wchar_t *displayName(const wchar_t *name) const
   {
      return isHidden(name) ? nullptr : m_metadata.get((std::wstring(name) + L".name").c_str());
   }

   bool hasOrder(const wchar_t *name) const { return m_metadata.contains((std::wstring(name) + L".order").c_str()); }

   void addSortCriteria(StringList *criteria) const
   {
      for (auto entry : m_metadata)
      {
         size_t length = wcslen(entry.key);
         if (length < MIN_METADATA_NAME || length > MAX_METADATA_NAME || !hasSuffix(entry.key, length, L".order"))
            continue;
         bool descending;
         if (wcscasecmp(entry.value, L"asc") == 0 || wcscasecmp(entry.value, L"ascending") == 0)
            descending = false;
         else if (wcscasecmp(entry.value, L"desc") == 0 || wcscasecmp(entry.value, L"descending") == 0)
            descending = true;
         else
            continue;
         std::wstring name(entry.key, length - 6);
         const wchar_t *display = displayName(name.c_str());
         std::wstring criterion = ((display != nullptr) ? std::wstring(display) : name).substr(0, MAX_CRITERION);
         criteria->add((descending ? L"-" + criterion : criterion).c_str());
      }
   }

 private:
   static bool hasSuffix(const wchar_t *key, size_t length, const wchar_t *suffix)
   {
      size_t suffixLength = wcslen(suffix);
      return length > suffixLength && wcscmp(key + length - suffixLength, suffix) == 0;
   }

   const StringMap &m_metadata;
   std::set<std::wstring> m_hidden;
};

bool ParseNumber(const wchar_t *text, double *value)
{
   wchar_t *end;
   *value = wcstod(text, &end);
   return *end == 0;
}

int CompareValues(const wchar_t *a, const wchar_t *b)
{
   double x, y;
   if (a != nullptr && b != nullptr && ParseNumber(a, &x) && ParseNumber(b, &y))
      return (x < y) ? -1 : ((x > y) ? 1 : 0);
   return wcscasecmp((a != nullptr) ? a : L"", (b != nullptr) ? b : L"");
}

int CompareRows(const ObjectQueryResult *a, const ObjectQueryResult *b, const StringList &criteria)
{
   for (const wchar_t *criterion : criteria)
   {
      bool descending = (criterion[0] == L'-');
      const wchar_t *column = (criterion[0] == L'-' || criterion[0] == L'+') ? criterion + 1 : criterion;
      int result = CompareValues(a->values->get(column), b->values->get(column));
      if (result != 0)
         return descending ? -result : result;
   }
   return 0;
}

void CutToLimit(ObjectArray<ObjectQueryResult> *rows, uint32_t limit)
{
   while (limit != 0 && static_cast<uint32_t>(rows->size()) > limit)
      rows->remove(rows->size() - 1);
}

void StoreText(StringMap *values, const wchar_t *column, OVSL_Value *value)
{
   const wchar_t *text = value->getValueAsCString();
   if (text != nullptr)
      values->set(column, text);
   else
      values->set(column, static_cast<const wchar_t *>(nullptr));
}

void AddField(StringMap *values, const wchar_t *field, OVSL_VariableSystem *globals, OVSL_Value *scriptObject, OVSL_VM *vm)
{
   OVSL_Identifier name(field);
   OVSL_Variable *variable = globals->find(name);
   if (variable != nullptr)
   {
      StoreText(values, field, variable->getValue());
      return;
   }
   OVSL_Object *object = scriptObject->getValueAsObject();
   OVSL_Value *attribute = object->getClass()->getAttr(object, name);
   if (attribute == nullptr)
   {
      values->set(field, L"");
      return;
   }
   StoreText(values, field, attribute);
   vm->releaseValue(attribute);
}

void AddComputedFields(StringMap *values, OVSL_VariableSystem *globals, const ColumnMetadata &columns)
{
   globals->forEach(
       [&](const OVSL_Identifier &identifier, OVSL_Value *value)
       {
          if (identifier.value[0] == '$')
             return;
          wchar_t *name = identifier.toWideString();
          const wchar_t *display = columns.displayName(name);
          if (display != nullptr)
             StoreText(values, display, value);
          else if (!columns.isHidden(name) || columns.hasOrder(name))
             StoreText(values, name, value);
          MemFree(name);
       });
}

// A result hash map's entries become globals of their own.
void AddResultEntries(OVSL_VariableSystem *globals, OVSL_Value *result, OVSL_VM *vm)
{
   OVSL_HashMap *map = result->getValueAsHashMap();
   if (map == nullptr)
      return;
   std::pair<OVSL_VariableSystem *, OVSL_VM *> target(globals, vm);
   map->forEach(
       [](const wchar_t *key, OVSL_Value *value, void *context) -> EnumerationCallbackResult
       {
          auto [variables, manager] = *static_cast<std::pair<OVSL_VariableSystem *, OVSL_VM *> *>(context);
          OVSL_Identifier name(key);
          OVSL_Value *copy = manager->createValue(static_cast<const OVSL_Value *>(value));
          OVSL_Variable *variable = variables->find(name);
          if (variable != nullptr)
             variable->setValue(copy);
          else
             variables->create(name, copy);
          return EnumerationCallbackResult::CONTINUE;
       },
       &target);
}

struct VisitScope
{
   uint32_t rootObjectId;
   uint32_t userId;
};

bool IsInVisitScope(NetObj *object, void *context)
{
   auto scope = static_cast<const VisitScope *>(context);
   return (scope->rootObjectId == 0 || object->isParent(scope->rootObjectId)) && object->checkAccessRights(scope->userId, ACCESS_READ);
}

// The index gives them in ID order already. The system user may read every
// object, so a query of the whole tree on its behalf takes them all.
std::unique_ptr<SharedObjectArray<NetObj>> ObjectsToVisit(uint32_t rootObjectId, uint32_t userId)
{
   if (rootObjectId == 0 && userId == 0)
      return g_idxObjectById.getObjects();
   VisitScope scope{rootObjectId, userId};
   return g_idxObjectById.getObjects(IsInVisitScope, &scope);
}

// What a visit reads first of an object that is rarely still in the cache:
// its header and custom attributes start loading two visits ahead, which
// measured best (a visit takes less time than a load from memory).
constexpr ptrdiff_t PREFETCH_DISTANCE = 2;

void PrefetchVisit(const NetObj &object)
{
   __builtin_prefetch(&object);
   object.prefetchCustomAttributes();
}

// The script object of the object a query visits: its "$object" (and "$node"
// or "$map") and the context. Making one and dropping it for every object
// costs more than many scripts do: where only the VM still holds the last
// object's one (the context and those globals, which keep their value from
// run to run) and the next object is of the same type, the script object
// moves on to that object instead. The VM's repeated runs last as long as
// the globals keep that script object.
class VisitedScriptObject
{
 public:
   explicit VisitedScriptObject(OVSL_VM *vm) : m_vm(vm), m_context(nullptr), m_type(nullptr), m_references(0) {}
   VisitedScriptObject(const VisitedScriptObject &) = delete;
   VisitedScriptObject &operator=(const VisitedScriptObject &) = delete;
   ~VisitedScriptObject()
   {
      if (m_context != nullptr)
         m_vm->endRepeatedRuns();
   }

   // The object's reference moves into the script object, which keeps it
   // until the next visit: the one returned.
   const std::shared_ptr<NetObj> &visit(std::shared_ptr<NetObj> object)
   {
      if (canMoveTo(*object))
      {
         OVSL_NetObjClass::moveTo(m_context->getValueAsObject(), std::move(object));
         // The context takes the same value again, dropping what it had
         // read from the last object.
         m_context->incRefCount();
      }
      else
      {
         if (m_context != nullptr)
            m_vm->endRepeatedRuns();
         m_context = object->createOVSLObject(m_vm);
         m_type = &typeid(*object);
         m_context->incRefCount();
         // Each global set to it counts twice: the repeated runs hold it too.
         m_references = 1 + 2 * SetObjectGlobals(m_vm, *object, m_context);
         m_vm->beginRepeatedRuns();
      }
      m_vm->setContextObject(m_context);
      return OVSL_NetObjClass::objectOf(m_context->getValueAsObject());
   }

 private:
   bool canMoveTo(const NetObj &object) const
   {
      return m_context != nullptr && typeid(object) == *m_type && m_context->getRefCount() == m_references &&
             m_context->getValueAsObject()->getDataHolders() == 1;
   }

   OVSL_VM *m_vm;
   OVSL_Value *m_context; // the VM's context value
   const std::type_info *m_type;
   uint32_t m_references; // to the context value: its own and those of the globals set to it and of their hold
};

OVSL_VM *CreateQueryVM(const wchar_t *query, uint32_t userId, const std::function<void(const wchar_t *)> &outputCallback,
                       wchar_t *errorMessage, size_t errorMessageSize)
{
   OVSL_Environment *env = outputCallback ? new OVSL_OutputCallbackEnv(outputCallback) : new OVSL_ServerEnv();
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *vm = OVSLCompileAndCreateVM(query, env, &diag);
   if (vm == nullptr)
   {
      wcslcpy(errorMessage, diag.errorText.cstr(), errorMessageSize);
      return nullptr;
   }
   // Reading is all a query may do, and only of what its user may read: the
   // script reaches objects beyond those it visits.
   vm->setSecurityContext(new OVSL_UserReadOnlySecurityContext(userId));
   for (const ClassConstant &constant : CLASS_CONSTANTS)
      vm->addConstant(constant.name, vm->createValue(constant.code));
   return vm;
}
} // namespace

ObjectArray<ObjectQueryResult> *QueryObjects(const wchar_t *query, uint32_t rootObjectId, uint32_t userId, wchar_t *errorMessage,
                                             size_t errorMessageSize, const std::function<void(int)> &progressCallback,
                                             bool readAllComputedFields, const StringList *fields, const StringList *orderBy,
                                             const StringMap *inputFields, uint32_t contextObjectId, uint32_t limit, StringMap *metadata,
                                             const std::function<void(const wchar_t *)> &outputCallback)
{
   std::unique_ptr<OVSL_VM> vm(CreateQueryVM(query, userId, outputCallback, errorMessage, errorMessageSize));
   if (vm == nullptr)
      return nullptr;
   if (metadata != nullptr)
      metadata->addAll(vm->getMetadata());
   ColumnMetadata columns(vm->getMetadata());

   std::shared_ptr<NetObj> contextObject = (contextObjectId != 0) ? FindObjectById(contextObjectId) : nullptr;
   if ((contextObject != nullptr) && !contextObject->checkAccessRights(userId, ACCESS_READ))
      contextObject = nullptr;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = ObjectsToVisit(rootObjectId, userId);

   auto rows = new ObjectArray<ObjectQueryResult>(64, 64, Ownership::True);
   bool collecting = readAllComputedFields || (fields != nullptr);
   uint32_t lastProgress = 0;
   // Set once: the VM gives every run the globals as they were before it.
   if (inputFields != nullptr)
      vm->setGlobalVariable("$INPUT", vm->createValue(new OVSL_HashMap(vm.get(), inputFields)));
   if (contextObject != nullptr)
      vm->setGlobalVariable("$context", contextObject->createOVSLObject(vm.get()));
   VisitedScriptObject visited(vm.get());
   uint32_t count = 0;
   for (auto visiting = objects->begin(); visiting != objects->end(); ++visiting)
   {
      if (objects->end() - visiting > PREFETCH_DISTANCE)
         PrefetchVisit(**(visiting + PREFETCH_DISTANCE));
      if (progressCallback)
      {
         uint32_t progress = count * 100 / static_cast<uint32_t>(objects->size());
         if (progress > lastProgress)
         {
            progressCallback(static_cast<int>(progress));
            lastProgress = progress;
         }
      }
      count++;
      // The snapshot's reference goes with this visit, while the object is
      // still in the cache, rather than in one more pass over all of them.
      const std::shared_ptr<NetObj> &object = visited.visit(std::move(*visiting));

      OVSL_VariableSystem *globals = nullptr;
      OVSL_VariableSystem *expressionVariables = nullptr;
      bool success = vm->runRepeated(collecting ? &globals : nullptr, &expressionVariables);
      std::unique_ptr<OVSL_VariableSystem> globalsOwner(globals), expressionOwner(expressionVariables);
      if (!success)
      {
         wcslcpy(errorMessage, vm->getErrorText(), errorMessageSize);
         delete rows;
         if (progressCallback)
            progressCallback(100);
         return nullptr;
      }
      if (collecting)
      {
         if (expressionVariables != nullptr)
            globals->merge(expressionVariables, false);
         AddResultEntries(globals, vm->getResult(), vm.get());
      }
      if (!vm->getResult()->isTrue())
         continue;
      StringMap *values = nullptr;
      if (collecting)
      {
         values = new StringMap();
         OVSL_Value *scriptObject = object->createOVSLObject(vm.get());
         if (fields != nullptr)
            for (const wchar_t *field : *fields)
               AddField(values, field, globals, scriptObject, vm.get());
         vm->releaseValue(scriptObject);
         if (readAllComputedFields)
            AddComputedFields(values, globals, columns);
      }
      rows->add(new ObjectQueryResult(object, values));
   }

   if (collecting && !rows->isEmpty())
   {
      StringList criteria;
      if (orderBy != nullptr)
         criteria.addAll(*orderBy);
      columns.addSortCriteria(&criteria);
      if (criteria.size() > 0)
         rows->sort([&criteria](const ObjectQueryResult *a, const ObjectQueryResult *b) { return CompareRows(a, b, criteria); });
      CutToLimit(rows, limit);
      for (int i = 0; i < rows->size(); i++)
         for (const std::wstring &column : columns.hiddenColumns())
            rows->get(i)->values->remove(column.c_str());
   }
   else
   {
      CutToLimit(rows, limit);
   }
   return rows;
}
