#pragma once

#include <QByteArrayView>
#include <QString>

// The two encodings of the text files Corvane reads from other programs: UTF-8, and the
// Windows-1252 of older spreadsheets and controls.
namespace corvane::exchange {

// Whether the bytes are valid UTF-8 (plain ASCII is).
bool isUtf8(QByteArrayView bytes);

// The position of the first byte that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D), or -1 when every byte is defined.
qsizetype undefinedWindows1252Byte(QByteArrayView bytes);

// Windows-1252 bytes as text; undefined bytes become U+FFFD.
QString fromWindows1252(QByteArrayView bytes);

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString fromUtf8OrWindows1252(QByteArrayView bytes);

} // namespace corvane::exchange
