// The shared cells of small integer literals.
#include "ovsl-vm.h"

OVSL_LiteralCells::~OVSL_LiteralCells()
{
   if (m_cells == nullptr)
      return;
   for (int32_t i = 0; i <= HIGHEST - LOWEST; i++)
      m_manager->releaseValue(m_cells[i]);
   MemFree(m_cells);
}

OVSL_Value *OVSL_LiteralCells::makeCell(int32_t value)
{
   if (m_cells == nullptr)
   {
      m_cells = MemAllocArray<OVSL_Value *>(HIGHEST - LOWEST + 1);
      if (m_cells == nullptr)
         throw std::bad_alloc();
      memset(m_cells, 0, sizeof(OVSL_Value *) * (HIGHEST - LOWEST + 1));
   }
   OVSL_Value *cell = m_manager->createValue(value);
   m_cells[value - LOWEST] = cell;
   return cell;
}
