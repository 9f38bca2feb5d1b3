#include "giris_form.h"

// The generated form names its top widget's parameter like the window's
// global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_giris_form.h"
#pragma GCC diagnostic pop

#include "store/datadir.h"
#include "ui/kit/guard.h"

#include <QMessageBox>
#include <QPushButton>

Tgiris_form* giris_form = nullptr;

const QString Tgiris_form::kEndingQuestion = QStringLiteral(
    "Kayıttaki değişiklik yazılamadı; program kapanırsa bu değişiklik kaybolacak.\n\n"
    "Düzeltmek için Bilgi Giriş Ekranına dönülsün mü?");

namespace {

// Going back is the default and Escape's answer: no key pressed in haste
// throws a change away.
bool askToGoBack() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Sarvelik"),
                    Tgiris_form::kEndingQuestion);
    QPushButton* back = box.addButton(QStringLiteral("Evet"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Hayır"), QMessageBox::NoRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == back;
}

} // namespace

Tgiris_form::Tgiris_form(QWidget* parent)
    : kit::Form(parent), Table1(new store::Table(QStringLiteral("Table1"), this)),
      DataSource1(new kit::DataSource(this)), ui_(new Ui::giris_form) {
    ui_->setupUi(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setAutoEdit(true);
    DataSource1->setDataSet(Table1);
    ui_->DBGrid1->setDataSource(DataSource1);
    // The window is built at start-up and shown later, if at all.
    ui_->DBGrid1->holdUntilShown();
    ui_->DBMemo1->setDataSource(DataSource1);
    ui_->DBMemo2->setDataSource(DataSource1);
    ui_->DBNavigator1->setDataSource(DataSource1);

    OnCreate = [this] { FormCreate(); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
    kit::bind(ui_->Button1, &QPushButton::clicked, this, &Tgiris_form::Button1Click);
    kit::bind(ui_->Button2, &QPushButton::clicked, this, &Tgiris_form::Button2Click);
}

Tgiris_form::~Tgiris_form() = default;

void Tgiris_form::FormCreate() {
    Table1->close();
    Table1->setDatabaseName(store::dataDirectory());
    Table1->open();
}

void Tgiris_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}

void Tgiris_form::Button1Click() {
    close();
}

void Tgiris_form::Button2Click() {
    Table1->locate(QStringLiteral("Kelime"), ui_->Edit1->text());
}

void Tgiris_form::postChanges() {
    if (DataSource1->editing()) {
        // Text still held by a memo or the cell editor is part of the change.
        DataSource1->updateRecord();
        if (Table1->modified())
            Table1->post();
    }
}

void Tgiris_form::ApplicationEnding() {
    for (;;) {
        bool refused = true;
        kit::guard([this, &refused] {
            postChanges();
            refused = false;
        });
        if (!refused || !askToGoBack())
            return;
        showModal();
    }
}

QString Tgiris_form::SessionEnding() {
    try {
        postChanges();
    } catch (const kit::Abort&) {
        return QStringLiteral("Operation aborted");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return QString();
}

void Tgiris_form::DropUnposted() {
    kit::guard([this] {
        if (DataSource1->editing())
            Table1->cancel();
    });
}
