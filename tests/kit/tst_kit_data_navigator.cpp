// The navigator bar: which buttons are enabled in each state of the
// dataset, and what their clicks do.
#include "kit_data_fixture.h"
#include "store/dataset.h"
#include "ui/kit/datasource.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/dbnavigator.h"
#include "ui/kit/guard.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Nav = kit::DBNavigator;

class DataNavigator : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString dir;
    QStringList errors;

    // "1" for each enabled button, First to Refresh.
    static QString enabled(const Nav& nav) {
        QString out;
        for (int i = 0; i < Nav::kButtons; ++i)
            out += nav.button(Nav::Button(i))->isEnabled() ? '1' : '0';
        return out;
    }

private slots:
    void initTestCase() {
        kit::setErrorHandler([this](const QString& m) { errors << m; });
    }
    void init() {
        static int n = 0;
        dir = root.filePath(QString::number(++n));
        datafix::makeTable(dir,
                           {{"armut", "meyve", ""}, {"elma", "meyve", ""}, {"kiraz", "meyve", ""}});
    }
    void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n'))); }

    void enabledButtons() {
        store::Table table("Table1");
        table.setDatabaseName(dir);
        kit::DataSource source;
        source.setDataSet(&table);
        Nav nav;
        nav.resize(330, 33);
        nav.setDataSource(&source);
        //                          FPNLIDEPCR
        QCOMPARE(enabled(nav), QString("0000000000")); // closed
        table.open();
        QCOMPARE(enabled(nav), QString("0011111001"));
        table.next();
        QCOMPARE(enabled(nav), QString("1111111001"));
        table.last();
        QCOMPARE(enabled(nav), QString("1100111001"));
        table.edit();
        QCOMPARE(enabled(nav), QString("1100110111"));
        table.cancel();
        table.insert(); // before the last record
        QCOMPARE(enabled(nav), QString("1111110111"));
        table.cancel();

        store::Query query("Query1");
        query.setDatabaseName(dir);
        query.setSql("SELECT rowid FROM lekvor_tablo");
        query.open();
        source.setDataSet(&query);
        QCOMPARE(enabled(nav), QString("0011000000")); // read-only: moves only

        // A tenth of the bar each, never the focus, no tooltips; named for a
        // screen reader; Prior and Next repeat while held.
        nav.show();
        const QStringList names = {"İlk kayıt",  "Önceki kayıt", "Sonraki kayıt", "Son kayıt",
                                   "Kayıt ekle", "Kaydı sil",    "Kaydı düzenle", "Kaydet",
                                   "Vazgeç",     "Yenile"};
        for (int i = 0; i < Nav::kButtons; ++i) {
            QToolButton* b = nav.button(Nav::Button(i));
            QCOMPARE(b->geometry(), QRect(33 * i, 0, 33, 33));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(b->toolTip().isEmpty());
            QCOMPARE(b->accessibleName(), names[i]);
            QVERIFY(!b->accessibleDescription().isEmpty());
            QCOMPARE(b->autoRepeat(), i == Nav::nbPrior || i == Nav::nbNext);
        }
    }

    void clicks() {
        store::Table table("Table1");
        table.setDatabaseName(dir);
        table.open();
        kit::DataSource source;
        source.setDataSet(&table);
        Nav nav;
        nav.setDataSource(&source);
        kit::DBMemo memo;
        memo.setDataField("Anlam1");
        memo.setDataSource(&source);

        nav.click(Nav::nbLast);
        QCOMPARE(table.recNo(), 2);
        nav.click(Nav::nbPrior);
        QCOMPARE(table.recNo(), 1);
        nav.click(Nav::nbFirst);
        QCOMPARE(table.recNo(), 0);

        // Post takes the memo's unwritten text first.
        QTest::keyClicks(&memo, "taze ");
        QCOMPARE(table.state(), store::State::Edit);
        nav.click(Nav::nbPost);
        QCOMPARE(table.state(), store::State::Browse);
        QCOMPARE(table.rowText(0, "Anlam1"), QString("taze meyve"));

        nav.click(Nav::nbInsert);
        QCOMPARE(table.state(), store::State::Insert);
        nav.click(Nav::nbCancel);
        QCOMPARE(table.recordCount(), 3);

        // Delete asks; Cancel keeps the record, OK deletes it.
        for (auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            QString text;
            QTimer::singleShot(0, this, [&text, answer] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    text = box->text();
                    box->button(answer)->click();
                }
            });
            nav.click(Nav::nbDelete);
            QCOMPARE(text, QString("Delete record?"));
        }
        QCOMPARE(table.recordCount(), 2);
    }

    // The glyphs take the palette's button text, so a dark palette does not
    // leave black marks on dark buttons; a palette changed later redraws them.
    void glyphsFollowThePalette() {
        Nav nav;
        nav.resize(330, 33);
        QPalette dark;
        dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
        for (const QPalette& palette : {QPalette(Qt::lightGray), dark}) {
            nav.setPalette(palette);
            const QColor back = palette.color(QPalette::Button);
            for (int i = 0; i < Nav::kButtons; ++i) {
                const QImage glyph = nav.button(Nav::Button(i))->icon().pixmap(16, 16).toImage();
                int ink = 0;
                for (int y = 0; y < glyph.height(); ++y)
                    for (int x = 0; x < glyph.width(); ++x) {
                        const QColor c = glyph.pixelColor(x, y);
                        if (c.alpha() < 200)
                            continue;
                        ++ink;
                        QVERIFY2(qAbs(c.lightness() - back.lightness()) > 100,
                                 qPrintable(QStringLiteral("%1: glyph %2 on %3")
                                                .arg(nav.button(Nav::Button(i))->objectName(),
                                                     c.name(), back.name())));
                    }
                QVERIFY(ink > 4);
            }
        }
    }
};

QTEST_MAIN(DataNavigator)
#include "tst_kit_data_navigator.moc"
