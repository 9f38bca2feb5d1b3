#include "ara_form.h"

Tara_form* ara_form = nullptr;

Tara_form::Tara_form(QWidget* parent) : kit::Form(parent) {
    setupUi(this);
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

void Tara_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}
