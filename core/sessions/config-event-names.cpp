// The event template names of a configuration document against the
// server's templates and each other. The walk follows the import's own
// matching, so that a template that finds itself, keeps its name or is only
// skipped passes, and one that would take a name already held is named with
// the holder before anything is written.
#include "config-event-names.h"

#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-events-templates.h"

#include <memory>
#include <optional>

namespace
{
const wchar_t *const EVENT_NAMES_LABEL = L"ValidateConfig()";

// An event template as the import would leave it: a stored one (documentIndex
// -1, known by its code) or one the document adds.
struct PlacedEvent
{
   uint32_t code;
   uuid guid;
   String name;
   int documentIndex;

   bool isSame(const PlacedEvent &other) const
   {
      return (documentIndex == other.documentIndex) && ((documentIndex >= 0) || (code == other.code));
   }
};

PlacedEvent Stored(const EventTemplate &t)
{
   return PlacedEvent{t.getCode(), t.getGuid(), t.getName(), -1};
}

// The server's templates with what the document changed of them so far.
class EventLedger
{
   std::vector<PlacedEvent> m_placed;

   template <typename Match> const PlacedEvent *placed(Match match) const { return FindPlaced(m_placed, match); }

   bool renamedAway(const EventTemplate &t) const
   {
      uint32_t code = t.getCode();
      return placed([code](const PlacedEvent &p) { return (p.documentIndex < 0) && (p.code == code); }) != nullptr;
   }

 public:
   std::optional<PlacedEvent> byGuid(const uuid &guid) const
   {
      if (const PlacedEvent *e = placed([&guid](const PlacedEvent &p) { return p.guid == guid; }))
         return *e;
      std::shared_ptr<EventTemplate> t = FindEventTemplate(guid.toString());
      if ((t == nullptr) || (t->getGuid() != guid))
         return std::nullopt;
      return Stored(*t);
   }

   std::optional<PlacedEvent> byCode(uint32_t code) const
   {
      if (const PlacedEvent *e = placed([code](const PlacedEvent &p) { return p.code == code; }))
         return *e;
      std::shared_ptr<EventTemplate> t = FindEventTemplateByCode(code);
      if (t == nullptr)
         return std::nullopt;
      return Stored(*t);
   }

   // A stored template the document renamed holds its old name no longer.
   std::optional<PlacedEvent> byName(const String &name) const
   {
      if (const PlacedEvent *e = placed([&name](const PlacedEvent &p) { return p.name.equals(name); }))
         return *e;
      std::shared_ptr<EventTemplate> t = FindEventTemplate(name);
      if ((t == nullptr) || !name.equals(t->getName()) || renamedAway(*t))
         return std::nullopt;
      return Stored(*t);
   }

   void place(const PlacedEvent &event)
   {
      for (PlacedEvent &e : m_placed)
      {
         if (e.isSame(event))
         {
            e = event;
            return;
         }
      }
      m_placed.push_back(event);
   }
};

void ReportTakenName(const DocumentEventName &event, const PlacedEvent &holder, ImportContext *context)
{
   if (holder.documentIndex < 0)
      context->log(IMPORT_LOG_ERROR, EVENT_NAMES_LABEL,
                   L"Event template \"%ls\" (GUID %ls) cannot be imported: its name is taken by event template %u (GUID %ls)", event.name.cstr(),
                   ImportLogGuid(event.guid).cstr(), holder.code, ImportLogGuid(holder.guid).cstr());
   else
      context->log(IMPORT_LOG_ERROR, EVENT_NAMES_LABEL,
                   L"Event template \"%ls\" (GUID %ls) cannot be imported: its name is taken by another event template of the document (GUID %ls)",
                   event.name.cstr(), ImportLogGuid(event.guid).cstr(), ImportLogGuid(holder.guid).cstr());
}

// The template the import finds for the event, and whether its update
// writes the document's name (a match by name leaves the name as it is).
std::optional<PlacedEvent> FindTarget(const EventLedger &ledger, const DocumentEventName &event, bool *renames)
{
   *renames = true;
   if (!event.guid.isNull())
      return ledger.byGuid(event.guid);
   if (IsSystemEventCode(event.code) && (event.code != 0))
   {
      std::optional<PlacedEvent> byCode = ledger.byCode(static_cast<uint32_t>(event.code));
      if (byCode.has_value())
         return byCode;
   }
   *renames = false;
   return ledger.byName(event.name);
}
} // namespace

String ImportLogGuid(const uuid &guid)
{
   return guid.isNull() ? String(L"N/A") : guid.toString();
}

bool ValidateEventNames(const std::vector<DocumentEventName> &events, uint32_t flags, ImportContext *context)
{
   bool update = (flags & IMPORT_UPDATE_EVENT_TEMPLATES) != 0;
   EventLedger ledger;
   bool valid = true;
   for (size_t i = 0; i < events.size(); i++)
   {
      const DocumentEventName &event = events[i];
      bool renames;
      std::optional<PlacedEvent> target = FindTarget(ledger, event, &renames);
      if (target.has_value() && (!update || !renames || target->name.equals(event.name)))
         continue;
      std::optional<PlacedEvent> holder = ledger.byName(event.name);
      if (holder.has_value() && !(target.has_value() && holder->isSame(*target)))
      {
         ReportTakenName(event, *holder, context);
         valid = false;
         continue;
      }
      PlacedEvent placed = target.has_value() ? *target
                                              : PlacedEvent{IsSystemEventCode(event.code) ? static_cast<uint32_t>(event.code) : 0,
                                                            event.guid, event.name, static_cast<int>(i)};
      placed.name = event.name;
      ledger.place(placed);
   }
   return valid;
}
