// The pop-up: a small frameless window beside the pointer with the entries
// for the text a reader met. It is a plain frameless window, not a popup
// one, so that it and its texts are on the accessibility bus; it closes on
// Escape and when another window is clicked, and is only hidden, to be
// shown again by the resident instance.
//
// Each entry is a label that takes the keyboard focus, so Tab and the arrow
// keys move between entries, its text can be selected and copied, and a
// screen reader reads the headword as its name and the meanings as its
// description.
#pragma once

#include "ui/popup/page.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;

namespace Ui {
class bakis_form;
}

class Tbakis_form : public QWidget {
    Q_OBJECT
public:
    explicit Tbakis_form(QWidget* parent = nullptr);
    ~Tbakis_form() override;

    // Fills the window with a page; showing it is the caller's.
    void showPage(const popup::Page& page);
    // Empties the window down to the typing box, with a line above it.
    void askForText(const QString& message);
    bool askingForText() const;

    QString shownInput() const { return input_; }
    QList<QLabel*> entries() const { return entries_; }

    void FormKeyPress(QKeyEvent* event);
    void FormDeactivate();
    void Edit1ReturnPress();

signals:
    // A text typed into the box, to be looked up.
    void textTyped(const QString& text);
    // The window has been drawn after being shown or filled.
    void painted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearEntries();
    void moveBetweenEntries(int step);

    std::unique_ptr<Ui::bakis_form> ui_;
    QList<QLabel*> entries_;
    QString input_;
    bool wasActive_ = false;
    bool paintPending_ = false;
};
