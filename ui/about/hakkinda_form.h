// The about window: the credits picture and a picture button that closes it.
// The button's Tag is its highlight flag: 1 while it shows cik2's picture.
#pragma once

#include "ui/kit/form.h"

#include <memory>

namespace Ui {
class hakkinda_form;
}

class Thakkinda_form : public kit::Form {
    Q_OBJECT
public:
    explicit Thakkinda_form(QWidget* parent = nullptr);
    ~Thakkinda_form() override;

    void Image1MouseMove();
    void Image2MouseMove();
    void Image2Click();
    void FormKeyPress(QChar& key);

private:
    // The controls built from the description; the window owns them, this
    // only names them.
    std::unique_ptr<Ui::hakkinda_form> ui_;
};

extern Thakkinda_form* hakkinda_form;
