// The form: a top-level window built hidden from its description, shown
// modally by the main window, and closed (hidden, never destroyed) by its
// close button, Escape or the title bar.
//
// A window class derives from Form and adds only its controls and handlers.
// The description (a .ui file) sets the controls and these properties; the
// window's constructor binds the handlers; the frame then calls created().
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QEventLoop;

namespace kit {

class Form : public QDialog {
    Q_OBJECT
    // Outer top-left corner on the screen where the window opens.
    Q_PROPERTY(int Left READ designLeft WRITE setDesignLeft)
    Q_PROPERTY(int Top READ designTop WRITE setDesignTop)
    // Client area in pixels; the window cannot be resized.
    Q_PROPERTY(int ClientWidth READ clientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ clientHeight WRITE setClientHeight)
    // "bsSingle": close and minimise boxes; "bsDialog": a close box only.
    Q_PROPERTY(QString BorderStyle READ borderStyle WRITE setBorderStyle)
    // The window's own character handler sees each typed character first.
    Q_PROPERTY(bool KeyPreview READ keyPreview WRITE setKeyPreview)
    // Scroll bars when the controls reach past the client area.
    Q_PROPERTY(bool AutoScroll READ autoScroll WRITE setAutoScroll)
    Q_PROPERTY(int Tag READ tag WRITE setTag)

public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Handlers bound by the window; each runs inside the guard.
    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void(QChar& key)> OnKeyPress; // set key to 0 to consume it

    // Lays the window out from its description and runs OnCreate. Called
    // once by the frame after the window's constructor.
    void created();

    // Shows the window with every other window of the program inert, runs a
    // nested event loop until the window is closed, hides it and returns its
    // modal result. Everything in the window is kept for the next showing.
    int showModal();
    bool showingModally() const { return loop_ != nullptr; }
    int modalResult() const { return modalResult_; }
    // Ends a modal showing once the current event has been handled.
    void setModalResult(int result);

    // Closing the main form ends the program.
    static void setMainForm(Form* form);
    static Form* mainForm();

    int designLeft() const { return left_; }
    void setDesignLeft(int v) { left_ = v; }
    int designTop() const { return top_; }
    void setDesignTop(int v) { top_ = v; }
    int clientWidth() const { return clientWidth_; }
    void setClientWidth(int v) { clientWidth_ = v; }
    int clientHeight() const { return clientHeight_; }
    void setClientHeight(int v) { clientHeight_ = v; }
    QString borderStyle() const { return borderStyle_; }
    void setBorderStyle(const QString& v) { borderStyle_ = v; }
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool v) { keyPreview_ = v; }
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool v) { autoScroll_ = v; }
    int tag() const { return tag_; }
    void setTag(int v) { tag_ = v; }

    // The widget that holds the controls: the form itself, or the scrolled
    // canvas when AutoScroll is on.
    QWidget* canvas() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFrame();
    void wrapInScrollArea();

    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0, tag_ = 0;
    QString borderStyle_ = QStringLiteral("bsDialog");
    bool keyPreview_ = false, autoScroll_ = false, created_ = false;
    int modalResult_ = mrNone;
    QEventLoop* loop_ = nullptr;
    bool endingProgram_ = false; // a request to end the program came during the showing
    QWidget* canvas_ = nullptr;
};

} // namespace kit
