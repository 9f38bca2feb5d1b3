#include "form.h"

#include "guard.h"
#include "ink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollArea>

namespace kit {
namespace {
QPointer<Form> g_mainForm;

// Notes the toolkit's request to end the program, which closes every window
// first and is called off by a window that refuses to close.
class EndRequestWatcher : public QObject {
public:
    explicit EndRequestWatcher(bool& seen) : seen_(seen) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == qApp)
            seen_ = true;
        return false;
    }

private:
    bool& seen_;
};

} // namespace

Form::Form(QWidget* parent) : QDialog(parent) {}

Form::~Form() {
    if (loop_)
        loop_->exit();
}

void Form::setMainForm(Form* form) {
    g_mainForm = form;
}
Form* Form::mainForm() {
    return g_mainForm;
}

QWidget* Form::canvas() const {
    return canvas_ ? canvas_ : const_cast<Form*>(this);
}

void Form::created() {
    applyFrame();
    if (autoScroll_)
        wrapInScrollArea();
    setFixedSize(clientWidth_, clientHeight_);
    move(left_, top_);
    created_ = true;
    applyInks(this);
    if (keyPreview_)
        qApp->installEventFilter(this);

    // The first control of the tab order has the focus at the first showing,
    // as a dialog would otherwise hand it to the default button.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden() && w->isEnabled() &&
            w->window() == this) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }

    if (OnCreate)
        guard(OnCreate);
}

void Form::applyFrame() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (borderStyle_ == QLatin1String("bsSingle"))
        flags |= Qt::WindowMinimizeButtonHint;
    else
        flags = (flags & ~Qt::Window) | Qt::Dialog;
    setWindowFlags(flags);
}

void Form::wrapInScrollArea() {
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // A form's scroll bars are no control of its own: they take no focus,
    // and keys do not scroll.
    area->setFocusPolicy(Qt::NoFocus);
    area->setGeometry(0, 0, clientWidth_, clientHeight_);
    canvas_ = new QWidget;
    canvas_->setAutoFillBackground(true);
    canvas_->setBackgroundRole(QPalette::Window);

    // The scroll range is the extent of the controls; moving them in creation
    // order keeps their stacking.
    QRect extent(0, 0, 1, 1);
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == area)
            continue;
        const bool hidden = child->isHidden();
        extent |= child->geometry();
        child->setParent(canvas_);
        child->setVisible(!hidden);
    }
    canvas_->resize(extent.right() + 1, extent.bottom() + 1);
    area->setWidget(canvas_);
    area->setWidgetResizable(false);
}

// Not QDialog::exec(): its close hides the window at once, even inside a
// handler that is still processing events; here it ends when the loop regains control.
int Form::showModal() {
    if (loop_ || isVisible())
        throw std::runtime_error("Cannot make a visible window modal");

    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();

    QList<QPointer<QWidget>> disabled;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w != this && w->isVisible() && w->isEnabled() &&
            !(w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)) {
            w->setEnabled(false);
            disabled.append(w);
        }
    }

    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();

    QEventLoop loop;
    endingProgram_ = false;
    EndRequestWatcher watcher(endingProgram_);
    loop_ = &loop;
    if (modalResult_ == mrNone)
        loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    if (modalResult_ == mrNone) // the program is ending
        modalResult_ = mrCancel;

    hide();
    setWindowModality(Qt::NonModal);
    for (const auto& w : disabled) {
        if (w)
            w->setEnabled(true);
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    if (active && (QApplication::activeWindow() == nullptr || QApplication::activeWindow() == this))
        active->activateWindow();
    return modalResult_;
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    // The loop ends once the event being handled has been handled, so the
    // focused control still sees the key that closed the window.
    if (loop_ && result != mrNone)
        loop_->exit();
}

void Form::closeEvent(QCloseEvent* event) {
    if (loop_) {
        setModalResult(mrCancel);
        // showModal hides the window when its loop ends, once the event that
        // closed it has reached its control; a request to end the program
        // must not be refused, though.
        if (endingProgram_)
            event->accept();
        else
            event->ignore();
        return;
    }
    if (this == g_mainForm) {
        event->accept();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    event->accept();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Not QDialog's Escape: it closes only when the focused control leaves the
    // key, and the main window too; here only a window's character handler
    // closes it, and the control still gets the key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous() && OnShow)
        guard(OnShow);
}

// The inks of the description are dark colours for a light face; a dark
// palette, now or later, would leave them unreadable.
void Form::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (created_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        applyInks(this);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !OnKeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this)
        return false;
    // Only the first delivery: the focused control, or the window itself when
    // nothing has the focus; not the parents an ignored key travels up to.
    QWidget* focused = focusWidget();
    if (focused ? widget != focused : widget != this)
        return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty())
        return false;
    QChar key = text.front();
    guard([&] { OnKeyPress(key); });
    return key.isNull();
}

} // namespace kit
