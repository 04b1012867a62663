// String: an immutable wide text value with its length; StringBuffer: the
// mutable form used to build texts. Short texts live inside the object, so
// most strings cost no heap allocation.
//
// Not thread-safe: share a String between threads only when none writes it.
// Invariant: m_buffer is always zero-terminated and m_length excludes the zero.
#pragma once

#include "ovtypes.h"
#include <cstdarg>
#include <utility>

class StringList;

#define STRING_INTERNAL_BUFFER_SIZE 32

class String
{
protected:
   wchar_t *m_buffer;
   size_t m_length;
   size_t m_allocated; // capacity in characters including the zero; 0 = internal buffer
   wchar_t m_internalBuffer[STRING_INTERNAL_BUFFER_SIZE];

   bool isInternalBuffer() const { return m_buffer == m_internalBuffer; }
   void setValue(const wchar_t *text, size_t length);
   void moveFrom(String &other);

public:
   static const String empty;
   static constexpr ssize_t npos = -1;

   String();
   String(const wchar_t *text);
   String(const wchar_t *text, size_t length);
   // UTF-8 (the system code page on this platform)
   explicit String(const char *utf8);
   String(const char *utf8, size_t length);
   String(const String &src);
   String(String &&src) noexcept;
   ~String();

   String &operator=(const String &src);
   String &operator=(String &&src) noexcept;
   String &operator=(const wchar_t *text);

   operator const wchar_t *() const { return m_buffer; }
   const wchar_t *cstr() const { return m_buffer; }
   size_t length() const { return m_length; }
   bool isEmpty() const { return m_length == 0; }
   wchar_t charAt(size_t index) const { return (index < m_length) ? m_buffer[index] : 0; }

   bool equals(const String &s) const;
   bool equals(const wchar_t *s) const;
   bool equalsIgnoreCase(const wchar_t *s) const;
   bool operator==(const String &s) const { return equals(s); }
   bool operator==(const wchar_t *s) const { return equals(s); }
   bool operator!=(const String &s) const { return !equals(s); }
   bool operator!=(const wchar_t *s) const { return !equals(s); }
   bool startsWith(const wchar_t *prefix) const;
   bool endsWith(const wchar_t *suffix) const;

   // Index of the first occurrence at or after start, or npos.
   ssize_t find(const wchar_t *s, size_t start = 0) const;
   ssize_t findIgnoreCase(const wchar_t *s, size_t start = 0) const;
   ssize_t find(wchar_t ch, size_t start = 0) const;
   bool contains(const wchar_t *s) const { return find(s) != npos; }

   String substring(size_t start, ssize_t len = -1) const;
   String left(size_t len) const { return substring(0, static_cast<ssize_t>(len)); }
   String right(size_t len) const { return (len >= m_length) ? *this : substring(m_length - len, -1); }
   String trimmed() const;
   String toUppercase() const;
   String toLowercase() const;

   // Pieces between separators. With trim set, each piece is trimmed of
   // blanks. An empty text gives an empty list.
   StringList split(const wchar_t *separator, bool trim = false) const;

   // Heap copies; the caller frees them with MemFree.
   wchar_t *getBuffer() const { return MemCopyStringW(m_buffer); }
   char *getUTF8String() const;
   // UTF-8 form as a std::string-free helper for short-lived use.
   size_t getUTF8Length() const;

   uint32_t hash() const;

   static String toString(int32_t value);
   static String toString(uint32_t value);
   static String toString(int64_t value);
   static String toString(uint64_t value);
   static String toString(double value, int precision = 6);
   static String toString(const uint8_t *data, size_t size); // hex digits
   static String format(const wchar_t *format, ...);
   static String join(const StringList &list, const wchar_t *separator);
};

String operator+(const String &left, const String &right);
String operator+(const String &left, const wchar_t *right);
String operator+(const wchar_t *left, const String &right);

// The text as it goes between double quotes in an agent metric's argument
// list: each double quote doubled (the agent reads a doubled quote as one),
// so the text cannot end its argument early.
String EscapeStringForAgent(const wchar_t *text);

class StringBuffer : public String
{
protected:
   void grow(size_t additional);

public:
   StringBuffer() : String() {}
   StringBuffer(const wchar_t *text) : String(text) {}
   StringBuffer(const String &src) : String(src) {}
   StringBuffer(const StringBuffer &src) : String(src) {}
   StringBuffer(StringBuffer &&src) noexcept : String(std::move(src)) {}
   StringBuffer(String &&src) noexcept : String(std::move(src)) {}

   StringBuffer &operator=(const StringBuffer &src) { String::operator=(src); return *this; }
   StringBuffer &operator=(StringBuffer &&src) noexcept { String::operator=(std::move(src)); return *this; }
   StringBuffer &operator=(const String &src) { String::operator=(src); return *this; }
   StringBuffer &operator=(const wchar_t *text) { String::operator=(text); return *this; }

   StringBuffer &operator+=(const wchar_t *text) { append(text); return *this; }
   StringBuffer &operator+=(const String &text) { append(text.cstr(), text.length()); return *this; }

   StringBuffer &append(const wchar_t *text);
   StringBuffer &append(const wchar_t *text, size_t len);
   StringBuffer &append(const String &text) { return append(text.cstr(), text.length()); }
   StringBuffer &append(wchar_t ch) { return append(&ch, 1); }
   StringBuffer &append(bool b) { return append(b ? L"true" : L"false"); }
   StringBuffer &append(int32_t n);
   StringBuffer &append(uint32_t n);
   StringBuffer &append(int64_t n);
   StringBuffer &append(uint64_t n);
   StringBuffer &append(double d, const wchar_t *format = L"%f");
   StringBuffer &appendUtf8String(const char *text, ssize_t len = -1);
   StringBuffer &appendMBString(const char *text, ssize_t len = -1) { return appendUtf8String(text, len); }
   StringBuffer &appendFormattedString(const wchar_t *format, ...);
   StringBuffer &appendFormattedStringV(const wchar_t *format, va_list args);
   StringBuffer &appendAsHexString(const void *data, size_t size, wchar_t separator = 0);
   StringBuffer &appendPreallocated(wchar_t *text); // takes over a heap text
   StringBuffer &repeat(const wchar_t *text, size_t count);

   void insert(size_t index, const wchar_t *text, size_t len);
   void insert(size_t index, const wchar_t *text) { insert(index, text, wcslen(text)); }
   void insertPlaceholder(size_t index, size_t count, wchar_t fill = L' ');
   // Replaces every occurrence; returns the number of replacements.
   size_t replace(const wchar_t *what, const wchar_t *with);
   void removeRange(size_t start, ssize_t len = -1);
   void shrink(size_t chars = 1);
   void trim();
   void toUppercase();
   void toLowercase();
   void clear(bool releaseBuffer = true);
   void escapeCharacter(wchar_t ch, wchar_t escape);
   // Hands the heap buffer to the caller (MemFree); the buffer is left empty.
   wchar_t *takeBuffer();
};
