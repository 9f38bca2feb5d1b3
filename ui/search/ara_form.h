#pragma once

#include "ui/kit/form.h"
#include "ui_ara_form.h"

class Tara_form : public kit::Form, private Ui::ara_form {
    Q_OBJECT
public:
    explicit Tara_form(QWidget* parent = nullptr);

    void FormKeyPress(QChar& key);
};

extern Tara_form* ara_form;
