// The drivers' debug lines about one value.
#include "ovpdsd-item-log.h"
#include "ovpdsd-attribute-rules.h"

#include <ovcore-datacoll-item.h>
#include <ovlog.h>

void LogRawItemValue(const wchar_t *debugTag, DCItem *dci, Timestamp timestamp, const wchar_t *value)
{
   // Three item texts and the owner's name: only when they are shown.
   if (ovlog_get_debug_level_tag(debugTag) < 8)
      return;
   ovlog_debug_tag(debugTag, 8,
                   L"Raw metric: OwnerName:%ls DataSource:%d Type:%d Name:%ls Description: %ls Instance:%ls DataType:%d "
                   L"DeltaCalculationMethod:%d RelatedObject:%u Value:%ls timestamp:%lld",
                   dci->getOwnerName().cstr(), dci->getOrigin(), dci->getType(), dci->getName().cstr(), dci->getDescription().cstr(),
                   dci->getInstanceName().cstr(), dci->getTransformedDataType(), dci->getDeltaCalculation(), dci->getRelatedObject(), value,
                   static_cast<long long>(timestamp.asMilliseconds()));
}

void LogIgnoredItemValue(const wchar_t *debugTag, const ItemAttributeRules &rules)
{
   if (rules.ignoredBy == IgnoredBy::TEMPLATE)
      ovlog_debug_tag(debugTag, 7, L"Metric not sent: ignore flag set on template object %ls", rules.ignoringObjectName.cstr());
   else if (rules.ignoredBy == IgnoredBy::OWNER)
      ovlog_debug_tag(debugTag, 7, L"Metric not sent: ignore flag set on owner object");
   else
      ovlog_debug_tag(debugTag, 7, L"Metric not sent: ignore flag set on related object %ls", rules.ignoringObjectName.cstr());
}
