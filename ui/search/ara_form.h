// The search window: the words that begin with the typed text, or whose
// meanings hold it, listed live at every change of the text, with the two
// meanings of the list's current word beside them.
#pragma once

#include "store/dataset.h"
#include "ui/kit/datasource.h"
#include "ui/kit/form.h"

#include <memory>

class QTimer;

namespace Ui {
class ara_form;
}

class Tara_form : public kit::Form {
    Q_OBJECT
public:
    explicit Tara_form(QWidget* parent = nullptr);
    ~Tara_form() override;

    // The search view and its data source, joined to DBGrid2, DBMemo1 and
    // DBMemo2. Tag holds the search mode: 0 by word, 1 by meaning.
    store::Query* Query1;
    kit::DataSource* DataSource1;

    void FormCreate();
    void FormShow();
    void Edit1Change();
    void FormKeyPress(QChar& key);
    void Button1Click();

private:
    // The controls built from the description; the window owns them, this
    // only names them.
    std::unique_ptr<Ui::ara_form> ui_;
    QTimer* readAhead_; // reads ahead for the first meaning search in idle time
};

extern Tara_form* ara_form;
