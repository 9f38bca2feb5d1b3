// What a screen reader is given, read through Qt's accessibility interfaces
// on the program's own window set: for every window, the role, name and
// description of every object in its tree, in tree order; where the focus
// is when the window opens; the words of the lists and the status line; and
// a list over a damaged table read row by row.
//
// In the tables, "qt" marks a name the program leaves to Qt (a caption, a
// label's text, the window title, or nothing), "set" one the program gives.
#include "app/application.h"
#include "app/errorbox.h"
#include "app/windowset.h"
#include "store/datadir.h"
#include "support/activate.h"
#include "support/wordtable.h"
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/guard.h"
#include "ui/kit/statusbar.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using R = QAccessible::Role;

enum Source { qt, set };

struct Control {
    int depth;      // 0 for the window
    QString object; // its object name, or its class when it has none
    R role;
    QString name;
    Source source;
    QString description = {};
    bool hidden = false; // in the tree, but not shown, so a reader passes it by
};

QString describe(QAccessibleInterface* iface, int depth) {
    QObject* object = iface->object();
    QString id = object ? object->objectName() : QString();
    if (id.isEmpty() && object)
        id = QString::fromLatin1(object->metaObject()->className());
    auto* widget = qobject_cast<QWidget*>(object);
    const bool given = widget && !widget->accessibleName().isEmpty();
    return QStringLiteral("%1%2 | %3 | \"%4\" | %5 | \"%6\"%7")
        .arg(QString(depth * 2, QLatin1Char(' ')), id,
             QString::fromLatin1(QMetaEnum::fromType<R>().valueToKey(iface->role())),
             iface->text(QAccessible::Name), given ? QStringLiteral("set") : QStringLiteral("qt"),
             iface->text(QAccessible::Description),
             iface->state().invisible ? QStringLiteral(" | hidden") : QString());
}

QString describe(const Control& c) {
    return QStringLiteral("%1%2 | %3 | \"%4\" | %5 | \"%6\"%7")
        .arg(QString(c.depth * 2, QLatin1Char(' ')), c.object,
             QString::fromLatin1(QMetaEnum::fromType<R>().valueToKey(c.role)), c.name,
             c.source == set ? QStringLiteral("set") : QStringLiteral("qt"), c.description,
             c.hidden ? QStringLiteral(" | hidden") : QString());
}

// The tree as a reader walks it; a list's cells are looked at on their own.
void walk(QAccessibleInterface* iface, int depth, QStringList& out) {
    out << describe(iface, depth);
    if (iface->role() == R::Table)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) {
            out << QStringLiteral("%1(missing child %2)").arg(QString((depth + 1) * 2, ' ')).arg(i);
            continue;
        }
        QVERIFY2(child->parent() == iface, qPrintable(describe(child, depth + 1)));
        QCOMPARE(iface->indexOfChild(child), i);
        walk(child, depth + 1, out);
    }
}

void compareTree(QWidget* window, const QList<Control>& expected) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    QStringList actual;
    walk(root, 0, actual);
    QStringList wanted;
    for (const Control& c : expected)
        wanted << describe(c);
    if (actual != wanted)
        qInfo().noquote() << "The tree as read:\n" + actual.join(QLatin1Char('\n'));
    QCOMPARE(actual, wanted);
}

QAccessibleInterface* focused() {
    QWidget* w = QApplication::focusWidget();
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// Words of the test table, in the list's order.
const QStringList kWords = {"abece", "abla", "elma"};

// A table of 400 words whose meanings are long enough to fill some hundred
// pages, one page in the middle overwritten: the words, in the list's order.
QStringList makeDamagedTable(const QString& dir) {
    QDir(dir).removeRecursively();
    QList<support::Word> rows;
    QStringList words;
    for (int i = 0; i < 400; ++i) {
        const QString w = QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
        words << w;
        rows.append(
            {w, QStringLiteral("ISARET-%1 ").arg(w) + QString(900, QLatin1Char('a')), QString()});
    }
    const QString file = support::tableFile(dir);
    support::makeWordTable(file, rows);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return {};
    const qint64 page = f.readAll().indexOf("ISARET-k200 ") / 4096;
    if (page < 2 || !f.seek(page * 4096))
        return {};
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator random(30);
    for (char& c : noise)
        c = char(random.bounded(256));
    f.write(noise);
    return words;
}

void makeTable(const QString& dir) {
    QDir(dir).removeRecursively();
    QList<support::Word> rows;
    for (const QString& w : kWords)
        rows.append({w, w + QStringLiteral(" bir"), w + QStringLiteral(" iki")});
    support::makeWordTable(support::tableFile(dir), rows);
}

} // namespace

class Access : public QObject {
    Q_OBJECT

    app::WindowSet windows;
    QStringList errors;

    // Opens a window the way the main window does, runs the checks while it
    // shows, and closes it, whether the checks passed or not.
    void whileShown(kit::Form* form, const std::function<void()>& open,
                    const std::function<void()>& checks) {
        // The main window active first, as after a real showing.
        QVERIFY(support::activate(ana_form));

        bool active = false, ran = false;
        QTimer::singleShot(0, this, [&] {
            active = QTest::qWaitFor([form] { return QApplication::activeWindow() == form; });
            if (active)
                checks();
            ran = true;
            form->close();
        });
        // Should a check hang, the window still closes.
        QTimer guardTimer;
        guardTimer.setSingleShot(true);
        connect(&guardTimer, &QTimer::timeout, form, &QWidget::close);
        guardTimer.start(20000);
        open();
        QVERIFY(ran);
        QVERIFY2(active, "the window did not become the active window");
        QVERIFY(!form->isVisible());
    }

private slots:
    void initTestCase() {
        kit::setErrorHandler([this](const QString& message) { errors << message; });
        makeTable(store::dataDirectory());
        windows.create(ana_form);
        windows.create(ara_form);
        windows.create(giris_form);
        windows.create(hakkinda_form);
        QCOMPARE(errors, QStringList());
        ana_form->show();
        ana_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ana_form));
    }

    void cleanupTestCase() {
        windows.end();
        QCOMPARE(errors, QStringList());
    }

    // The program's own window: a frame named by its title. The background
    // and the eight picture holders only decorate or store pictures and are
    // out of the tree, so a listener finds the four buttons (named by their
    // hints) and the scroll bars.
    void mainWindow() {
        compareTree(ana_form, {
                                  {0, "ana_form", R::Window, "Sarvelik", qt},
                                  {1, "QScrollArea", R::Client, "", qt},
                                  {2, "qt_scrollarea_viewport", R::Client, "", qt},
                                  {3, "QWidget", R::Client, "", qt},
                                  {4, "Image4", R::Button, "Kelime -> Anlam (F8)", set},
                                  {4, "Image5", R::Button, "Anlam -> Kelime (F9)", set},
                                  {4, "Image6", R::Button, "Yardım (F1)", set},
                                  {4, "Image7", R::Button, "Çıkış (F10)", set},
                                  {2, "qt_scrollarea_hcontainer", R::Client, "", qt},
                                  {3, "QScrollBar", R::ScrollBar, "", qt},
                                  {2, "qt_scrollarea_vcontainer", R::Client, "", qt},
                                  {3, "QScrollBar", R::ScrollBar, "", qt},
                              });
        // Nothing here takes the focus: the active window itself is what a
        // reader announces.
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QVERIFY(QAccessible::queryAccessibleInterface(ana_form)->state().active);
        // The buttons press as a click would.
        QAccessibleInterface* help =
            QAccessible::queryAccessibleInterface(ana_form->findChild<QWidget*>("Image6"));
        QVERIFY(help->actionInterface());
        QVERIFY(help->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    // The search window in both modes: the focus in the search box, which is
    // read with the mode; the found words as the list's rows; the count as
    // the status line's text.
    void searchWindow() {
        const QList<Control> tree = {
            {0, "ara_form", R::Dialog, "Arama Ekranı", qt},
            {1, "Label3", R::StaticText, "Ansiklopedik Sarvelik", qt},
            {1, "Shape1", R::Separator, "", qt},
            {1, "Label2", R::StaticText, "Kelimeye göre ara...", qt},
            {1, "Label1", R::StaticText, "Aranan :", qt},
            {1, "Edit1", R::EditableText, "Aranan", set, "Kelimeye göre ara..."},
            {1, "Button1", R::Button, "Kapat", set},
            {1, "DBGrid2", R::Table, "Bulunan kelimeler", set},
            {1, "DBMemo1", R::EditableText, "Birinci anlam", set},
            {2, "qt_scrollarea_viewport", R::Client, "", qt},
            {2, "qt_scrollarea_hcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {2, "qt_scrollarea_vcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {1, "DBMemo2", R::EditableText, "İkinci anlam", set},
            {2, "qt_scrollarea_viewport", R::Client, "", qt},
            {2, "qt_scrollarea_hcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {2, "qt_scrollarea_vcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {1, "StatusBar1", R::StatusBar, "Durum çubuğu", set},
            {2, "Panel0", R::StaticText, "", qt, "Bölme 1"},
            {2, "Panel1", R::StaticText, "", qt, "Bölme 2"},
        };
        auto* edit = ara_form->findChild<QLineEdit*>("Edit1");
        auto* grid = ara_form->findChild<kit::DBGrid*>("DBGrid2");
        auto* bar = ara_form->findChild<kit::StatusBar*>("StatusBar1");
        whileShown(
            ara_form, [] { ana_form->Image4Click(); },
            [&] {
                compareTree(ara_form, tree);
                QCOMPARE(QApplication::focusWidget(), edit);
                QVERIFY(focused()->state().focused);

                QTest::keyClicks(edit, "ab");
                QAccessibleTableInterface* list =
                    QAccessible::queryAccessibleInterface(grid)->tableInterface();
                QVERIFY(list);
                QCOMPARE(list->rowCount(), 2);
                QCOMPARE(list->columnCount(), 1);
                for (int row = 0; row < 2; ++row)
                    QCOMPARE(list->cellAt(row, 0)->text(QAccessible::Name), kWords[row]);
                QCOMPARE(
                    QAccessible::queryAccessibleInterface(bar->panel(0))->text(QAccessible::Name),
                    QString("Listelenen Kayıt  : 2"));
                QAccessibleInterface* memo =
                    QAccessible::queryAccessibleInterface(ara_form->findChild<QWidget*>("DBMemo1"));
                QCOMPARE(memo->textInterface()->text(0, memo->textInterface()->characterCount()),
                         QString("abece bir"));

                // In the list the current row is the focused cell.
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Down);
                QVERIFY(list->cellAt(1, 0)->state().focused);
                QVERIFY(!list->cellAt(0, 0)->state().focused);
            });
        whileShown(
            ara_form, [] { ana_form->Image5Click(); },
            [&] {
                // The mode is read with the search box, where the focus is.
                edit->setFocus();
                QCOMPARE(focused()->object(), edit);
                QCOMPARE(focused()->text(QAccessible::Description), QString("İçeriğe göre ara..."));
            });
    }

    // The entry window: the focus in the list of words, on the current word;
    // the navigator's buttons in Turkish, each saying what it does to the
    // current word; the close button "Kapat" whatever its spaced caption.
    void entryWindow() {
        const QList<Control> tree = {
            {0, "giris_form", R::Dialog, "Bilgi Giriş Ekranı", qt},
            {1, "DBGrid1", R::Table, "Kelimeler", set},
            {1, "DBMemo1", R::EditableText, "Birinci anlam", set},
            {2, "qt_scrollarea_viewport", R::Client, "", qt},
            {2, "qt_scrollarea_hcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {2, "qt_scrollarea_vcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {1, "DBMemo2", R::EditableText, "İkinci anlam", set},
            {2, "qt_scrollarea_viewport", R::Client, "", qt},
            {2, "qt_scrollarea_hcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {2, "qt_scrollarea_vcontainer", R::Client, "", qt, {}, true},
            {3, "QScrollBar", R::ScrollBar, "", qt, {}, true},
            {1, "Button1", R::Button, "Kapat", set},
            {1, "Edit1", R::EditableText, "Gidilecek kelime", set},
            {1, "Button2", R::Button, "Git", qt, "Yazılan metinle başlayan ilk kelimeye gider"},
            {1, "Label3", R::StaticText, "Ansiklopedik Sarvelik", qt},
            {1, "DBNavigator1", R::ToolBar, "Kayıt düğmeleri", set},
            {2, "First", R::Button, "İlk kayıt", set, "Listenin ilk kelimesine gider"},
            {2, "Prior", R::Button, "Önceki kayıt", set, "Bir önceki kelimeye gider"},
            {2, "Next", R::Button, "Sonraki kayıt", set, "Bir sonraki kelimeye gider"},
            {2, "Last", R::Button, "Son kayıt", set, "Listenin son kelimesine gider"},
            {2, "Insert", R::Button, "Kayıt ekle", set,
             "Geçerli kelimenin önüne yeni, boş bir kayıt ekler"},
            {2, "Delete", R::Button, "Kaydı sil", set, "Geçerli kelimeyi siler; önce onay ister"},
            {2, "Edit", R::Button, "Kaydı düzenle", set, "Geçerli kelimeyi düzenlemeye açar"},
            {2, "Post", R::Button, "Kaydet", set, "Geçerli kelimedeki değişiklikleri kaydeder"},
            {2, "Cancel", R::Button, "Vazgeç", set,
             "Geçerli kelimedeki kaydedilmemiş değişiklikleri geri alır; yeni kaydı eklemez"},
            {2, "Refresh", R::Button, "Yenile", set, "Kelimeleri tablodan yeniden okur"},
        };
        auto* grid = giris_form->findChild<kit::DBGrid*>("DBGrid1");
        whileShown(
            giris_form, [] { ana_form->yardim3Click(); },
            [&] {
                compareTree(giris_form, tree);
                QCOMPARE(QApplication::focusWidget(), grid);
                QAccessibleTableInterface* list = focused()->tableInterface();
                QVERIFY(list);
                QCOMPARE(list->rowCount(), int(kWords.size()));
                for (int row = 0; row < kWords.size(); ++row)
                    QCOMPARE(list->cellAt(row, 0)->text(QAccessible::Name), kWords[row]);
                QVERIFY(list->cellAt(0, 0)->state().focused);

                // A move through the bar moves the focused cell with it, and
                // a disabled button says so.
                auto* nav = giris_form->findChild<QWidget*>("DBNavigator1");
                QAccessibleInterface* last =
                    QAccessible::queryAccessibleInterface(nav->findChild<QWidget*>("Last"));
                last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QVERIFY(list->cellAt(2, 0)->state().focused);
                QVERIFY(last->state().disabled);
                QCOMPARE(QApplication::focusWidget(), grid);
            });
    }

    // The about window: the credits picture read with its words, and the
    // picture button named "Kapat"; the two holders are out of the tree.
    void aboutWindow() {
        whileShown(
            hakkinda_form, [] { ana_form->Image6Click(); },
            [] {
                compareTree(
                    hakkinda_form,
                    {
                        {0, "hakkinda_form", R::Dialog, "Sarvelik ", qt},
                        {1, "Image1", R::Graphic, "Ansiklopedik Sarvelik", set,
                         "İçerik: Sarvelik Sözlük Ekibi, sozluk.sarvelik.example. Programlama: "
                         "Sarvelik Yazılım Ekibi, yazilim.sarvelik.example. Güncel kelime "
                         "veritabanını şu adresten edinebilirsiniz: www.sarvelik.example"},
                        {1, "Image2", R::Button, "Kapat", set},
                    });
                QCOMPARE(QApplication::focusWidget(), nullptr);
                QVERIFY(QAccessible::queryAccessibleInterface(hakkinda_form)->state().active);
            });
        // Pressed through its accessible action, the picture button closes
        // the window as a click does.
        whileShown(
            hakkinda_form, [] { ana_form->Hakknda1Click(); },
            [] {
                QAccessible::queryAccessibleInterface(hakkinda_form->findChild<QWidget*>("Image2"))
                    ->actionInterface()
                    ->doAction(QAccessibleActionInterface::pressAction());
                QCOMPARE(hakkinda_form->modalResult(), int(kit::Form::mrCancel));
            });
    }

    // A screen reader reading a list over a damaged table: it asks for the
    // rows one request at a time, also while an error box shows, as an
    // assistive tool does. The user's one action (typing "*") gives one
    // error box, not one for each row that cannot be read, and the list
    // still gives every row it can read.
    void damagedListReadAloud() {
        windows.end();
        const QStringList words = makeDamagedTable(store::dataDirectory());
        QVERIFY(!words.isEmpty());
        windows.create(ana_form);
        windows.create(ara_form);
        windows.create(giris_form);
        windows.create(hakkinda_form);
        // The program's own error box, modal, answered as a person would,
        // a moment later.
        int boxes = 0;
        kit::setErrorHandler([&](const QString& message) {
            ++boxes;
            errors << message.section(QLatin1Char('\n'), 0, 0);
            QTimer::singleShot(50, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->close();
            });
            app::showErrorBox(message);
        });
        auto* grid = ara_form->findChild<kit::DBGrid*>("DBGrid2");
        QStringList heard;
        whileShown(
            ara_form, [] { ana_form->Image4Click(); },
            [&] {
                QTest::keyClick(ara_form->findChild<QLineEdit*>("Edit1"), '*');
                QAccessibleTableInterface* list =
                    QAccessible::queryAccessibleInterface(grid)->tableInterface();
                QCOMPARE(list->rowCount(), int(words.size()));
                // One row a request, each in a turn of the event loop.
                QTimer reader;
                reader.setInterval(0);
                connect(&reader, &QTimer::timeout, this, [&] {
                    if (heard.size() == list->rowCount()) {
                        reader.stop();
                        return;
                    }
                    QAccessibleInterface* cell = list->cellAt(int(heard.size()), 0);
                    heard << (cell ? cell->text(QAccessible::Name) : QString());
                });
                reader.start();
                QVERIFY(QTest::qWaitFor([&] { return !reader.isActive(); }, 15000));
                QTest::qWait(200); // a late report would show by now
            });
        kit::setErrorHandler([this](const QString& message) { errors << message; });
        const qsizetype unread = heard.count(QString());
        QCOMPARE(boxes, 1);
        QCOMPARE(errors, QStringList{"database disk image is malformed"});
        errors.clear();
        QVERIFY2(unread > 1, "the damage was met by more than one row");
        for (qsizetype row = 0; row < words.size(); ++row)
            QVERIFY(heard[row] == words[row] || heard[row].isEmpty());
        qInfo("a screen reader read %d rows, %d of them unreadable: %d error box",
              int(heard.size()), int(unread), boxes);
    }
};

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    Access test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_access.moc"
