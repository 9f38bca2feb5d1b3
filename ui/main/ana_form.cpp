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
// from setting pictures again; entering a button sets all four once.

void Tana_form::Image4MouseMove() {
    if (ui_->Image4->tag() != 0)
        return;
    ui_->Image4->assignPicture(*ui_->ka2);
    ui_->Image4->setTag(1);
    ui_->Image5->assignPicture(*ui_->ak1);
    ui_->Image5->setTag(0);
    ui_->Image6->assignPicture(*ui_->yardim1);
    ui_->Image6->setTag(0);
    ui_->Image7->assignPicture(*ui_->cikis1);
    ui_->Image7->setTag(0);
}

void Tana_form::Image5MouseMove() {
    if (ui_->Image5->tag() != 0)
        return;
    ui_->Image4->assignPicture(*ui_->ka1);
    ui_->Image4->setTag(0);
    ui_->Image5->assignPicture(*ui_->ak2);
    ui_->Image5->setTag(1);
    ui_->Image6->assignPicture(*ui_->yardim1);
    ui_->Image6->setTag(0);
    ui_->Image7->assignPicture(*ui_->cikis1);
    ui_->Image7->setTag(0);
}

void Tana_form::Image6MouseMove() {
    if (ui_->Image6->tag() != 0)
        return;
    ui_->Image4->assignPicture(*ui_->ka1);
    ui_->Image4->setTag(0);
    ui_->Image5->assignPicture(*ui_->ak1);
    ui_->Image5->setTag(0);
    ui_->Image6->assignPicture(*ui_->yardim2);
    ui_->Image6->setTag(1);
    ui_->Image7->assignPicture(*ui_->cikis1);
    ui_->Image7->setTag(0);
}

void Tana_form::Image7MouseMove() {
    if (ui_->Image7->tag() != 0)
        return;
    ui_->Image4->assignPicture(*ui_->ka1);
    ui_->Image4->setTag(0);
    ui_->Image5->assignPicture(*ui_->ak1);
    ui_->Image5->setTag(0);
    ui_->Image6->assignPicture(*ui_->yardim1);
    ui_->Image6->setTag(0);
    ui_->Image7->assignPicture(*ui_->cikis2);
    ui_->Image7->setTag(1);
}

void Tana_form::Image1MouseMove() {
    if (ui_->Image4->tag() == 1)
        ui_->Image4->assignPicture(*ui_->ka1);
    ui_->Image4->setTag(0);
    if (ui_->Image5->tag() == 1)
        ui_->Image5->assignPicture(*ui_->ak1);
    ui_->Image5->setTag(0);
    if (ui_->Image6->tag() == 1)
        ui_->Image6->assignPicture(*ui_->yardim1);
    ui_->Image6->setTag(0);
    if (ui_->Image7->tag() == 1)
        ui_->Image7->assignPicture(*ui_->cikis1);
    ui_->Image7->setTag(0);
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
