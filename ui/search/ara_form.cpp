#include "ara_form.h"

// The generated form names its top widget's parameter like the window's
// global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_ara_form.h"
#pragma GCC diagnostic pop

#include "store/datadir.h"
#include "store/search.h"
#include "store/textrules.h"
#include "ui/kit/guard.h"

#include <QCoreApplication>
#include <QTimer>

Tara_form* ara_form = nullptr;

namespace {
// How often the window looks whether the meanings read ahead are in.
constexpr int kReadAheadPollMs = 20;

// The search mode the main window leaves in the window's Tag.
store::SearchMode searchMode(int tag) {
    return tag == store::ByMeaning ? store::ByMeaning : store::ByWord;
}
} // namespace

Tara_form::Tara_form(QWidget* parent)
    : kit::Form(parent), Query1(new store::Query(QStringLiteral("Query1"), this)),
      DataSource1(new kit::DataSource(this)), ui_(new Ui::ara_form), readAhead_(new QTimer(this)) {
    ui_->setupUi(this);
    Query1->setSql(QString::fromLatin1(store::kEmptySearchSql));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query1);
    ui_->DBGrid2->setDataSource(DataSource1);
    ui_->DBMemo1->setDataSource(DataSource1);
    ui_->DBMemo2->setDataSource(DataSource1);

    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
    kit::bind(ui_->Edit1, &QLineEdit::textChanged, this, &Tara_form::Edit1Change);
    kit::bind(ui_->Button1, &QPushButton::clicked, this, &Tara_form::Button1Click);
    connect(readAhead_, &QTimer::timeout, this, [this] {
        if (!isVisible() || store::readAheadForMeaningSearch(Query1->databaseName()))
            readAhead_->stop();
    });
    readAhead_->setInterval(kReadAheadPollMs);
}

Tara_form::~Tara_form() = default;

void Tara_form::FormCreate() {
    Query1->close();
    Query1->setDatabaseName(store::dataDirectory());
    Query1->open();
}

void Tara_form::FormShow() {
    const store::SearchMode mode = searchMode(tag());
    ui_->Label2->setText(mode == store::ByWord ? QStringLiteral("Kelimeye göre ara...")
                                               : QStringLiteral("İçeriğe göre ara..."));
    // Read with the search box when it takes the focus, so that a listener
    // hears the mode a reader of the screen sees above it.
    ui_->Edit1->setAccessibleDescription(ui_->Label2->text());
    ui_->Edit1->setFocus();
    ui_->Edit1->selectAll();
    // The first search by meaning reads every word's meanings (half a second
    // at a million words): begun now on worker threads, while the user
    // types.
    if (mode == store::ByMeaning) {
        store::readAheadForMeaningSearch(Query1->databaseName());
        readAhead_->start();
    }
}

void Tara_form::Edit1Change() {
    const QString typed = ui_->Edit1->text();
    const QString text = store::asciiLower(typed);
    if (text.toUcs4().size() < 2 && text != QLatin1String("*")) {
        Query1->clearSql();
        ui_->StatusBar1->setPanelText(0, QStringLiteral("Listelenen Kayıt  : 0"));
        return;
    }
    const store::SearchStatement statement = store::searchStatement(text, searchMode(tag()));

    // The new character is drawn and queued input handled before the query
    // runs. A change of the text handled here has run its own search: the
    // newest text wins, so this older one stops.
    QCoreApplication::processEvents();
    if (ui_->Edit1->text() != typed)
        return;

    store::setSearchStatement(*Query1, statement);
    Query1->open();
    ui_->StatusBar1->setPanelText(0, QStringLiteral("Listelenen Kayıt  : ") +
                                         QString::number(Query1->recordCount()));
}

void Tara_form::FormKeyPress(QChar& key) {
    if (key == QChar(27))
        close();
}

void Tara_form::Button1Click() {
    close();
}
