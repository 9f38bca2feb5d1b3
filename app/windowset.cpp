#include "windowset.h"

#include "ui/kit/guard.h"

#include <QApplication>

namespace app {

WindowSet::~WindowSet() {
    destroy();
}

void WindowSet::build(const std::function<kit::Form*()>& construct, std::function<void()> forget) {
    kit::Form* form = construct();
    windows_.push_back({form, std::move(forget)});
    form->created();
    if (windows_.size() == 1) {
        kit::Form::setMainForm(form);
        form->winId(); // the main window's native window exists from the start
    }
}

int WindowSet::run() {
    if (kit::Form* main = mainForm())
        main->show();
    return QApplication::exec();
}

void WindowSet::atEnd(std::function<void()> step) {
    endSteps_.push_back(std::move(step));
}

void WindowSet::end() {
    for (const auto& step : endSteps_)
        kit::guard(step);
    endSteps_.clear();
    destroy();
}

void WindowSet::destroy() {
    while (!windows_.empty()) {
        Window window = windows_.back();
        windows_.pop_back();
        delete window.form;
        if (window.forget)
            window.forget();
    }
}

} // namespace app
