// Resolution across modules: imported symbols to the objects that define
// them, object identifiers to numbers and syntax names to type codes. Every
// chain keeps the set of what it has passed, so a cyclic definition ends in
// a message rather than endless recursion.
#include "mib-compiler.h"
#include "mib-messages.h"

#include <ovsnmp-mib.h>

#include <map>
#include <string_view>
#include <unordered_map>

namespace
{
// The modules' symbols by name, so that resolving n objects costs O(n)
// lookups rather than a scan of a module per lookup. Each name finds what a
// scan in the modules' and objects' order would find first. Names are views
// of the objects' own, which resolution never changes.
class MibSymbolTable
{
   // The first object of a name in one module: of any kind, the first tree
   // object, the first of another kind.
   struct Definitions
   {
      MibObject *any = nullptr;
      MibObject *treeObject = nullptr;
      MibObject *otherObject = nullptr;
   };
   typedef std::unordered_map<std::string_view, Definitions> ModuleSymbols;

   std::unordered_map<std::string_view, MibModule *> m_modules;
   std::unordered_map<const MibModule *, ModuleSymbols> m_symbols;
   std::unordered_map<std::string_view, MibObject *> m_conventions;

   const Definitions *find(const MibModule *module, const std::string &name) const
   {
      const ModuleSymbols &symbols = m_symbols.at(module);
      auto found = symbols.find(name);
      return (found != symbols.end()) ? &found->second : nullptr;
   }

public:
   explicit MibSymbolTable(MibModuleList &modules)
   {
      for (std::unique_ptr<MibModule> &module : modules)
      {
         m_modules.try_emplace(module->name, module.get());
         ModuleSymbols &symbols = m_symbols[module.get()];
         symbols.reserve(module->objects.size());
         for (std::unique_ptr<MibObject> &object : module->objects)
         {
            Definitions &definitions = symbols[object->name];
            MibObject *&ofKind = (object->kind == MIB_KIND_TREE_OBJECT) ? definitions.treeObject : definitions.otherObject;
            if (definitions.any == nullptr)
               definitions.any = object.get();
            if (ofKind == nullptr)
               ofKind = object.get();
            if (object->kind == MIB_KIND_TEXTUAL_CONVENTION)
               m_conventions.try_emplace(object->name, object.get());
         }
      }
   }

   MibModule *module(const std::string &name) const
   {
      auto found = m_modules.find(name);
      return (found != m_modules.end()) ? found->second : nullptr;
   }

   // The module's own object of that name, of any kind.
   MibObject *object(const MibModule *module, const std::string &name) const
   {
      const Definitions *definitions = find(module, name);
      return (definitions != nullptr) ? definitions->any : nullptr;
   }

   MibObject *ownObject(const MibModule *module, const std::string &name, bool treeObject) const
   {
      const Definitions *definitions = find(module, name);
      if (definitions == nullptr)
         return nullptr;
      return treeObject ? definitions->treeObject : definitions->otherObject;
   }

   // The textual convention of that name in whichever module defines it.
   MibObject *convention(const std::string &name) const
   {
      auto found = m_conventions.find(name);
      return (found != m_conventions.end()) ? found->second : nullptr;
   }
};

// The symbol's definition in the module or, when the module imports it,
// in the module it comes from.
MibImportTarget FindExportedSymbol(const MibSymbolTable &symbols, MibModule *module, const std::string &symbol, std::set<MibModule *> *visited)
{
   if (!visited->insert(module).second)
      return {};
   MibObject *object = symbols.object(module, symbol);
   if (object != nullptr)
      return { object, module };
   for (MibImportModule &entry : module->imports)
   {
      for (const std::string &imported : entry.symbols)
      {
         if (imported != symbol)
            continue;
         MibModule *source = symbols.module(entry.module);
         if (source != nullptr)
            return FindExportedSymbol(symbols, source, symbol, visited);
      }
   }
   return {};
}

// The import entry's object of that name and kind.
MibImportTarget FindImportedObject(MibModule *module, const std::string &name, bool treeObject)
{
   for (MibImportModule &entry : module->imports)
      for (size_t i = 0; i < entry.targets.size(); i++)
         if ((entry.symbols[i] == name) && (entry.targets[i].object != nullptr) &&
             ((entry.targets[i].object->kind == MIB_KIND_TREE_OBJECT) == treeObject))
            return entry.targets[i];
   return {};
}

class ObjectResolver
{
   const MibSymbolTable &m_symbols;
   enum class State
   {
      InProgress,
      Done,
      Failed
   };
   std::map<MibObject *, State> m_states;
   std::set<std::string> m_reported; // "module::symbol"

   void reportUnresolved(MibModule *module, const std::string &name)
   {
      if (m_reported.insert(module->name + "::" + name).second)
         ReportMibMessage(MIBC_UNRESOLVED_SYMBOL, module->name.c_str(), name.c_str());
   }

   // The referenced object's numeric identifier, or false.
   bool referencedOid(MibModule *module, const std::string &name, MibOid *oid)
   {
      MibObject *object = m_symbols.ownObject(module, name, true);
      MibModule *owner = module;
      if (object == nullptr)
      {
         MibImportTarget target = FindImportedObject(module, name, true);
         object = target.object;
         owner = target.module;
      }
      if (object != nullptr)
      {
         if (!resolveOid(owner, object))
            return false;
         *oid = object->oid;
         return true;
      }
      if ((name == "iso") || (name == "ccitt"))
      {
         MibSubId root;
         root.value = (name == "iso") ? 1 : 0;
         root.name = name;
         root.resolved = true;
         *oid = MibOid{ root };
         return true;
      }
      reportUnresolved(module, name);
      return false;
   }

   bool resolveOidComponents(MibModule *module, MibObject *object)
   {
      size_t last = object->oid.size();
      while (last > 0 && object->oid[last - 1].resolved)
         last--;
      if (last == 0)
         return true;
      MibOid base;
      if (!referencedOid(module, object->oid[last - 1].name, &base))
         return false;
      base.insert(base.end(), object->oid.begin() + last, object->oid.end());
      object->oid = std::move(base);
      return true;
   }

   // The first textual convention on the type chain gives its texts.
   void takeConvention(MibObject *object, const MibObject *convention)
   {
      object->textualConvention = convention->name;
      object->displayHint = convention->displayHint;
      if (object->namedValues.empty())
         object->namedValues = convention->namedValues;
   }

   void resolveType(MibModule *module, MibObject *object)
   {
      std::set<MibObject *> passed;
      const MibObject *convention = nullptr;
      std::string typeName = object->typeName;
      MibModule *current = module;
      while (true)
      {
         MibImportTarget found{ m_symbols.ownObject(current, typeName, false), current };
         if (found.object == nullptr)
            found = FindImportedObject(current, typeName, false);
         if ((found.object == nullptr) || !passed.insert(found.object).second)
         {
            ReportMibMessage(MIBC_UNRESOLVED_TYPE, module->name.c_str(), typeName.c_str(), object->name.c_str());
            return;
         }
         if ((convention == nullptr) && (found.object->kind == MIB_KIND_TEXTUAL_CONVENTION))
            convention = found.object;
         if (found.object->type != MIB_TYPE_UNRESOLVED)
         {
            if (convention == nullptr)
               convention = m_symbols.convention(object->typeName);
            if (convention != nullptr)
               takeConvention(object, convention);
            object->type = found.object->type;
            return;
         }
         typeName = found.object->typeName;
         current = found.module;
      }
   }

public:
   explicit ObjectResolver(const MibSymbolTable &symbols) : m_symbols(symbols) {}

   // False, with the object marked not valid, when its identifier cannot be
   // made numeric; an object met again while its own chain is being
   // resolved is a cycle.
   bool resolveOid(MibModule *module, MibObject *object)
   {
      auto state = m_states.find(object);
      if (state != m_states.end())
      {
         if (state->second == State::InProgress)
         {
            reportUnresolved(module, object->name);
            object->valid = false;
            m_states[object] = State::Failed;
         }
         return state->second == State::Done;
      }
      m_states[object] = State::InProgress;
      bool resolved = object->valid && resolveOidComponents(module, object);
      if (m_states[object] == State::Failed)
         resolved = false;
      object->valid = resolved;
      m_states[object] = resolved ? State::Done : State::Failed;
      return resolved;
   }

   void resolve(MibModule *module, MibObject *object)
   {
      if (resolveOid(module, object) && (object->type == MIB_TYPE_UNRESOLVED))
         resolveType(module, object);
   }
};
}

void ResolveMibImports(MibModuleList &modules)
{
   MibSymbolTable symbols(modules);
   for (std::unique_ptr<MibModule> &module : modules)
   {
      ShowMibProgress(module->name.c_str());
      for (MibImportModule &entry : module->imports)
      {
         entry.targets.assign(entry.symbols.size(), MibImportTarget{});
         MibModule *source = symbols.module(entry.module);
         if (source == nullptr)
         {
            ReportMibMessage(MIBC_IMPORT_MODULE_UNRESOLVED, module->name.c_str(), entry.module.c_str());
            continue;
         }
         for (size_t i = 0; i < entry.symbols.size(); i++)
         {
            std::set<MibModule *> visited;
            entry.targets[i] = FindExportedSymbol(symbols, source, entry.symbols[i], &visited);
            if (entry.targets[i].object == nullptr)
               ReportMibMessage(MIBC_IMPORT_SYMBOL_UNRESOLVED, module->name.c_str(), entry.symbols[i].c_str());
         }
      }
   }
}

void ResolveMibObjects(MibModuleList &modules)
{
   MibSymbolTable symbols(modules);
   ObjectResolver resolver(symbols);
   for (std::unique_ptr<MibModule> &module : modules)
   {
      ShowMibProgress(module->name.c_str());
      for (std::unique_ptr<MibObject> &object : module->objects)
         if (object->kind == MIB_KIND_TREE_OBJECT)
            resolver.resolve(module.get(), object.get());
   }
}
