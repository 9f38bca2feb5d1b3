#pragma once

#include "ui/kit/form.h"
#include "ui_giris_form.h"

class Tgiris_form : public kit::Form, private Ui::giris_form {
    Q_OBJECT
public:
    explicit Tgiris_form(QWidget* parent = nullptr);

    void FormKeyPress(QChar& key);
};

extern Tgiris_form* giris_form;
