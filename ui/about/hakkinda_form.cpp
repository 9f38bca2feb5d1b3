#include "hakkinda_form.h"

#include "ui/kit/guard.h"
#include "ui/kit/scaling.h"

Thakkinda_form* hakkinda_form = nullptr;

Thakkinda_form::Thakkinda_form(QWidget* parent) : kit::Form(parent) {
    setupUi(this);
    kit::scaleForm(*this, kit::screenPixelsPerInch(*this));

    struct Binding {
        kit::ImageControl* control;
        void (kit::ImageControl::*event)();
        void (Thakkinda_form::*handler)();
    };
    const Binding bindings[] = {
        {Image1, &kit::ImageControl::mouseMoved, &Thakkinda_form::Image1MouseMove},
        {Image2, &kit::ImageControl::mouseMoved, &Thakkinda_form::Image2MouseMove},
        {Image2, &kit::ImageControl::clicked, &Thakkinda_form::Image2Click},
    };
    for (const Binding& b : bindings)
        kit::bind(b.control, b.event, this, b.handler);
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

// The flag is tested first so that the picture is copied, and the button
// redrawn, only when the state changes, not on every move.
void Thakkinda_form::Image1MouseMove() {
    if (Image2->tag() == 1) {
        Image2->assignPicture(*cik1);
        Image2->setTag(0);
    }
}

void Thakkinda_form::Image2MouseMove() {
    if (Image2->tag() == 0) {
        Image2->assignPicture(*cik2);
        Image2->setTag(1);
    }
}

void Thakkinda_form::Image2Click() {
    close();
}

// Escape is not consumed, so that a focused control would still see it.
void Thakkinda_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}
