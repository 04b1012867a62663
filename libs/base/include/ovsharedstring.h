// SharedString: an immutable wide text shared by every copy, for object
// properties that readers copy often and writers replace as a whole. It may
// be null (no text); a null shared string reads as the empty text.
//
// The text itself is never changed, so copies can be read on any thread. A
// SharedString variable is not thread-safe: whoever owns it locks around
// assigning and copying it; AtomicSharedString is one that needs no lock.
#pragma once

#include "ovstring.h"

#include <atomic>
#include <memory>

class SharedString
{
   std::shared_ptr<const String> m_text;

public:
   SharedString() = default;
   // A null pointer gives a null shared string.
   SharedString(const wchar_t *text) : m_text((text != nullptr) ? std::make_shared<const String>(text) : nullptr) {}
   SharedString(const String &text) : m_text(std::make_shared<const String>(text)) {}
   SharedString(String &&text) : m_text(std::make_shared<const String>(std::move(text))) {}

   bool isNull() const { return m_text == nullptr; }
   bool isEmpty() const { return m_text == nullptr || m_text->isEmpty(); }
   size_t length() const { return (m_text != nullptr) ? m_text->length() : 0; }
   const wchar_t *cstr() const { return (m_text != nullptr) ? m_text->cstr() : L""; }
   // Null for a null shared string, where a reader tells no text from an empty one.
   const wchar_t *cstrOrNull() const { return (m_text != nullptr) ? m_text->cstr() : nullptr; }
   operator const wchar_t *() const { return cstr(); }
   const String &str() const { return (m_text != nullptr) ? *m_text : String::empty; }

   // The same text in a piece of the allocator's own, for an owner that
   // keeps its texts beside itself; copies of the result share that piece.
   template <typename Allocator> SharedString copiedWith(const Allocator &allocator) const
   {
      SharedString copy;
      if (m_text != nullptr)
         copy.m_text = std::allocate_shared<String>(allocator, *m_text);
      return copy;
   }

   bool equals(const wchar_t *text) const { return wcscmp(cstr(), (text != nullptr) ? text : L"") == 0; }

 private:
   friend class AtomicSharedString;
   explicit SharedString(std::shared_ptr<const String> text) : m_text(std::move(text)) {}
};

// A shared string variable that any thread may copy while another assigns
// it, without a mutex: for a property that walks over every object read.
// Only a copy is handed out, so the text read stays alive while replaced.
class AtomicSharedString
{
   std::atomic<std::shared_ptr<const String>> m_text;
   // Kept beside the text so that a reader asking only this touches no
   // count of the text's owners, which every thread reading would write.
   std::atomic<bool> m_empty{true};

 public:
   AtomicSharedString() = default;
   AtomicSharedString(const AtomicSharedString &) = delete;
   AtomicSharedString &operator=(const AtomicSharedString &) = delete;

   AtomicSharedString &operator=(const SharedString &text)
   {
      m_text.store(text.m_text);
      m_empty.store(text.isEmpty(), std::memory_order_release);
      return *this;
   }
   // Null or empty.
   bool isEmpty() const { return m_empty.load(std::memory_order_acquire); }
   SharedString load() const { return SharedString(m_text.load()); }
   operator SharedString() const { return load(); }
};
