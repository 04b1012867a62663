// Test helpers for containers: arrays built from "index:text" layouts, the
// layout of an array, and method calls with arguments given as value
// descriptions (see value-test-helpers.h).
#pragma once

#include "value-test-helpers.h"
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovstrset.h>
#include <sstream>
#include <vector>

// "1:a 3:b": element texts at their indexes (number recognition applies).
inline OVSL_Value *MakeArray(OVSL_ValueManager *vm, const std::string &layout)
{
   auto array = new OVSL_Array(vm);
   std::istringstream pairs(layout);
   std::string pair;
   while (pairs >> pair)
   {
      size_t colon = pair.find(':');
      array->set(std::stoi(pair.substr(0, colon)), vm->createValue(pair.substr(colon + 1).c_str()));
   }
   return vm->createValue(array);
}

inline std::string Layout(const OVSL_Array *array)
{
   std::string layout;
   for (int i = 0; i < array->size(); i++)
   {
      if (!layout.empty())
         layout += ' ';
      layout += std::to_string(array->getIndexByPosition(i)) + ":" + array->getByPosition(i)->getValueAsMBString();
   }
   return layout;
}

// Arguments separated by "|", each a value description.
inline std::vector<OVSL_Value *> MakeArguments(OVSL_ValueManager *vm, const std::string &arguments)
{
   std::vector<OVSL_Value *> values;
   size_t start = 0;
   while (start < arguments.size())
   {
      size_t bar = arguments.find('|', start);
      values.push_back(MakeValue(vm, arguments.substr(start, bar - start)));
      start = (bar == std::string::npos) ? arguments.size() : bar + 1;
   }
   return values;
}

// "error N" or the result's type and text.
template <typename Container>
std::string CallMethod(OVSL_ValueManager *vm, Container *container, const char *method, const std::string &arguments)
{
   std::vector<OVSL_Value *> argv = MakeArguments(vm, arguments);
   OVSL_Value *result = nullptr;
   int rcc = container->callMethod(OVSL_Identifier(method), static_cast<int>(argv.size()), argv.data(), &result);
   for (OVSL_Value *value : argv)
      vm->releaseValue(value);
   if (rcc != 0)
      return "error " + std::to_string(rcc);
   std::string outcome = Describe(result);
   vm->releaseValue(result);
   return outcome;
}
