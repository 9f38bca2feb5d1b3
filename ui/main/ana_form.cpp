#include "ana_form.h"

// The generated form names its top widget's parameter like the window's
// global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_ana_form.h"
#pragma GCC diagnostic pop

#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/commandtable.h"
#include "ui/kit/guard.h"
#include "ui/search/ara_form.h"

Tana_form* ana_form = nullptr;

Tana_form::Tana_form(QWidget* parent) : kit::Form(parent), ui_(new Ui::ana_form) {
    ui_->setupUi(this);

    struct Binding {
        kit::ImageControl* control;
        void (kit::ImageControl::*event)();
        void (Tana_form::*handler)();
    };
    const Binding bindings[] = {
        {ui_->Image1, &kit::ImageControl::mouseMoved, &Tana_form::Image1MouseMove},
        {ui_->Image4, &kit::ImageControl::mouseMoved, &Tana_form::Image4MouseMove},
        {ui_->Image5, &kit::ImageControl::mouseMoved, &Tana_form::Image5MouseMove},
        {ui_->Image6, &kit::ImageControl::mouseMoved, &Tana_form::Image6MouseMove},
        {ui_->Image7, &kit::ImageControl::mouseMoved, &Tana_form::Image7MouseMove},
        {ui_->Image4, &kit::ImageControl::clicked, &Tana_form::Image4Click},
        {ui_->Image5, &kit::ImageControl::clicked, &Tana_form::Image5Click},
        {ui_->Image6, &kit::ImageControl::clicked, &Tana_form::Image6Click},
        {ui_->Image7, &kit::ImageControl::clicked, &Tana_form::Image7Click},
    };
    for (const Binding& b : bindings)
        kit::bind(b.control, b.event, this, b.handler);

    // Every entry is hidden: the menu is there only for its shortcut keys,
    // and Ctrl+J is the only way into the word entry window.
    MainMenu1 = new kit::CommandTable(
        this,
        {
            {"menu1",
             "Menü",
             false,
             {
                 {"kelimeanlam1", "Kelime -> &Anlam", 119, [this] { kelimeanlam1Click(); }},
                 {"anlamkelime1", "Anlam -> &Kelime", 120, [this] { anlamkelime1Click(); }},
                 {"yardim3", "Kelime Giriş", 16458, [this] { yardim3Click(); }, false},
                 {"cikis3", "Çıkış", 121, [this] { cikis3Click(); }},
             }},
            {"Yardm1",
             "Yardım",
             false,
             {
                 {"Hakknda1", "&Hakkında", 112, [this] { Hakknda1Click(); }},
             }},
        },
        QStringLiteral("MainMenu1"));
}

Tana_form::~Tana_form() = default;

// Highlighting: the flag test keeps further moves over a highlighted button
// from setting pictures again; entering a button sets all four once, in the
// table's order.

std::array<Tana_form::PictureButton, 4> Tana_form::pictureButtons() const {
    return {{
        {ui_->Image4, ui_->ka1, ui_->ka2},
        {ui_->Image5, ui_->ak1, ui_->ak2},
        {ui_->Image6, ui_->yardim1, ui_->yardim2},
        {ui_->Image7, ui_->cikis1, ui_->cikis2},
    }};
}

void Tana_form::highlight(const kit::ImageControl* button) {
    if (button->tag() != 0)
        return;
    for (const PictureButton& b : pictureButtons()) {
        const bool on = b.button == button;
        b.button->assignPicture(on ? *b.highlighted : *b.normal);
        b.button->setTag(on ? 1 : 0);
    }
}

void Tana_form::Image4MouseMove() {
    highlight(ui_->Image4);
}

void Tana_form::Image5MouseMove() {
    highlight(ui_->Image5);
}

void Tana_form::Image6MouseMove() {
    highlight(ui_->Image6);
}

void Tana_form::Image7MouseMove() {
    highlight(ui_->Image7);
}

void Tana_form::Image1MouseMove() {
    for (const PictureButton& b : pictureButtons()) {
        if (b.button->tag() == 1)
            b.button->assignPicture(*b.normal);
        b.button->setTag(0);
    }
}

// The search window reads its mode, its Tag, when it is shown.

void Tana_form::Image4Click() {
    ara_form->setTag(0);
    ara_form->showModal();
}

void Tana_form::Image5Click() {
    ara_form->setTag(1);
    ara_form->showModal();
}

void Tana_form::Image6Click() {
    hakkinda_form->showModal();
}

void Tana_form::Image7Click() {
    close();
}

void Tana_form::kelimeanlam1Click() {
    ara_form->setTag(0);
    ara_form->showModal();
}

void Tana_form::anlamkelime1Click() {
    ara_form->setTag(1);
    ara_form->showModal();
}

void Tana_form::yardim3Click() {
    giris_form->showModal();
}

void Tana_form::cikis3Click() {
    close();
}

void Tana_form::Hakknda1Click() {
    hakkinda_form->showModal();
}
