#include "wordlist.h"

namespace formats {

void WordList::append(QByteArrayView kelime, QByteArrayView anlam1, QByteArrayView anlam2) {
    m_refs.push_back({m_data.size(), kelime.size(), anlam1.size(), anlam2.size()});
    m_data.append(kelime).append(anlam1).append(anlam2);
}

void WordList::reserve(qsizetype words, qsizetype bytes) {
    m_refs.reserve(size_t(words));
    m_data.reserve(bytes);
}

QByteArrayView WordList::kelime(qsizetype i) const {
    const Ref& r = m_refs[size_t(i)];
    return QByteArrayView(m_data.constData() + r.offset, r.kelime);
}

QByteArrayView WordList::anlam1(qsizetype i) const {
    const Ref& r = m_refs[size_t(i)];
    return QByteArrayView(m_data.constData() + r.offset + r.kelime, r.anlam1);
}

QByteArrayView WordList::anlam2(qsizetype i) const {
    const Ref& r = m_refs[size_t(i)];
    return QByteArrayView(m_data.constData() + r.offset + r.kelime + r.anlam1, r.anlam2);
}

} // namespace formats
