// Text in a legacy code page, converted by the C library's iconv so that the
// tests do not lean on the reader's own tables.
#pragma once

#include <QByteArray>
#include <QString>
#include <iconv.h>
#include <optional>
#include <stdexcept>

namespace oldtabletest {

inline const char* iconvName(int codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 857:
        return "IBM857";
    case 1252:
        return "CP1252";
    case 1254:
        return "CP1254";
    default:
        throw std::invalid_argument("no converter for that code page");
    }
}

inline std::optional<QByteArray> convert(const QByteArray& in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv_open");
    QByteArray out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    out.truncate(out.size() - qsizetype(dstLeft));
    return out;
}

inline QByteArray encode(const QString& text, int codePage) {
    const auto bytes = convert(text.toUtf8(), "UTF-8", iconvName(codePage));
    if (!bytes)
        throw std::invalid_argument("text not representable in the code page");
    return *bytes;
}

// The character a byte stands for, or nothing where the code page has none.
inline std::optional<QString> decodeByte(unsigned char byte, int codePage) {
    const auto utf8 = convert(QByteArray(1, char(byte)), iconvName(codePage), "UTF-8");
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

} // namespace oldtabletest
