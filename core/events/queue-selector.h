// The parallel processor's queue selector: its macro text expanded for an
// event into the UTF-8 bytes that key the event's binding.
//
// Thread-safety: expand may run on any thread; the selector does not change
// after construction.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <string>
#include <vector>

class Event;

class QueueSelector
{
 public:
   explicit QueueSelector(const wchar_t *text);

   // Writes the bytes into key, cut as the event's expandText converted
   // into capacity bytes would be, and returns their number.
   size_t expand(const Event &event, char *key, size_t capacity) const;

 private:
   // A piece is literal text (macro 0) or a macro that reads the event
   // alone; an ASCII literal keeps its bytes as well.
   struct Piece
   {
      wchar_t macro;
      String literal;
      std::string bytes;
   };

   String m_text;
   std::vector<Piece> m_pieces;
   bool m_direct;
   bool m_ascii;

   bool split();
   size_t expandDirect(const Event &event, char *key, size_t capacity) const;
   size_t expandAscii(const Event &event, char *key, size_t capacity) const;
   template <typename Literal, typename Characters> void forEachPiece(const Event &event, Literal literal, Characters characters) const;
};
