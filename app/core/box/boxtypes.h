#pragma once

#include <QtGlobal>

// Type bytes and limits of the box file format.
namespace kelm::box {

enum KeyType : quint8 { KeyInt = 0, KeyText = 1 };

enum TypeByte : quint8 {
    TypeNull = 0,
    TypeInt = 1,
    TypeDouble = 2,
    TypeBool = 3,
    TypeText = 4,
    TypeByteList = 5,
    TypeIntList = 6,
    TypeDoubleList = 7,
    TypeBoolList = 8,
    TypeTextList = 9,
    TypeList = 10,
    TypeMap = 11,
    TypeObjectRefs = 12,
    TypeLocalDateTime = 16, // read only
    TypeBigInt = 17,
    TypeDateTime = 18,
};

// Date-times must lie within this many milliseconds of the epoch.
constexpr qint64 MaxDateTimeMs = 8'640'000'000'000'000;

} // namespace kelm::box
