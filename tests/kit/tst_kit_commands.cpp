// The hidden command table: stored shortcut values, and when a shortcut
// fires.
#include "ui/kit/commandtable.h"
#include "ui/kit/form.h"
#include "ui/kit/guard.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <stdexcept>

class CommandTableTest : public QObject {
    Q_OBJECT
private slots:
    void storedValues_data();
    void storedValues();
    void invalidStoredValues();

    void init();
    void cleanup();
    void hiddenEntriesFire();
    void inertWhileDisabledOrInactive();
    void handlerErrorIsReported();

private:
    std::unique_ptr<kit::Form> form;
    QStringList fired;
};

void CommandTableTest::storedValues_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("F1") << 112 << QKeySequence(Qt::Key_F1);
    QTest::newRow("F8") << 119 << QKeySequence(Qt::Key_F8);
    QTest::newRow("F10") << 121 << QKeySequence(Qt::Key_F10);
    QTest::newRow("Ctrl+J") << 16458 << QKeySequence(Qt::CTRL | Qt::Key_J);
    QTest::newRow("Shift+F8") << (0x2000 + 119) << QKeySequence(Qt::SHIFT | Qt::Key_F8);
    QTest::newRow("Alt+X") << (0x8000 + 'X') << QKeySequence(Qt::ALT | Qt::Key_X);
    QTest::newRow("Ctrl+Shift+J") << (0x6000 + 'J')
                                  << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    QTest::newRow("Ctrl+Alt+Delete")
        << (0xC000 + 0x2E) << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete);
    QTest::newRow("digit") << int('5') << QKeySequence(Qt::Key_5);
}

void CommandTableTest::storedValues() {
    QFETCH(int, stored);
    QFETCH(QKeySequence, key);
    QCOMPARE(kit::storedShortcutToKey(stored), key);
}

void CommandTableTest::invalidStoredValues() {
    for (int stored : {0, 0x4000, 255, 0x10000 + 112, 0x2000 + 0x07})
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kit::storedShortcutToKey(stored));
}

void CommandTableTest::init() {
    fired.clear();
    form = std::make_unique<kit::Form>();
    form->setClientWidth(100);
    form->setClientHeight(100);
    auto record = [this](const char* name) { return [this, name] { fired << name; }; };
    new kit::CommandTable(
        form.get(), {{"menu1",
                      "Menü",
                      false,
                      {{"shown", "Shown", 119, record("shown")},
                       {"hidden", "Hidden", 16458, record("hidden"), false},
                       {"failing", "Failing", 120, [] { throw std::runtime_error("boom"); }}}}});
    form->created();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void CommandTableTest::cleanup() {
    form.reset();
    kit::setErrorHandler({});
}

void CommandTableTest::hiddenEntriesFire() {
    QTest::keyClick(form.get(), Qt::Key_F8);
    QTest::keyClick(form.get(), Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(fired, (QStringList{"shown", "hidden"}));
}

void CommandTableTest::inertWhileDisabledOrInactive() {
    form->setEnabled(false);
    QTest::keyClick(form.get(), Qt::Key_F8);
    form->setEnabled(true);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(form.get(), Qt::Key_F8);
    QTest::keyClick(&other, Qt::Key_F8);
    QCOMPARE(fired, QStringList());
}

// The guard ends the handler and reports its error; the next command runs.
void CommandTableTest::handlerErrorIsReported() {
    QStringList errors;
    kit::setErrorHandler([&](const QString& message) { errors << message; });
    QTest::keyClick(form.get(), Qt::Key_F9);
    QTest::keyClick(form.get(), Qt::Key_F8);
    QCOMPARE(errors, QStringList{"boom"});
    QCOMPARE(fired, QStringList{"shown"});
}

QTEST_MAIN(CommandTableTest)
#include "tst_kit_commands.moc"
