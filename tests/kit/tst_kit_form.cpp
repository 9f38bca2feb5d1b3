// The form's own behaviour: modal showing, closing, key preview.
#include "ui/kit/form.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// A line edit that counts the Escape keys it is given.
class EscapeCounter : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

// A form as the windows build one: properties first, then created().
std::unique_ptr<kit::Form> makeForm(int left, int top, bool keyPreview) {
    auto form = std::make_unique<kit::Form>();
    form->setDesignLeft(left);
    form->setDesignTop(top);
    form->setClientWidth(200);
    form->setClientHeight(120);
    form->setKeyPreview(keyPreview);
    return form;
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT
private slots:
    void modalShowingKeepsStateAndPosition();
    void modalShowingDisablesOtherWindows();
    void escapeReachesHandlerAndFocusedControl();

private:
    // Shows form modally, runs whileShown once it is, and closes it if
    // whileShown did not; the guard timer keeps a failing check from leaving
    // the nested loop running.
    int runModal(kit::Form& form, const std::function<void()>& whileShown) {
        QTimer::singleShot(0, &form, [&] {
            whileShown();
            if (form.isVisible())
                form.close();
        });
        QTimer guard;
        connect(&guard, &QTimer::timeout, &form, [&] { form.close(); });
        guard.start(10000);
        return form.showModal();
    }
};

void FormTest::modalShowingKeepsStateAndPosition() {
    auto form = makeForm(397, 297, false);
    auto* edit = new EscapeCounter(form.get());
    form->created();

    QPoint shownAt;
    int result = runModal(*form, [&] {
        QVERIFY(form->showingModally());
        shownAt = form->pos();
        edit->setText(QStringLiteral("kelime"));
        form->move(420, 310); // the user drags it elsewhere
    });
    QCOMPARE(result, int(kit::Form::mrCancel));
    QCOMPARE(shownAt, QPoint(397, 297));
    QVERIFY(!form->isVisible());
    QVERIFY(!form->showingModally());

    result = runModal(*form, [&] {
        shownAt = form->pos();
        QCOMPARE(edit->text(), QStringLiteral("kelime"));
    });
    QCOMPARE(result, int(kit::Form::mrCancel));
    QCOMPARE(shownAt, QPoint(420, 310));
}

void FormTest::modalShowingDisablesOtherWindows() {
    auto main = makeForm(10, 10, false);
    main->created();
    kit::Form::setMainForm(main.get());
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    auto dialog = makeForm(50, 50, false);
    dialog->created();
    bool mainEnabledWhileShown = true;
    runModal(*dialog, [&] { mainEnabledWhileShown = main->isEnabled(); });
    QVERIFY(!mainEnabledWhileShown);
    QVERIFY(main->isEnabled());
    QVERIFY(main->isVisible());

    // A second modal showing of a visible window is refused.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, main->showModal());
    kit::Form::setMainForm(nullptr);
}

// Key preview: the window's character handler sees Escape first and closes
// the window, and the focused control still gets the key (so that it can
// drop a pending change).
void FormTest::escapeReachesHandlerAndFocusedControl() {
    auto form = makeForm(20, 20, true);
    auto* edit = new EscapeCounter(form.get());
    QList<QChar> seen;
    form->OnKeyPress = [&](QChar& key) {
        seen.append(key);
        if (key == QChar(27))
            form->close();
    };
    form->created();

    bool closedByEscape = false;
    runModal(*form, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyClick(edit, Qt::Key_Escape);
        closedByEscape = form->modalResult() == kit::Form::mrCancel;
    });
    QVERIFY(closedByEscape);
    QCOMPARE(seen, (QList<QChar>{QChar('a'), QChar(27)}));
    QCOMPARE(edit->escapes, 1);
    QCOMPARE(edit->text(), QStringLiteral("a"));
}

QTEST_MAIN(FormTest)
#include "tst_kit_form.moc"
