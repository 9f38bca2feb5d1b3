#include "giris_form.h"

Tgiris_form* giris_form = nullptr;

Tgiris_form::Tgiris_form(QWidget* parent) : kit::Form(parent) {
    setupUi(this);
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

void Tgiris_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}
