#pragma once

#include "ui/kit/form.h"

#include <array>
#include <memory>

namespace kit {
class CommandTable;
class ImageControl;
} // namespace kit

namespace Ui {
class ana_form;
}

class Tana_form : public kit::Form {
    Q_OBJECT
public:
    explicit Tana_form(QWidget* parent = nullptr);
    ~Tana_form() override;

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
    // A picture button with the holders of its normal and highlighted
    // pictures.
    struct PictureButton {
        kit::ImageControl* button;
        kit::ImageControl* normal;
        kit::ImageControl* highlighted;
    };
    std::array<PictureButton, 4> pictureButtons() const;
    // The pointer entered a picture button whose flag is 0: it shows its
    // highlighted picture, every other its normal one.
    void highlight(const kit::ImageControl* button);

    kit::CommandTable* MainMenu1;
    // The controls built from the description; the window owns them, this
    // only names them.
    std::unique_ptr<Ui::ana_form> ui_;
};

extern Tana_form* ana_form;
