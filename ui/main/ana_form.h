#pragma once

#include "ui/kit/form.h"
#include "ui_ana_form.h"

namespace kit {
class CommandTable;
}

class Tana_form : public kit::Form, private Ui::ana_form {
    Q_OBJECT
public:
    explicit Tana_form(QWidget* parent = nullptr);

    void Image1MouseMove();
    void Image4MouseMove();
    void Image5MouseMove();
    void Image6MouseMove();
    void Image7MouseMove();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();

    void kelimeanlam1Click();
    void anlamkelime1Click();
    void yardim3Click();
    void cikis3Click();
    void Hakknda1Click();

private:
    kit::CommandTable* MainMenu1;
};

extern Tana_form* ana_form;
