// Byte-to-Unicode tables for the code pages a legacy table's text may be in.
#pragma once

#include <QList>

namespace oldtable {

// The upper half (bytes 0x80 to 0xFF) of a single-byte code page: one UTF-16
// unit per byte, 0 where the code page defines no character. The lower half
// is ASCII in every code page here.
using HighHalf = char16_t[128];

// The table of the given code page number (437, 850, 857, 1252, 1254), or
// nullptr when there is none.
const HighHalf* highHalfOf(int codePage);

// The code page numbers that have a table, in ascending order.
QList<int> supportedCodePages();

} // namespace oldtable
