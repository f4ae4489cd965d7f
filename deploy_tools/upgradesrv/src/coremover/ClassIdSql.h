#pragma once
// A 2024 class id as a statement compares it with a 2024 column. The 2024
// model hands class ids out unsigned, while the 2024 tables hold them in
// signed 32-bit columns: an id above 2147483647 is stored as its negative
// two's-complement value (3000000000 as -1294967296), and only that value
// finds its rows.
//
//   sql += " WHERE class_id=" + ClassIdSql(metaClass->GetClassId());
#include <cstdint>
#include <string>

std::string ClassIdSql(uint32_t classId);
