#include "store/roworder.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

// The blocked order against a plain vector through a long run of random
// writes: block splits, emptied blocks and the renumbering after each; and
// an order made from a shared whole order, which its writes leave as it was.
class TestRowOrder : public QObject {
    Q_OBJECT
private slots:
    void matchesAPlainVector_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("shared");
        QTest::newRow("empty, filled by writes") << 0 << 20000 << false;
        QTest::newRow("one block") << 100 << 5000 << false;
        QTest::newRow("many blocks, emptied") << 9000 << 30000 << false;
        QTest::newRow("shared, one block") << 100 << 5000 << true;
        QTest::newRow("shared, many blocks, emptied") << 9000 << 30000 << true;
    }
    void matchesAPlainVector() {
        QFETCH(int, rows);
        QFETCH(int, writes);
        QFETCH(bool, shared);
        QRandomGenerator random(quint32(rows + writes));
        std::vector<qint64> plain;
        qint64 next = 1;
        for (int i = 0; i < rows; ++i)
            plain.push_back(next++);
        const auto whole = std::make_shared<const std::vector<qint64>>(plain);
        store::RowOrder order;
        if (shared) {
            order = store::RowOrder(whole);
            order.append(next);
            plain.push_back(next++);
        } else {
            for (const qint64 id : plain)
                order.append(id);
        }
        const auto same = [&] {
            QCOMPARE(order.size(), qsizetype(plain.size()));
            for (size_t i = 0; i < plain.size(); ++i)
                QCOMPARE(order.at(qsizetype(i)), plain[i]);
        };
        for (int w = 0; w < writes; ++w) {
            const auto size = qsizetype(plain.size());
            // Mostly takes away at first, so that blocks empty, then mostly adds.
            const bool add = size == 0 || random.bounded(100) < (w < writes / 2 ? 30 : 70);
            if (add) {
                const qsizetype at = random.bounded(size + 1);
                order.insert(at, next);
                plain.insert(plain.begin() + at, next++);
            } else {
                const qsizetype at = random.bounded(size);
                order.erase(at);
                plain.erase(plain.begin() + at);
            }
            if (w % 997 == 0)
                same();
        }
        same();
        if (!plain.empty()) {
            const qsizetype at = qsizetype(plain.size()) / 2;
            QCOMPARE(order.find(plain[size_t(at)]), at);
        }
        QCOMPARE(order.find(next), qsizetype(-1));
        for (int i = 0; i < rows; ++i)
            QCOMPARE((*whole)[size_t(i)], qint64(i + 1));
        order.clear();
        QCOMPARE(order.size(), qsizetype(0));
    }
};

QTEST_APPLESS_MAIN(TestRowOrder)
#include "tst_roworder.moc"
