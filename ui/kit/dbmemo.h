// The data-bound memo: a plain-text box showing one field of the current
// record, wrapped at its width, without scroll bars.
//
// It stays read-only (caret, selection and copy still work) until a key that
// would change the text asks its data source to start editing; on a dataset
// that cannot be changed, or with AutoEdit off and the dataset browsing, the
// key is dropped. What is typed stays in the box until the focus moves to
// another control of the window or the data source asks for it (a move, a
// post); Escape puts the record's text back.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

namespace kit {

class DataSource;

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)

public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);

    QString dataField() const { return field_; }
    void setDataField(const QString& field);

    // The text differs from what the record held when it was shown.
    bool modified() const;

    // Writes the text into the record when it was changed. Throws what the
    // dataset throws.
    void updateData();
    // Shows the record's text again, dropping what was typed.
    void reset();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool startEditing();
    void load();
    void followState();

    QPointer<DataSource> source_;
    QString field_;
};

} // namespace kit
