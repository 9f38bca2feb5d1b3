#include "ana_form.h"

#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/commandtable.h"
#include "ui/kit/guard.h"
#include "ui/search/ara_form.h"

Tana_form* ana_form = nullptr;

Tana_form::Tana_form(QWidget* parent) : kit::Form(parent) {
    setupUi(this);

    struct Binding {
        kit::ImageControl* control;
        void (kit::ImageControl::*event)();
        void (Tana_form::*handler)();
    };
    const Binding bindings[] = {
        {Image1, &kit::ImageControl::mouseMoved, &Tana_form::Image1MouseMove},
        {Image4, &kit::ImageControl::mouseMoved, &Tana_form::Image4MouseMove},
        {Image5, &kit::ImageControl::mouseMoved, &Tana_form::Image5MouseMove},
        {Image6, &kit::ImageControl::mouseMoved, &Tana_form::Image6MouseMove},
        {Image7, &kit::ImageControl::mouseMoved, &Tana_form::Image7MouseMove},
        {Image4, &kit::ImageControl::clicked, &Tana_form::Image4Click},
        {Image5, &kit::ImageControl::clicked, &Tana_form::Image5Click},
        {Image6, &kit::ImageControl::clicked, &Tana_form::Image6Click},
        {Image7, &kit::ImageControl::clicked, &Tana_form::Image7Click},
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

// Highlighting: the flag test keeps further moves over a highlighted button
// from setting pictures again; entering a button sets all four once.

void Tana_form::Image4MouseMove() {
    if (Image4->tag() != 0)
        return;
    Image4->assignPicture(*ka2);
    Image4->setTag(1);
    Image5->assignPicture(*ak1);
    Image5->setTag(0);
    Image6->assignPicture(*yardim1);
    Image6->setTag(0);
    Image7->assignPicture(*cikis1);
    Image7->setTag(0);
}

void Tana_form::Image5MouseMove() {
    if (Image5->tag() != 0)
        return;
    Image4->assignPicture(*ka1);
    Image4->setTag(0);
    Image5->assignPicture(*ak2);
    Image5->setTag(1);
    Image6->assignPicture(*yardim1);
    Image6->setTag(0);
    Image7->assignPicture(*cikis1);
    Image7->setTag(0);
}

void Tana_form::Image6MouseMove() {
    if (Image6->tag() != 0)
        return;
    Image4->assignPicture(*ka1);
    Image4->setTag(0);
    Image5->assignPicture(*ak1);
    Image5->setTag(0);
    Image6->assignPicture(*yardim2);
    Image6->setTag(1);
    Image7->assignPicture(*cikis1);
    Image7->setTag(0);
}

void Tana_form::Image7MouseMove() {
    if (Image7->tag() != 0)
        return;
    Image4->assignPicture(*ka1);
    Image4->setTag(0);
    Image5->assignPicture(*ak1);
    Image5->setTag(0);
    Image6->assignPicture(*yardim1);
    Image6->setTag(0);
    Image7->assignPicture(*cikis2);
    Image7->setTag(1);
}

void Tana_form::Image1MouseMove() {
    if (Image4->tag() == 1)
        Image4->assignPicture(*ka1);
    Image4->setTag(0);
    if (Image5->tag() == 1)
        Image5->assignPicture(*ak1);
    Image5->setTag(0);
    if (Image6->tag() == 1)
        Image6->assignPicture(*yardim1);
    Image6->setTag(0);
    if (Image7->tag() == 1)
        Image7->assignPicture(*cikis1);
    Image7->setTag(0);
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
