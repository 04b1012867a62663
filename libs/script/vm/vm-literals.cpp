// The shared cells of small integer literals.
#include "ovsl-vm.h"

OVSL_LiteralCells::~OVSL_LiteralCells()
{
   for (OVSL_Value **block : m_blocks)
   {
      if (block == nullptr)
         continue;
      for (uint32_t i = 0; i < BLOCK_SIZE; i++)
         m_manager->releaseValue(block[i]);
      MemFree(block);
   }
}

// The value must not be below LOWEST, as its offset indexes the blocks unchecked. LOWEST itself
// lands in block 0, slot 0, and LOWEST + BLOCK_SIZE in block 1, slot 0.
OVSL_Value *OVSL_LiteralCells::makeCell(int32_t value)
{
   uint32_t offset = static_cast<uint32_t>(value - LOWEST);
   OVSL_Value **&block = m_blocks[offset / BLOCK_SIZE];
   if (block == nullptr)
   {
      block = MemAllocArray<OVSL_Value *>(BLOCK_SIZE);
      if (block == nullptr)
         throw std::bad_alloc();
      // The destructor goes through whole blocks, so slots never filled must read as null.
      memset(block, 0, sizeof(OVSL_Value *) * BLOCK_SIZE);
   }
   OVSL_Value *cell = m_manager->createValue(value);
   block[offset % BLOCK_SIZE] = cell;
   return cell;
}
