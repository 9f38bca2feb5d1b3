#include "accessibility.h"

#include "form.h"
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

// A widget that holds controls directly (a window, the main window's
// scrolled canvas): its children are Qt's, less the decorations.
class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(kept().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = kept();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(kept().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> kept() const {
        QList<QAccessibleInterface*> out;
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (c && !isDecoration(c->object()))
                out.append(c);
        }
        return out;
    }
};

class FormAccessible : public ContainerAccessible {
public:
    explicit FormAccessible(Form* form) : ContainerAccessible(form, QAccessible::Dialog) {}

    // The main window has a single frame and is announced as the program's
    // window; the windows it shows modally have dialog frames.
    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

// A plain frame with nothing in it is a drawn shape; drawn as a thin line it
// is a rule between parts of the window, not a frame of its own.
class ShapeAccessible : public QAccessibleWidget {
public:
    explicit ShapeAccessible(QWidget* shape) : QAccessibleWidget(shape, QAccessible::Border) {}

    QAccessible::Role role() const override {
        const QSize size = widget()->size();
        return qMin(size.width(), size.height()) <= 2 ? QAccessible::Separator
                                                      : QAccessible::Border;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("kit::ImageControl"))
        return new ImageControlAccessible(static_cast<ImageControl*>(object));
    if (className == QLatin1String("kit::Form"))
        return new FormAccessible(static_cast<Form*>(object));
    if (className == QLatin1String("kit::DBNavigator"))
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    if (className == QLatin1String("QFrame") &&
        qstrcmp(object->metaObject()->className(), "QFrame") == 0 &&
        !widget->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return new ShapeAccessible(widget);
    // The plain widget that carries a scrolling window's controls.
    if (className == QLatin1String("QWidget")) {
        auto* form = qobject_cast<Form*>(widget->window());
        if (form && widget != form && form->canvas() == widget)
            return new ContainerAccessible(widget, QAccessible::Client);
    }
    return nullptr;
}

} // namespace

bool isDecoration(const QObject* object) {
    const auto* image = qobject_cast<const ImageControl*>(object);
    return image && !image->actsAsButton() && image->accessibleName().isEmpty();
}

void installAccessibility() {
    // Installing the same factory twice would ask it twice for nothing.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

} // namespace kit
