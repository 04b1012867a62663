// Validation of an asset property value against its attribute: the rule of the attribute's
// data type, its range or length, and uniqueness across all assets.
#include "ovcore-business-asset-schema.h"
#include "ovcore-business-asset.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <cwctype>

namespace
{
// The width of asset_properties.value: a longer value could not be stored.
constexpr size_t MAX_PROPERTY_VALUE_LENGTH = 2000;

// Each failing check of a rule replaces the reason an earlier one gave.
class Verdict
{
 public:
   void fail(const wchar_t *reason) { m_reason = reason; }
   // Empty means that no check has failed, and ValidateAssetPropertyValue takes it as success. A
   // rule must therefore give a text that is not empty.
   const String &reason() const { return m_reason; }

 private:
   String m_reason;
};

// Two zeros stand for no range at all, so a range of exactly 0 to 0 can't be expressed. A range of
// 0 to 10 does count, as one limit is not zero.
bool HasRange(const AssetAttribute &attribute)
{
   return (attribute.rangeMin != 0) || (attribute.rangeMax != 0);
}

// The value read from the text with the base it names; whole is false when
// the text holds more than the number or the number leaves 32 bits.
int32_t ReadInt32(const wchar_t *text, bool *whole)
{
   wchar_t *end;
   // The conversion sets errno on overflow but doesn't clear it on success, so an old error would
   // otherwise make a good number fail.
   errno = 0;
   // Base 0 lets the prefix decide: "0x1F" is 31, and "010" is octal and gives 8.
   long long value = wcstoll(text, &end, 0);
   *whole = (*end == 0) && (errno == 0) && (value >= INT32_MIN) && (value <= INT32_MAX);
   // The number is clamped instead of wrapped, so later range checks still point the right way:
   // "3000000000" becomes 2147483647 and remains too big for a maximum of 100.
   return static_cast<int32_t>((value < INT32_MIN) ? INT32_MIN : ((value > INT32_MAX) ? INT32_MAX : value));
}

// 0 when the text is not a whole unsigned number.
uint32_t ReadWholeUInt32(const wchar_t *text)
{
   wchar_t *end;
   errno = 0;
   unsigned long long value = wcstoull(text, &end, 0);
   // A plain "0" gives the same result as unusable text, which suits the callers, as neither an
   // object id nor a date may be 0. "2024-01-15" stops at the first dash and gives 0 too.
   return ((*end == 0) && (errno == 0) && (value <= UINT32_MAX)) ? static_cast<uint32_t>(value) : 0;
}

void CheckString(const AssetAttribute &attribute, const wchar_t *value, Verdict *verdict)
{
   if (!HasRange(attribute))
      return;
   // The length is made signed so that comparing it with the signed limits does not turn a
   // negative limit into a huge number.
   auto length = static_cast<long long>(wcslen(value));
   if (length < attribute.rangeMin)
      verdict->fail(L"String is too short");
   if (length > attribute.rangeMax)
      verdict->fail(L"String is too long");
}

// The range is checked even when the text is not a whole number, so the last reason wins: "12abc"
// with a range of 20 to 30 reads as 12 and is reported as too small.
void CheckInteger(const AssetAttribute &attribute, const wchar_t *value, Verdict *verdict)
{
   bool whole;
   int32_t number = ReadInt32(value, &whole);
   if (!whole)
      verdict->fail(L"Not an integer");
   if (!HasRange(attribute))
      return;
   if (number < attribute.rangeMin)
      verdict->fail(L"Integer is too small");
   if (number > attribute.rangeMax)
      verdict->fail(L"Integer is too big");
}

void CheckNumber(const AssetAttribute &attribute, const wchar_t *value, Verdict *verdict)
{
   wchar_t *end;
   double number = wcstod(value, &end);
   // The reader takes "nan" and "inf" in any case, and a value out of the
   // double's range as infinity; none is a number here, and NaN would pass
   // every range check below.
   if (*end != 0 || !std::isfinite(number))
      verdict->fail(L"Not a number");
   if (!HasRange(attribute))
      return;
   // The limits are whole numbers but the comparison is made in double, so with a maximum of 10
   // the value 10.5 is too big.
   if (number < attribute.rangeMin)
      verdict->fail(L"Number is too small");
   if (number > attribute.rangeMax)
      verdict->fail(L"Number is too big");
}

void CheckBoolean(const wchar_t *value, Verdict *verdict)
{
   static const wchar_t *const words[] = {L"yes", L"true", L"on", L"no", L"false", L"off"};
   for (const wchar_t *word : words)
   {
      if (wcscasecmp(value, word) == 0)
         return;
   }
   // Apart from the words, a 32-bit integer is accepted as well, so "5" is valid; IsTrueAssetValue
   // later reads numbers other than zero as true.
   bool whole;
   ReadInt32(value, &whole);
   if (!whole)
      verdict->fail(L"Not a boolean value");
}

void CheckObjectReference(const wchar_t *value, Verdict *verdict)
{
   uint32_t id = ReadWholeUInt32(value);
   if (id == 0)
      verdict->fail(L"Invalid object reference");
   else if (FindObjectById(id) == nullptr)
      verdict->fail(L"Referenced object not found");
}

// A date is a number with four digits for the year and two each for month and day, so 15 January
// 2024 is "20240115". The first check is about the number, the second about the calendar.
void CheckDate(const wchar_t *value, Verdict *verdict)
{
   uint32_t date = ReadWholeUInt32(value);
   if (date == 0)
      verdict->fail(L"Invalid date format");
   else if (!IsValidAssetDate(date))
      verdict->fail(L"Invalid date");
}

void CheckRule(const AssetAttribute &attribute, const wchar_t *value, Verdict *verdict)
{
   switch (attribute.dataType)
   {
   case AMDataType::STRING:
      CheckString(attribute, value, verdict);
      break;
   case AMDataType::INTEGER:
      CheckInteger(attribute, value, verdict);
      break;
   case AMDataType::NUMBER:
      CheckNumber(attribute, value, verdict);
      break;
   case AMDataType::BOOLEAN:
      CheckBoolean(value, verdict);
      break;
   case AMDataType::ENUM:
      // The value is compared with the keys of the enum map, not with the display names.
      if (!attribute.enumValues.contains(value))
         verdict->fail(L"Invalid enum value");
      break;
   case AMDataType::MAC_ADDRESS:
      if (!MacAddress::parse(value).isValid())
         verdict->fail(L"Invalid MAC address format");
      break;
   case AMDataType::IP_ADDRESS:
      if (!InetAddress::parse(value).isValid())
         verdict->fail(L"Invalid IP address format");
      break;
   case AMDataType::UUID:
      // Text that can't be parsed shows up as the null UUID, so the all-zero UUID is rejected
      // along with it.
      if (uuid::parse(value).isNull())
         verdict->fail(L"Invalid UUID format");
      break;
   case AMDataType::OBJECT_REFERENCE:
      CheckObjectReference(value, verdict);
      break;
   case AMDataType::DATE:
      CheckDate(value, verdict);
      break;
   }
}

// Collects a message for each asset that has the value; an empty result means it is free. The
// comparison is by exact text, so "1" and "01" count as different even for an integer attribute.
String FindHoldersOfValue(const wchar_t *name, const wchar_t *value)
{
   StringBuffer holders;
   std::unique_ptr<SharedObjectArray<NetObj>> assets = g_idxAssetById.getObjects();
   for (int i = 0; i < assets->size(); i++)
   {
      auto asset = static_cast<Asset *>(assets->get(i));
      if (asset->isSamePropertyValue(name, value))
         holders.appendFormattedString(L"Unique constraint violation (same value already set on %ls)", asset->getName());
   }
   return String(holders);
}
} // namespace

// Lets the C library normalize the date and compares the result with the input. For 20240230
// mktime moves on to 1 March, the day no longer matches 30, and the date is rejected.
bool IsValidAssetDate(uint32_t date)
{
   if (date < 19000000)
      return false;
   struct tm day = {};
   // For 20240115 this gives 2024 - 1900 = 124, month 1 - 1 = 0 and day 15, as struct tm counts
   // years from 1900 and months from 0.
   day.tm_year = static_cast<int>(date / 10000) - 1900;
   day.tm_mon = static_cast<int>((date / 100) % 100) - 1;
   day.tm_mday = static_cast<int>(date % 100);
   // With noon as the hour, a daylight saving shift can't push the time into a neighbouring day;
   // -1 leaves it to the library to find out whether daylight saving applies.
   day.tm_hour = 12;
   day.tm_isdst = -1;
   time_t moment = mktime(&day);
   struct tm check;
   if ((moment == static_cast<time_t>(-1)) || (localtime_r(&moment, &check) == nullptr))
      return false;
   return (check.tm_mday == static_cast<int>(date % 100)) && (check.tm_mon + 1 == static_cast<int>((date / 100) % 100)) &&
          (check.tm_year + 1900 == static_cast<int>(date / 10000));
}

// The value must not be null, as its length is taken without a check. An unknown attribute has its
// own result code, and a failed rule comes back as a validation error with its reason.
AssetResult ValidateAssetPropertyValue(const wchar_t *name, const wchar_t *value)
{
   // The definition is copied, so the schema lock is free again before the checks go on to look up
   // objects and lock other assets.
   AssetAttribute attribute;
   if (!FindAssetAttribute(name, &attribute))
      return {RCC_UNKNOWN_ATTRIBUTE, String(L"No such attribute")};
   Verdict verdict;
   CheckRule(attribute, value, &verdict);
   // Checked after the rule, so this reason replaces one given there. 2000 characters still pass,
   // 2001 don't.
   if (wcslen(value) > MAX_PROPERTY_VALUE_LENGTH)
      verdict.fail(L"Value is too long");
   // Uniqueness comes last and only for a value that is otherwise valid, because it goes through
   // all assets. If nobody holds the value, the empty text leaves the verdict at success.
   if (attribute.isUnique && verdict.reason().isEmpty())
      verdict.fail(FindHoldersOfValue(name, value).cstr());
   if (verdict.reason().isEmpty())
      return {RCC_SUCCESS, String()};
   return {RCC_VALIDATION_ERROR, verdict.reason()};
}
