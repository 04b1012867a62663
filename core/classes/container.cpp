#include "ovcore-classes-container.h"

#include <ovtext.h>

Container::Container(const wchar_t *containerName)
{
   wcslcpy(name, containerName, NAME_SIZE);
}
