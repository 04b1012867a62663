// One collected value of a single-value item: the text as collected or
// transformed, the same value in its numeric forms and the time it belongs
// to; and the calculations over lists of such values (difference, average,
// total, minimum, maximum, mean deviation) that thresholds, scripts and
// cluster aggregation use, each in the arithmetic of the item's data type.
//
// A value with empty text, all numbers 0 and timestamp 1 is the
// placeholder of a missing sample: every list calculation skips it.
//
// A text of up to INLINE_TEXT_LENGTH characters (every integer written out,
// most collected values) lives in the value itself; a longer one in a heap
// block of its own, so the many values the caches and thresholds hold stay
// small.
//
// Thread-safety: a plain value type; whoever holds one guards it.
#pragma once

#include <ovtime.h>
#include <ovtypes.h>

#include <cstdint>

struct db_result_t;

class ItemValue
{
 public:
   static constexpr size_t MAX_TEXT_LENGTH = 255;

   // Empty text, all numbers 0, timestamp now.
   ItemValue();
   // A timestamp of 0 is now; parseSuffix reads K, M, G and T (Ki, Mi, ...) after the number.
   ItemValue(const wchar_t *text, Timestamp timestamp, bool parseSuffix);
   ItemValue(db_result_t *result, int row, int column, Timestamp timestamp, bool parseSuffix);

   ItemValue(const ItemValue &src);
   ItemValue &operator=(const ItemValue &src);
   // The source is left with the empty text.
   ItemValue(ItemValue &&src) noexcept;
   ItemValue &operator=(ItemValue &&src) noexcept;
   ~ItemValue() { MemFree(m_heapText); }

   // The placeholder of a missing sample.
   static ItemValue placeholder();

   // Recomputes the numbers from the text.
   void parseStringValue(bool parseSuffix);
   // Null is the empty text; the timestamp stays.
   void set(const wchar_t *text, bool parseSuffix);
   // The numbers from the value; the text given (verbatim) or, when null,
   // the value written out.
   void set(double value, const wchar_t *text = nullptr);
   void set(int32_t value, const wchar_t *text = nullptr);
   void set(int64_t value, const wchar_t *text = nullptr);
   void set(uint32_t value, const wchar_t *text = nullptr);
   void set(uint64_t value, const wchar_t *text = nullptr);
   void setTimestamp(Timestamp timestamp) { m_timestamp = timestamp; }

   double getDouble() const { return m_double; }
   int32_t getInt32() const { return static_cast<int32_t>(m_int64); }
   int64_t getInt64() const { return m_int64; }
   uint32_t getUInt32() const { return static_cast<uint32_t>(m_uint64); }
   uint64_t getUInt64() const { return m_uint64; }
   Timestamp getTimestamp() const { return m_timestamp; }
   const wchar_t *getString() const { return (m_heapText != nullptr) ? m_heapText : m_inlineText; }
   bool isPlaceholder() const { return m_timestamp == Timestamp::fromMilliseconds(1); }
   // The value's own size and its heap text.
   size_t getMemoryUsage() const;

 private:
   static constexpr size_t INLINE_TEXT_LENGTH = 21;

   // Cuts the text at MAX_TEXT_LENGTH.
   void setText(const wchar_t *text);
   // length is at most MAX_TEXT_LENGTH; the text may lie in this value.
   void setText(const wchar_t *text, size_t length);
   void copyNumbers(const ItemValue &src);
   void takeText(ItemValue &src);
   template <typename T> void setIntegerText(const wchar_t *format, T value);

   double m_double = 0;
   int64_t m_int64 = 0;
   uint64_t m_uint64 = 0;
   Timestamp m_timestamp;
   // Null while the text fits m_inlineText.
   wchar_t *m_heapText = nullptr;
   // Nothing reads past the end of the text, so the rest is never cleared:
   // values are made and copied once for every collected value.
   wchar_t m_inlineText[INLINE_TEXT_LENGTH + 1];
};

// Values lists are newest first, as in the value cache; results keep their
// timestamp (the difference of the null type copies a whole).
void CalculateItemValueDiff(ItemValue *result, int dataType, const ItemValue &a, const ItemValue &b);
void CalculateItemValueAverage(ItemValue *result, int dataType, const ItemValue *const *values, int count);
void CalculateItemValueTotal(ItemValue *result, int dataType, const ItemValue *const *values, int count);
void CalculateItemValueMin(ItemValue *result, int dataType, const ItemValue *const *values, int count);
void CalculateItemValueMax(ItemValue *result, int dataType, const ItemValue *const *values, int count);
void CalculateItemValueMD(ItemValue *result, int dataType, const ItemValue *const *values, int count);
