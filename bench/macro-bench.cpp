// ExpandText of a message template with ten object macros (name, alias,
// address plain and bracketed, identifier in decimal and hex, GUID, two
// custom attributes, comments) beside swprintf of the same resulting text
// from the same values, in alternating timed blocks of the same run
// (goal: within 3x its time).
#include "bench-core-main.h"
#include "macro-test-object.h"

#include <ovcore-objects-macros.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
// The swprintf format in BenchMain spells out the same text by hand, so a change here must be made
// there too, or the comparison before the timing fails. For id 1234 the decimal form gives 1234
// and the hex form 0x000004D2.
constexpr const wchar_t *MESSAGE_TEMPLATE =
    L"Node %n (%L) at %a [%u] id %I/%i guid %g site %{site} rack %{rack} - %C";
constexpr int BLOCKS = 20;
constexpr int CALLS_PER_BLOCK = 20000;

using Clock = std::chrono::steady_clock;

// Returns the time of the whole block, not of one call; BenchMain divides the sum by the number of
// calls.
template <typename F> Clock::duration Time(F &&run)
{
   Clock::time_point start = Clock::now();
   for (int i = 0; i < CALLS_PER_BLOCK; i++)
      run();
   return Clock::now() - start;
}
} // namespace

int BenchMain(int, char **)
{
   auto object = std::make_shared<MacroTestObject>(1234, L"core router 7", L"edge-7",
                                                  L"Core router in rack 12, row B; owner network team", L"10.20.30.40");
   object->setCustomAttribute(L"site", SharedString(L"north campus"), 0, StateChange::SET);
   object->setCustomAttribute(L"rack", SharedString(L"12"), 0, StateChange::SET);

   // Read once, outside the timing, so the swprintf side pays only for the formatting. The lambda
   // captures these by reference, so they must outlive it.
   String name(object->getName()), alias = object->getAlias().str(), address = object->getPrimaryIpAddress().toString(),
       guid = object->getGuid().toString(), comments = object->getComments().str();
   const wchar_t *site = L"north campus", *rack = L"12";
   wchar_t buffer[1024];
   auto formatted = [&] {
      swprintf(buffer, 1024, L"Node %ls (%ls) at %ls [%ls] id %u/0x%08X guid %ls site %ls rack %ls - %ls", name.cstr(), alias.cstr(),
               address.cstr(), address.cstr(), object->getId(), object->getId(), guid.cstr(), site, rack, comments.cstr());
   };
   // The sum feeds the exit status, which keeps the results of the timed calls in use.
   size_t expandedLength = 0;
   auto expanded = [&] {
      expandedLength += ExpandText(MESSAGE_TEMPLATE, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                            .length();
   };

   // Fills the buffer that the comparison reads; a ratio between two different texts would mean
   // nothing.
   formatted();
   if (wcscmp(buffer, ExpandText(MESSAGE_TEMPLATE, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).cstr()))
   {
      fprintf(stderr, "texts differ\n");
      return 1;
   }

   Clock::duration expandTime{}, printfTime{};
   for (int block = 0; block < BLOCKS; block++)
   {
      expandTime += Time(expanded);
      printfTime += Time(formatted);
   }
   // 20 blocks of 20,000 calls make 400,000 calls on each side.
   double calls = static_cast<double>(BLOCKS) * CALLS_PER_BLOCK;
   double expandNs = std::chrono::duration<double, std::nano>(expandTime).count() / calls;
   double printfNs = std::chrono::duration<double, std::nano>(printfTime).count() / calls;
   double ratio = expandNs / printfNs;
   printf("ExpandText %.0f ns/text  swprintf %.0f ns/text  ratio %.2f (goal <= 3: %s)\n", expandNs, printfNs, ratio,
          (ratio <= 3) ? "met" : "MISSED");
   // A missed goal is only printed; it does not change the exit status.
   return (expandedLength > 0) ? 0 : 1;
}
