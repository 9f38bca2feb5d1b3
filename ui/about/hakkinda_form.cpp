#include "hakkinda_form.h"

Thakkinda_form* hakkinda_form = nullptr;

Thakkinda_form::Thakkinda_form(QWidget* parent) : kit::Form(parent) {
    setupUi(this);
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

void Thakkinda_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}
