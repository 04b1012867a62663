// Interface traffic items ("iface.inbound.bits", "iface.outbound.util", ...)
// keep their related interface's utilization, in tenths of a percent of its
// speed, up to date; an error makes it unknown again.
#include "ovcore-classes-interface-utilization.h"

#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-related-object-values.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-lookup.h"

#include <ovthreadpool.h>

#include <algorithm>
#include <cwchar>

static constexpr int32_t FULL_UTILIZATION = 1000;
static constexpr int32_t UNKNOWN_UTILIZATION = -1;

static bool EndsWith(const String &text, const wchar_t *suffix)
{
   size_t length = wcslen(suffix);
   return text.length() >= length && wcscmp(text.cstr() + text.length() - length, suffix) == 0;
}

// False for tags of anything but interface traffic.
static bool GetTrafficDirection(const wchar_t *tag, bool *inbound)
{
   if (wcsncmp(tag, L"iface.inbound.", 14) == 0)
      *inbound = true;
   else if (wcsncmp(tag, L"iface.outbound.", 15) == 0)
      *inbound = false;
   else
      return false;
   return true;
}

static void SetUtilization(Interface *iface, bool inbound, int32_t utilization)
{
   if (inbound)
      iface->setInboundUtilization(utilization);
   else
      iface->setOutboundUtilization(utilization);
}

// A speed that dropped to 0 since the value was queued gives no share of it.
static uint64_t ShareOfSpeed(int64_t value, const String &tag, uint64_t speed)
{
   if (EndsWith(tag, L".util"))
      return static_cast<uint64_t>(value) * 10;
   if (speed == 0)
      return 0;
   uint64_t bits = EndsWith(tag, L".bytes") ? static_cast<uint64_t>(value) * 8 : static_cast<uint64_t>(value);
   return bits * 1000 / speed;
}

static void UpdateUtilization(const std::shared_ptr<Interface> &iface, int64_t value, const String &tag)
{
   bool inbound = false;
   GetTrafficDirection(tag, &inbound);
   uint64_t utilization = ShareOfSpeed(value, tag, iface->getSpeed());
   SetUtilization(iface.get(), inbound, static_cast<int32_t>(std::min<uint64_t>(utilization, FULL_UTILIZATION)));
}

// The interface of the item's traffic, when it is one.
static std::shared_ptr<Interface> FindTrafficInterface(uint32_t relatedObject, const wchar_t *tag, bool *inbound)
{
   if (relatedObject == 0 || !GetTrafficDirection(tag, inbound))
      return nullptr;
   return std::static_pointer_cast<Interface>(FindObjectById(relatedObject, OBJECT_INTERFACE));
}

static void UpdateInterfaceUtilization(uint32_t relatedObject, const wchar_t *systemTag, int64_t value)
{
   bool inbound;
   if (value < 0)
      return;
   std::shared_ptr<Interface> iface = FindTrafficInterface(relatedObject, systemTag, &inbound);
   // Without a speed no share of it is known, and the last one stays.
   if ((iface == nullptr) || (iface->getSpeed() == 0))
      return;
   ThreadPoolExecute(g_mainThreadPool, UpdateUtilization, iface, value, String(systemTag));
}

static void ClearInterfaceUtilization(uint32_t relatedObject, const wchar_t *systemTag)
{
   bool inbound;
   std::shared_ptr<Interface> iface = FindTrafficInterface(relatedObject, systemTag, &inbound);
   if (iface != nullptr)
      SetUtilization(iface.get(), inbound, UNKNOWN_UTILIZATION);
}

void InstallInterfaceUtilizationHooks()
{
   SetRelatedObjectValueHooks({UpdateInterfaceUtilization, ClearInterfaceUtilization});
}
