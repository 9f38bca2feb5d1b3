#include "text.h"

#include <QStringDecoder>

namespace popup {
namespace {

QString tooLong(qsizetype length) {
    return QStringLiteral("Seçili metin aranamayacak kadar uzun (%1 karakter); en çok %2 karakter "
                          "aranır.")
        .arg(length)
        .arg(kLongestText);
}

// Line breaks and tabs are only blanks between words; any other control
// character, or a character the decoder had to replace, means it is not a
// text someone read.
bool readable(const QString& text) {
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter || c.isNonCharacter())
            return false;
        if (c.category() == QChar::Other_Control && c != '\n' && c != '\r' && c != '\t')
            return false;
    }
    return true;
}

} // namespace

Taken checkText(const QString& text) {
    if (text.size() > kLongestText)
        return {QString(), tooLong(text.size())};
    if (!readable(text))
        return {QString(), QStringLiteral("Seçili metin okunabilir bir yazı değil.")};
    return {text.simplified(), QString()};
}

Taken takeUtf8(const QByteArray& bytes) {
    // Four bytes at most to a character: longer is too long without decoding
    // a megabyte to find out.
    if (bytes.size() > 4 * kLongestText)
        return {QString(), tooLong(bytes.size())};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {QString(), QStringLiteral("Seçili metin UTF-8 değil; aranamadı.")};
    return checkText(text);
}

} // namespace popup
