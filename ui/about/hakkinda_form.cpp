#include "hakkinda_form.h"

// The generated form names its top widget's parameter like the window's
// global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_hakkinda_form.h"
#pragma GCC diagnostic pop

#include "ui/kit/guard.h"
#include "ui/kit/scaling.h"

Thakkinda_form* hakkinda_form = nullptr;

Thakkinda_form::Thakkinda_form(QWidget* parent) : kit::Form(parent), ui_(new Ui::hakkinda_form) {
    ui_->setupUi(this);
    kit::scaleForm(*this, kit::screenPixelsPerInch(*this));

    struct Binding {
        kit::ImageControl* control;
        void (kit::ImageControl::*event)();
        void (Thakkinda_form::*handler)();
    };
    const Binding bindings[] = {
        {ui_->Image1, &kit::ImageControl::mouseMoved, &Thakkinda_form::Image1MouseMove},
        {ui_->Image2, &kit::ImageControl::mouseMoved, &Thakkinda_form::Image2MouseMove},
        {ui_->Image2, &kit::ImageControl::clicked, &Thakkinda_form::Image2Click},
    };
    for (const Binding& b : bindings)
        kit::bind(b.control, b.event, this, b.handler);
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

Thakkinda_form::~Thakkinda_form() = default;

// The flag is tested first so that the picture is copied, and the button
// redrawn, only when the state changes, not on every move.
void Thakkinda_form::Image1MouseMove() {
    if (ui_->Image2->tag() == 1) {
        ui_->Image2->assignPicture(*ui_->cik1);
        ui_->Image2->setTag(0);
    }
}

void Thakkinda_form::Image2MouseMove() {
    if (ui_->Image2->tag() == 0) {
        ui_->Image2->assignPicture(*ui_->cik2);
        ui_->Image2->setTag(1);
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
