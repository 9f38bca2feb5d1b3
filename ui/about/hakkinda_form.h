#pragma once

#include "ui/kit/form.h"
#include "ui_hakkinda_form.h"

class Thakkinda_form : public kit::Form, private Ui::hakkinda_form {
    Q_OBJECT
public:
    explicit Thakkinda_form(QWidget* parent = nullptr);

    void FormKeyPress(QChar& key);
};

extern Thakkinda_form* hakkinda_form;
