// The %{...} macros of item names, descriptions, tags and intervals, and
// the instance placeholders of items that instance discovery creates.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

namespace
{
constexpr const wchar_t *MACROS_TAG = L"dc.config";
constexpr size_t SCRIPT_PREFIX_LENGTH = 7;
constexpr size_t EXPAND_PREFIX_LENGTH = 7;
// Expanded text is scanned again, so a script whose result names itself
// would never end; no real text holds this many macros.
constexpr int MAX_MACRO_EXPANSIONS = 256;
} // namespace

// Replaces macros from left to right. An unknown name, or "expand:" without an owner, is replaced
// by nothing, while L"(error)" marks a known macro whose value is unavailable.
StringBuffer DCObject::expandMacros(const wchar_t *text, size_t maxLength)
{
   StringBuffer result(text);
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   size_t start = 0;
   // A macro that starts at or beyond maxLength is not expanded, as the final cut would remove it
   // anyway.
   for (int expansions = 0; expansions < MAX_MACRO_EXPANSIONS && start < maxLength; expansions++)
   {
      const wchar_t *macroStart = wcsstr(result.cstr() + start, L"%{");
      if (macroStart == nullptr)
         break;
      // Without a closing brace the rest of the text stays as it is.
      const wchar_t *macroEnd = wcschr(macroStart + 2, L'}');
      if (macroEnd == nullptr)
         break;
      // The position and the name are saved before result is edited, because macroStart and
      // macroEnd point into its buffer.
      start = macroStart - result.cstr();
      String name = String(macroStart + 2, macroEnd - macroStart - 2).trimmed();
      // Counts both braces and the percent sign: for L"%{node_id}" it is 9 + 1 = 10.
      size_t macroLength = macroEnd - macroStart + 1;

      StringBuffer expansion;
      if (name.equals(L"node_id"))
      {
         if (m_ownerId != 0)
            expansion.append(m_ownerId);
         else
            expansion.append(L"(error)");
      }
      else if (name.equals(L"node_name"))
      {
         expansion.append((owner != nullptr) ? owner->getName() : L"(error)");
      }
      else if (name.equals(L"node_primary_ip"))
      {
         if (owner != nullptr && owner->getObjectClass() == OBJECT_NODE)
            expansion.append(owner->getPrimaryIpAddress().toString());
         else
            expansion.append(L"(error)");
      }
      else if (name.startsWith(L"script:"))
      {
         expansion = runMacroScript(text, name.cstr() + SCRIPT_PREFIX_LENGTH);
      }
      else if (name.startsWith(L"expand:") && owner != nullptr)
      {
         expansion =
             ExpandText(name.cstr() + EXPAND_PREFIX_LENGTH, owner, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
      result.removeRange(start, macroLength);
      result.insert(start, expansion.cstr(), expansion.length());
   }
   // Cuts from the end: 300 characters with a limit of 255 lose the last 45.
   if (result.length() > maxLength)
      result.shrink(result.length() - maxLength);
   return result;
}

// The text parameter serves only the log lines. A missing or failing script gives an empty output,
// so its macro disappears from the text.
StringBuffer DCObject::runMacroScript(const wchar_t *text, const wchar_t *scriptName)
{
   StringBuffer output;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, owner, createDescriptorInternal());
   if (!handle.isValid())
   {
      ovlog_debug_tag(MACROS_TAG, 4, L"DCObject::expandMacros(%d,\"%ls\"): Cannot find script %ls", m_id, text, scriptName);
      return output;
   }
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   // Has to be set before run, or the script would start without the read-only restriction.
   if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   if (vm->run())
   {
      const wchar_t *value = vm->getResult()->getValueAsCString();
      // Copied into output because the result belongs to the VM, which is destroyed on return.
      if (value != nullptr)
         output.append(value);
      ovlog_debug_tag(MACROS_TAG, 4, L"DCObject::expandMacros(%d,\"%ls\"): Script %ls executed successfully", m_id, text, scriptName);
   }
   else
   {
      ovlog_debug_tag(MACROS_TAG, 4, L"DCObject::expandMacros(%d,\"%ls\"): Script %ls execution error: %ls", m_id, text, scriptName,
                      vm->getErrorText());
      ReportScriptError(L"DCI", owner.get(), m_id, vm->getErrorText(), L"%ls", scriptName);
   }
   return output;
}

// With the discovery data L"sda", L"Disk {instance}" becomes L"Disk sda". The placeholders are
// gone afterwards, so a later call finds none to replace.
void DCObject::expandInstance()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const wchar_t *data = m_instanceDiscoveryData.cstr();
   const wchar_t *instanceName = m_instanceName.cstr();
   // The captured pointers refer to the item's own strings, so the discovery data and instance
   // name must not change while this is in use.
   auto substitute = [data, instanceName](const SharedString &text)
   {
      StringBuffer expanded(text.str());
      // The replacements run one after another on the same buffer: an L"{instance-name}" inside
      // the discovery data is itself replaced by the last one.
      expanded.replace(L"{instance}", data);
      expanded.replace(L"{instance-value}", data);
      expanded.replace(L"{instance-name}", instanceName);
      return SharedString(std::move(expanded));
   };
   m_name = substitute(m_name);
   // Follows the new name at once, under the same lock.
   noteLookupChange();
   m_description = substitute(m_description);
   if (!m_userTag.isEmpty())
      m_userTag = substitute(m_userTag);
}
