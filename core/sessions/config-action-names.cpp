// The action names of a configuration document against the server's
// actions and each other, following the import's own matching: an action of
// a known GUID is kept or replaced and may carry any name, a new one must
// find its name free, as the import demands.
#include "config-action-names.h"
#include "config-event-names.h"

#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-import.h"

#include <memory>
#include <optional>

namespace
{
const wchar_t *const ACTION_NAMES_LABEL = L"ValidateConfig()";

// An action as the import would leave it: a stored one (documentIndex -1,
// known by its id) or one the document adds.
struct PlacedAction
{
   uint32_t id;
   uuid guid;
   String name;
   int documentIndex;
};

PlacedAction Stored(const Action &action)
{
   return PlacedAction{action.id, action.guid, action.name, -1};
}

// The server's actions with what the document changed of them so far.
class ActionLedger
{
   std::vector<PlacedAction> m_placed;

   template <typename Match> const PlacedAction *placed(Match match) const { return FindPlaced(m_placed, match); }

 public:
   bool knows(const uuid &guid) const
   {
      return (placed([&guid](const PlacedAction &p) { return p.guid == guid; }) != nullptr) || (FindActionByGUID(guid) != 0);
   }

   // A stored action the document renamed holds its old name no longer.
   std::optional<PlacedAction> byName(const String &name) const
   {
      if (const PlacedAction *a = placed([&name](const PlacedAction &p) { return p.name.equalsIgnoreCase(name); }))
         return *a;
      uint32_t id = FindActionIdByName(name);
      std::shared_ptr<Action> action = (id != 0) ? GetAction(id) : nullptr;
      if ((action == nullptr) || (placed([id](const PlacedAction &p) { return (p.documentIndex < 0) && (p.id == id); }) != nullptr))
         return std::nullopt;
      return Stored(*action);
   }

   // The stored action of the GUID under its document name.
   void rename(const uuid &guid, const String &name)
   {
      for (PlacedAction &a : m_placed)
      {
         if (a.guid == guid)
         {
            a.name = name;
            return;
         }
      }
      std::shared_ptr<Action> stored = GetAction(FindActionByGUID(guid));
      if (stored == nullptr)
         return;
      PlacedAction renamed = Stored(*stored);
      renamed.name = name;
      m_placed.push_back(renamed);
   }

   void add(const PlacedAction &action) { m_placed.push_back(action); }
};

void ReportTakenName(const DocumentActionName &action, const PlacedAction &holder, ImportContext *context)
{
   if (holder.documentIndex < 0)
      context->log(IMPORT_LOG_ERROR, ACTION_NAMES_LABEL, L"Action \"%ls\" (GUID %ls) cannot be imported: its name is taken by action %u (GUID %ls)",
                   action.name.cstr(), ImportLogGuid(action.guid).cstr(), holder.id, ImportLogGuid(holder.guid).cstr());
   else
      context->log(IMPORT_LOG_ERROR, ACTION_NAMES_LABEL,
                   L"Action \"%ls\" (GUID %ls) cannot be imported: its name is taken by another action of the document (GUID %ls)",
                   action.name.cstr(), ImportLogGuid(action.guid).cstr(), ImportLogGuid(holder.guid).cstr());
}
} // namespace

bool ValidateActionNames(const std::vector<DocumentActionName> &actions, uint32_t flags, ImportContext *context)
{
   bool overwrite = (flags & IMPORT_UPDATE_ACTIONS) != 0;
   ActionLedger ledger;
   bool valid = true;
   for (size_t i = 0; i < actions.size(); i++)
   {
      const DocumentActionName &action = actions[i];
      if (!action.guid.isNull() && ledger.knows(action.guid))
      {
         if (overwrite)
            ledger.rename(action.guid, action.name);
         continue;
      }
      std::optional<PlacedAction> holder = ledger.byName(action.name);
      if (holder.has_value())
      {
         ReportTakenName(action, *holder, context);
         valid = false;
         continue;
      }
      ledger.add(PlacedAction{0, action.guid, action.name, static_cast<int>(i)});
   }
   return valid;
}
