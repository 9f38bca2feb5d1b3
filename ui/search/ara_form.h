// The search window: the words that begin with the typed text, or whose
// meanings hold it, listed live at every change of the text, with the two
// meanings of the list's current word beside them.
#pragma once

#include "store/dataset.h"
#include "ui/kit/datasource.h"
#include "ui/kit/form.h"
#include "ui_ara_form.h"

class Tara_form : public kit::Form, private Ui::ara_form {
    Q_OBJECT
public:
    explicit Tara_form(QWidget* parent = nullptr);

    // The search view and its data source, joined to DBGrid2, DBMemo1 and
    // DBMemo2. Tag holds the search mode: 0 by word, 1 by meaning.
    store::Query* Query1;
    kit::DataSource* DataSource1;

    void FormCreate();
    void FormShow();
    void Edit1Change();
    void FormKeyPress(QChar& key);
    void Button1Click();
};

extern Tara_form* ara_form;
