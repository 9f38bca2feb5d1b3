// The grid's cell editor: a one-line box over the current cell that starts
// the record's editing through the data source before the first change, and
// drops the change when the record cannot be edited. Its context menu offers
// cut and paste only while the record is being edited.
#pragma once

#include <QLineEdit>
#include <QPointer>

namespace kit {

class DataSource;

class CellEditor : public QLineEdit {
public:
    CellEditor(QWidget* parent, DataSource* source);

    // The key that opened the editor, handled as if typed into it.
    void type(QKeyEvent* event) { keyPressEvent(event); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool startEditing();

    QPointer<DataSource> source_;
};

} // namespace kit
