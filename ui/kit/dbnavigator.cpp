#include "dbnavigator.h"

#include "confirmdelete.h"
#include "datasource.h"
#include "guard.h"
#include "store/dataset.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace kit {
namespace {

// The buttons' object names.
const std::array<const char*, DBNavigator::kButtons> kNames = {
    "First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh",
};

// What a screen reader says for each button, in the user's language: a short
// name, and what the button does to the current word. The bar shows no
// tooltips, so none of this is seen.
struct Spoken {
    const char* name;
    const char* description;
};
const std::array<Spoken, DBNavigator::kButtons> kSpoken = {{
    {"İlk kayıt", "Listenin ilk kelimesine gider"},
    {"Önceki kayıt", "Bir önceki kelimeye gider"},
    {"Sonraki kayıt", "Bir sonraki kelimeye gider"},
    {"Son kayıt", "Listenin son kelimesine gider"},
    {"Kayıt ekle", "Geçerli kelimenin önüne yeni, boş bir kayıt ekler"},
    {"Kaydı sil", "Geçerli kelimeyi siler"},
    {"Kaydı düzenle", "Geçerli kelimeyi düzenlemeye açar"},
    {"Kaydet", "Geçerli kelimedeki değişiklikleri kaydeder"},
    {"Vazgeç", "Geçerli kelimedeki kaydedilmemiş değişiklikleri geri alır; yeni kaydı eklemez"},
    {"Yenile", "Kelimeleri tablodan yeniden okur"},
}};

// The glyphs, drawn in 16 x 16 so the bar needs no picture files, in the
// button's text colour so they stay readable under any palette; the icon greys
// them itself for a disabled button.
QIcon glyph(DBNavigator::Button which, const QColor& ink) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto triangle = [&](int x, bool left) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 4, 3);
            path.lineTo(x, 7.5);
            path.lineTo(x + 4, 12);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 4, 7.5);
            path.lineTo(x, 12);
        }
        path.closeSubpath();
        p.fillPath(path, ink);
    };
    p.setPen(QPen(ink, 1));
    switch (which) {
    case DBNavigator::nbFirst:
        p.fillRect(4, 3, 2, 10, ink);
        triangle(7, true);
        break;
    case DBNavigator::nbPrior:
        triangle(6, true);
        break;
    case DBNavigator::nbNext:
        triangle(6, false);
        break;
    case DBNavigator::nbLast:
        triangle(5, false);
        p.fillRect(10, 3, 2, 10, ink);
        break;
    case DBNavigator::nbInsert:
        p.fillRect(7, 3, 2, 10, ink);
        p.fillRect(3, 7, 10, 2, ink);
        break;
    case DBNavigator::nbDelete:
        p.fillRect(3, 7, 10, 2, ink);
        break;
    case DBNavigator::nbEdit: {
        QPainterPath path;
        path.moveTo(3, 11);
        path.lineTo(8, 5);
        path.lineTo(13, 11);
        path.closeSubpath();
        p.fillPath(path, ink);
        break;
    }
    case DBNavigator::nbPost:
        p.setPen(QPen(ink, 2));
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(6, 11), QPoint(12, 4)}));
        break;
    case DBNavigator::nbCancel:
        p.setPen(QPen(ink, 2));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
        break;
    case DBNavigator::nbRefresh:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(ink, 1.5));
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.fillPath(
            [] {
                QPainterPath head;
                head.moveTo(8, 1);
                head.lineTo(11, 3.5);
                head.lineTo(8, 6);
                head.closeSubpath();
                return head;
            }(),
            ink);
        break;
    }
    return QIcon(pixmap);
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < kButtons; ++i) {
        const auto which = Button(i);
        auto* b = new QToolButton(this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(QLatin1String(kNames[i]));
        b->setAccessibleName(QString::fromUtf8(kSpoken[i].name));
        b->setAccessibleDescription(QString::fromUtf8(kSpoken[i].description));
        b->setAutoRepeat(which == nbPrior || which == nbNext);
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        buttons_[i] = b;
    }
    setFlat(false);
    setConfirmDelete(true);
    updateGlyphs();
    updateButtons();
}

void DBNavigator::updateGlyphs() {
    for (int i = 0; i < kButtons; ++i)
        buttons_[i]->setIcon(glyph(Button(i), palette().color(QPalette::ButtonText)));
}

void DBNavigator::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        updateGlyphs();
    QWidget::changeEvent(event);
}

void DBNavigator::setConfirmDelete(bool on) {
    confirmDelete_ = on;
    QString description = QString::fromUtf8(kSpoken[nbDelete].description);
    if (on)
        description += QStringLiteral("; önce onay ister");
    buttons_[nbDelete]->setAccessibleDescription(description);
}

void DBNavigator::setFlat(bool on) {
    flat_ = on;
    for (QToolButton* b : buttons_)
        b->setAutoRaise(on);
}

void DBNavigator::setDataSource(DataSource* source) {
    const bool changed = bindDataSource(this, source_, source, [this](DataSource* s) {
        connect(s, &DataSource::dataSetChanged, this, &DBNavigator::updateButtons);
        connect(s, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
        connect(s, &DataSource::rowsReset, this, &DBNavigator::updateButtons);
        connect(s, &DataSource::currentChanged, this, &DBNavigator::updateButtons);
    });
    if (changed)
        updateButtons();
}

void DBNavigator::updateButtons() {
    const bool active = source_ && source_->active();
    store::Dataset* ds = active ? source_->dataSet() : nullptr;
    const bool canModify = active && source_->canModify();
    const bool editing = active && source_->editing();
    const bool atStart = !active || ds->bof();
    const bool atEnd = !active || ds->eof();
    buttons_[nbFirst]->setEnabled(!atStart);
    buttons_[nbPrior]->setEnabled(!atStart);
    buttons_[nbNext]->setEnabled(!atEnd);
    buttons_[nbLast]->setEnabled(!atEnd);
    buttons_[nbInsert]->setEnabled(canModify);
    buttons_[nbDelete]->setEnabled(canModify && !ds->isEmpty());
    buttons_[nbEdit]->setEnabled(canModify && !editing);
    buttons_[nbPost]->setEnabled(canModify && editing);
    buttons_[nbCancel]->setEnabled(canModify && editing);
    buttons_[nbRefresh]->setEnabled(canModify);
}

void DBNavigator::click(Button which) {
    guard([this, which] { run(which); });
}

void DBNavigator::run(Button which) {
    if (!source_ || !source_->active())
        return;
    store::Dataset* ds = source_->dataSet();
    switch (which) {
    case nbFirst:
        source_->updateRecord();
        ds->first();
        break;
    case nbPrior:
        source_->updateRecord();
        ds->prior();
        break;
    case nbNext:
        source_->updateRecord();
        ds->next();
        break;
    case nbLast:
        source_->updateRecord();
        ds->last();
        break;
    case nbInsert:
        source_->updateRecord();
        ds->insert();
        break;
    case nbDelete:
        if (!confirmDelete_ || kit::confirmDelete())
            ds->remove();
        break;
    case nbEdit:
        ds->edit();
        break;
    case nbPost:
        source_->updateRecord();
        ds->post();
        break;
    case nbCancel:
        ds->cancel();
        break;
    case nbRefresh:
        source_->updateRecord();
        ds->refresh();
        break;
    }
}

void DBNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each button a tenth of the bar; the last takes what the division leaves.
    const int w = width() / kButtons;
    for (int i = 0; i < kButtons; ++i) {
        const int x = i * w;
        buttons_[i]->setGeometry(x, 0, i == kButtons - 1 ? width() - x : w, height());
    }
}

} // namespace kit
