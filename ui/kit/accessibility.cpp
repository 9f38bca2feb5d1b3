#include "accessibility.h"

#include "imagecontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kit {
namespace {

class ImageControlAccessible : public QAccessibleWidget {
public:
    explicit ImageControlAccessible(ImageControl* control)
        : QAccessibleWidget(control, QAccessible::Graphic) {}

    QAccessible::Role role() const override {
        return control()->actsAsButton() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override {
        if (!control()->actsAsButton())
            return QAccessibleWidget::actionNames();
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && control()->actsAsButton())
            control()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    ImageControl* control() const { return static_cast<ImageControl*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("kit::ImageControl") && object && object->isWidgetType())
        return new ImageControlAccessible(static_cast<ImageControl*>(object));
    return nullptr;
}

} // namespace

void installAccessibility() {
    // Installing the same factory twice would ask it twice for nothing.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

} // namespace kit
