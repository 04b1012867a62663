// Expansion of a stored command template word by word, after the split.
#include "ovcore-config-tools-commandline.h"
#include "ovcore-objects-macros.h"

#include <ovstrmap.h>

StringList ExpandCommandLine(const wchar_t *commandTemplate, const std::shared_ptr<NetObj> &object, const Alarm *alarm,
                             const wchar_t *userName, const StringMap *inputFields)
{
   StringList words;
   for (const wchar_t *word : SplitCommandLine(commandTemplate))
      words.add(ExpandText(word, object, alarm, nullptr, nullptr, userName, nullptr, nullptr, inputFields, nullptr));
   return words;
}
