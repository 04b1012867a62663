// A read-only script class over an owned copy of one plain record.
#pragma once

#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <cstddef>

template <typename Record, size_t N> class OVSL_RecordClass : public OVSL_Class
{
 public:
   OVSL_RecordClass(const wchar_t *name, const OVSL_AttributeReader<Record> (&attributes)[N]) : m_attributes(attributes) { setName(name); }

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override { return getTableAttribute(object, name, m_attributes); }
   void onObjectDelete(OVSL_Object *object) override { delete static_cast<const Record *>(object->getData()); }

   OVSL_Value *create(OVSL_VM *vm, const Record &record) { return adopt(vm, new Record(record)); }
   // For records that are copied otherwise than by their copy constructor.
   OVSL_Value *adopt(OVSL_VM *vm, Record *record) { return vm->createObjectValue(this, record); }

 private:
   const OVSL_AttributeReader<Record> (&m_attributes)[N];
};
