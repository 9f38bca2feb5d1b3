// The word entry window: the headwords of the whole word table in an
// editable list, the two meanings of the current word in editable boxes, the
// navigator bar, and the jump to the first headword that begins with a text.
#pragma once

#include "store/dataset.h"
#include "ui/kit/datasource.h"
#include "ui/kit/form.h"
#include "ui_giris_form.h"

class Tgiris_form : public kit::Form, private Ui::giris_form {
    Q_OBJECT
public:
    explicit Tgiris_form(QWidget* parent = nullptr);

    // The entry view and its data source, joined to DBGrid1, DBMemo1,
    // DBMemo2 and DBNavigator1.
    store::Table* Table1;
    kit::DataSource* DataSource1;

    void FormCreate();
    void FormKeyPress(QChar& key);
    void Button1Click();
    void Button2Click();

    // Run by the frame when the program is about to end, while every window
    // still exists. A record in editing or insertion that holds a change is
    // posted. A refused post shows its error and asks whether to go back to
    // this window to mend the record; going back shows the window again,
    // with the record still in editing, and the step is tried again when it
    // closes. Only a "Hayır" to that question lets the change go. An
    // untouched new record is dropped, as closing the view drops it.
    void ApplicationEnding();

    // The same end when nobody may be there to ask: the desktop session
    // ending, or a signal to end. Posts a changed record and returns the
    // message of a refused post ("" when there was nothing to post or it was
    // posted); a refused record stays in editing and nothing of it is
    // written.
    QString SessionEnding();
    // Lets a refused record go, so that the end of the program asks nothing.
    void DropUnposted();

    // The question asked after a refused post at the end of the program.
    static const QString kEndingQuestion;

private:
    void postChanges();
};

extern Tgiris_form* giris_form;
