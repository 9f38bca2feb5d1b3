#include "ara_form.h"

#include "store/datadir.h"
#include "store/search.h"
#include "store/textrules.h"
#include "ui/kit/guard.h"

#include <QCoreApplication>

Tara_form* ara_form = nullptr;

Tara_form::Tara_form(QWidget* parent)
    : kit::Form(parent), Query1(new store::Query(QStringLiteral("Query1"), this)),
      DataSource1(new kit::DataSource(this)) {
    setupUi(this);
    Query1->setSql(QString::fromLatin1(store::kEmptySearchSql));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query1);
    DBGrid2->setDataSource(DataSource1);
    DBMemo1->setDataSource(DataSource1);
    DBMemo2->setDataSource(DataSource1);

    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
    kit::bind(Edit1, &QLineEdit::textChanged, this, &Tara_form::Edit1Change);
    kit::bind(Button1, &QPushButton::clicked, this, &Tara_form::Button1Click);
}

void Tara_form::FormCreate() {
    Query1->close();
    Query1->setDatabaseName(store::dataDirectory());
    Query1->open();
}

void Tara_form::FormShow() {
    Label2->setText(tag() == 0 ? QStringLiteral("Kelimeye göre ara...")
                               : QStringLiteral("İçeriğe göre ara..."));
    // Read with the search box when it takes the focus, so that a listener
    // hears the mode a reader of the screen sees above it.
    Edit1->setAccessibleDescription(Label2->text());
    Edit1->setFocus();
    Edit1->selectAll();
}

void Tara_form::Edit1Change() {
    const QString typed = Edit1->text();
    const QString text = store::asciiLower(typed);
    if (text.toUcs4().size() < 2 && text != QLatin1String("*")) {
        Query1->clearSql();
        StatusBar1->setPanelText(0, QStringLiteral("Listelenen Kayıt  : 0"));
        return;
    }
    const store::SearchStatement statement = store::searchStatement(text, tag());

    // The new character is drawn and queued input handled before the query
    // runs. A change of the text handled here has run its own search: the
    // newest text wins, so this older one stops.
    QCoreApplication::processEvents();
    if (Edit1->text() != typed)
        return;

    store::setSearchStatement(*Query1, statement);
    Query1->open();
    StatusBar1->setPanelText(0, QStringLiteral("Listelenen Kayıt  : ") +
                                    QString::number(Query1->recordCount()));
}

void Tara_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}

void Tara_form::Button1Click() {
    close();
}
