#include "wordlist.h"

#include "formaterror.h"

#include <QSaveFile>
#include <memory>

namespace formats {

void WordList::append(QByteArrayView kelime, QByteArrayView anlam1, QByteArrayView anlam2) {
    refs_.push_back({data_.size(), kelime.size(), anlam1.size(), anlam2.size()});
    data_.append(kelime).append(anlam1).append(anlam2);
}

void WordList::reserve(qsizetype words, qsizetype bytes) {
    refs_.reserve(size_t(words));
    data_.reserve(bytes);
}

QByteArrayView WordList::kelime(qsizetype i) const {
    const Ref& r = refs_[size_t(i)];
    return QByteArrayView(data_.constData() + r.offset, r.kelime);
}

QByteArrayView WordList::anlam1(qsizetype i) const {
    const Ref& r = refs_[size_t(i)];
    return QByteArrayView(data_.constData() + r.offset + r.kelime, r.anlam1);
}

QByteArrayView WordList::anlam2(qsizetype i) const {
    const Ref& r = refs_[size_t(i)];
    return QByteArrayView(data_.constData() + r.offset + r.kelime + r.anlam1, r.anlam2);
}

void saveFiles(const QStringList& paths, const std::vector<const QByteArray*>& contents) {
    std::vector<std::unique_ptr<QSaveFile>> outs;
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        auto out = std::make_unique<QSaveFile>(paths[i]);
        const QByteArray& content = *contents[size_t(i)];
        if (!out->open(QIODevice::WriteOnly) || out->write(content) != content.size())
            throw Error(QStringLiteral("%1: %2").arg(paths[i], out->errorString()));
        outs.push_back(std::move(out));
    }
    for (auto& out : outs) {
        if (!out->commit())
            throw Error(QStringLiteral("%1: %2").arg(out->fileName(), out->errorString()));
    }
}

} // namespace formats
