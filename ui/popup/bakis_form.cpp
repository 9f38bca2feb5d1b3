#include "bakis_form.h"

#include "ui/kit/guard.h"
#include "ui_bakis_form.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

QString entryHtml(const popup::Row& row) {
    QString html = QStringLiteral("<b>%1</b>").arg(row.headword.toHtmlEscaped());
    if (!row.how.isEmpty())
        html += QStringLiteral(" <i>(%1)</i>").arg(row.how.toHtmlEscaped());
    for (const QString& meaning : {row.meaning1, row.meaning2}) {
        if (!meaning.isEmpty())
            html += QStringLiteral("<br>") + meaning.toHtmlEscaped().replace('\n', "<br>");
    }
    return html;
}

QString spokenMeanings(const popup::Row& row) {
    QStringList parts;
    if (!row.how.isEmpty())
        parts << row.how;
    for (const QString& meaning : {row.meaning1, row.meaning2}) {
        if (!meaning.isEmpty())
            parts << meaning;
    }
    return parts.join(QStringLiteral(". "));
}

} // namespace

Tbakis_form::Tbakis_form(QWidget* parent) : QWidget(parent), ui_(new Ui::bakis_form) {
    ui_->setupUi(this);
    // A dialog kind, not Qt::Popup: a popup window is left off the
    // accessibility bus. Staying on top keeps it over the window being read.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Colours come from the palette alone, so a dark one reads as well. The
    // frame stays transparent: the window under it paints, and so knows
    // when it has been drawn.
    ui_->Entries1->setBackgroundRole(QPalette::Window);
    ui_->Edit1->hide();
    ui_->Label2->hide();
    kit::bind(ui_->Edit1, &QLineEdit::returnPressed, this, &Tbakis_form::Edit1ReturnPress);
}

Tbakis_form::~Tbakis_form() = default;

void Tbakis_form::clearEntries() {
    for (QLabel* label : entries_)
        delete label;
    entries_.clear();
}

void Tbakis_form::showPage(const popup::Page& page) {
    clearEntries();
    input_ = page.input;
    ui_->Edit1->hide();
    ui_->Label1->setText(page.input);
    ui_->Label1->setVisible(!page.input.isEmpty());
    ui_->Label2->setText(page.message);
    ui_->Label2->setAccessibleName(page.message);
    ui_->Label2->setVisible(!page.message.isEmpty());
    auto* layout = ui_->EntryLayout;
    for (const popup::Row& row : page.rows) {
        auto* label = new QLabel(ui_->Entries1);
        label->setObjectName(QStringLiteral("Entry%1").arg(entries_.size() + 1));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setText(entryHtml(row));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::StrongFocus);
        label->setAccessibleName(row.headword);
        label->setAccessibleDescription(spokenMeanings(row));
        label->installEventFilter(this);
        layout->addWidget(label);
        entries_ << label;
    }
    ui_->ScrollBox1->setVisible(!entries_.isEmpty());
    ui_->ScrollBox1->verticalScrollBar()->setValue(0);
    adjustSize();
    if (!entries_.isEmpty())
        entries_.first()->setFocus(Qt::OtherFocusReason);
    update();
}

void Tbakis_form::askForText(const QString& message) {
    showPage({QString(), message, {}});
    ui_->Edit1->clear();
    ui_->Edit1->show();
    adjustSize();
    ui_->Edit1->setFocus(Qt::OtherFocusReason);
}

bool Tbakis_form::askingForText() const {
    return !ui_->Edit1->isHidden();
}

void Tbakis_form::Edit1ReturnPress() {
    const QString text = ui_->Edit1->text().trimmed();
    if (!text.isEmpty())
        emit textTyped(text);
}

void Tbakis_form::moveBetweenEntries(int step) {
    if (entries_.isEmpty())
        return;
    const int at = entries_.indexOf(qobject_cast<QLabel*>(focusWidget()));
    const int next = at < 0 ? 0 : qBound(0, at + step, int(entries_.size()) - 1);
    entries_[next]->setFocus(Qt::TabFocusReason);
}

// Escape closes; the arrow keys move between entries; Ctrl+C on an entry
// with nothing selected copies the whole entry.
void Tbakis_form::FormKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveBetweenEntries(event->key() == Qt::Key_Down ? 1 : -1);
    } else if (event->matches(QKeySequence::Copy)) {
        if (auto* label = qobject_cast<QLabel*>(focusWidget()); label && !label->hasSelectedText())
            QApplication::clipboard()->setText(label->accessibleName() + '\n' +
                                               label->accessibleDescription());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

// A click on another window takes the activation away: the pop-up goes, as a
// popup would, once it has been active.
void Tbakis_form::FormDeactivate() {
    if (isActiveWindow())
        wasActive_ = true;
    else if (wasActive_ && isVisible())
        close();
}

void Tbakis_form::keyPressEvent(QKeyEvent* event) {
    kit::guard([&] { FormKeyPress(event); });
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

// The entries see the keys first: a selectable label would keep the arrows
// for moving its caret.
bool Tbakis_form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
            key->key() == Qt::Key_Escape || key->matches(QKeySequence::Copy)) {
            key->accept();
            kit::guard([&] { FormKeyPress(key); });
            if (key->isAccepted())
                return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (auto* label = qobject_cast<QLabel*>(watched))
            ui_->ScrollBox1->ensureWidgetVisible(label);
    }
    return QWidget::eventFilter(watched, event);
}

void Tbakis_form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        kit::guard([&] { FormDeactivate(); });
}

void Tbakis_form::showEvent(QShowEvent* event) {
    wasActive_ = false;
    QWidget::showEvent(event);
}

// Told once the whole window has been drawn: the children paint after the
// window itself, in the same pass.
void Tbakis_form::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!paintPending_) {
        paintPending_ = true;
        QTimer::singleShot(0, this, [this] {
            paintPending_ = false;
            emit painted();
        });
    }
}
