// Marking an object modified: the change flags the syncer saves, the save's begin and end, and the
// clients told of a custom attribute change unless the attribute is the server's own.
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <ovlog.h>

void NetObj::setModified(uint32_t flags, bool notify)
{
   if (g_objectsLoading)
      return;

   if (flags != 0)
   {
      // In this order, so that endSave sees the change in one of its two
      // readings whenever it could have cleared the bit.
      m_changesDuringSave.fetch_or(flags);
      m_modified.fetch_or(flags);
      m_lastModified.store(time(nullptr), std::memory_order_relaxed);
   }

   if (notify && !m_isUnpublished)
   {
      ovlog_debug_tag(L"obj.notify", 7, L"Sending object change notification for %ls [%u] (flags=0x%08X)", name, id, flags);
      // Taken for the first client only: most changes reach no client, and
      // the reference is an atomic round trip on the object's control block.
      NotifyClientsOnObjectChange([this] { return self(); });
   }
}

uint32_t NetObj::beginSave()
{
   m_changesDuringSave.store(0);
   m_storedChildIds.saveBegins();
   return m_modified.load();
}

void NetObj::endSave(uint32_t savedFlags)
{
   m_storedChildIds.saveCommitted();
   uint32_t cleared = savedFlags & ~m_changesDuringSave.load();
   m_modified.fetch_and(~cleared);
   uint32_t setAgain = m_changesDuringSave.load() & cleared;
   if (setAgain != 0)
      m_modified.fetch_or(setAgain);
}

// System attributes (one leading "$") are saved but not announced; "$$"
// attributes are the server's too, yet clients show them.
static bool IsSilentAttribute(const wchar_t *name)
{
   return name[0] == L'$' && name[1] != L'$';
}

void NetObj::onCustomAttributeChange(const wchar_t *attributeName, const wchar_t *value)
{
   // The server's own attributes may hold secrets, such as the token of
   // anonymous access: their values stay out of the log.
   if ((value != nullptr) && IsSilentAttribute(attributeName))
      ovlog_debug_tag(L"obj.data", 7, L"Object \"%ls\" [%u] custom attribute \"%ls\" changed", name, id, attributeName);
   else if (value != nullptr)
      ovlog_debug_tag(L"obj.data", 7, L"Object \"%ls\" [%u] custom attribute \"%ls\" changed to \"%ls\"", name, id, attributeName, value);
   else
      ovlog_debug_tag(L"obj.data", 7, L"Object \"%ls\" [%u] custom attribute \"%ls\" deleted", name, id, attributeName);
   setModified(CHANGE_CUSTOM_ATTRIBUTES, !IsSilentAttribute(attributeName));
   if ((m_pollable != nullptr) && !wcsncmp(attributeName, L"SysConfig:", 10))
      m_pollable->dropIntervalOverrides();
}
