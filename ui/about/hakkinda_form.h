// The about window: the credits picture and a picture button that closes it.
// The button's Tag is its highlight flag: 1 while it shows cik2's picture.
#pragma once

#include "ui/kit/form.h"
#include "ui_hakkinda_form.h"

class Thakkinda_form : public kit::Form, private Ui::hakkinda_form {
    Q_OBJECT
public:
    explicit Thakkinda_form(QWidget* parent = nullptr);

    void Image1MouseMove();
    void Image2MouseMove();
    void Image2Click();
    void FormKeyPress(QChar& key);
};

extern Thakkinda_form* hakkinda_form;
