#include "wordlist.h"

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

} // namespace formats
